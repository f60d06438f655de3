#ifdef SB_HAVE_SDL
#include "desktop/SdlDevice.h"

#include <SDL.h>

#include <cmath>

namespace desk {

SdlDevice::SdlDevice(eng::Log& log, bool muted) : log_(log), muted_(muted) {}

SdlDevice::~SdlDevice() {
  if (audio_ == Audio::Open) Mix_HaltChannel(-1);
  for (auto& [file, chunk] : chunks_)
    if (chunk) Mix_FreeChunk(chunk);
  if (audio_ == Audio::Open) {
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlDevice::OpenAudio() {
  if (audio_ != Audio::Closed) return audio_ == Audio::Open;
  audio_ = Audio::Failed;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.Warn(std::string("device: no audio (") + SDL_GetError() + "); the game stays silent");
    return false;
  }
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log_.Warn(std::string("device: no audio (") + Mix_GetError() + "); the game stays silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Mix_AllocateChannels(16);
  audio_ = Audio::Open;
  return true;
}

void SdlDevice::PlaySound(const eng::Sound& s) {
  if (muted_ || s.file.empty() || !OpenAudio()) return;
  auto it = chunks_.find(s.file);
  if (it == chunks_.end()) {
    Mix_Chunk* chunk = Mix_LoadWAV(s.file.c_str());
    if (!chunk) log_.Warn("device: cannot load sound " + s.file + ": " + Mix_GetError());
    it = chunks_.emplace(s.file, chunk).first;
  }
  // Every channel busy: this one is skipped, which is what a burst of hits wants.
  if (it->second) Mix_PlayChannel(-1, it->second, 0);
}

void SdlDevice::Vibrate() {
  shakeStart_ = SDL_GetTicks64();
  shaking_ = true;
}

eng::Vec2 SdlDevice::ShakeOffset() const {
  if (!shaking_) return {};
  return ShakeAt(float(SDL_GetTicks64() - shakeStart_) / 1000.0f);
}

eng::Vec2 SdlDevice::ShakeAt(float seconds) {
  if (seconds < 0 || seconds >= kShakeSeconds) return {};
  float fade = 1 - seconds / kShakeSeconds;
  float amplitude = 14.0f * fade;
  return {amplitude * std::sin(seconds * 2 * 3.14159265f * 38),
          amplitude * 0.6f * std::cos(seconds * 2 * 3.14159265f * 29)};
}

bool SdlDevice::IsWebAddress(const std::string& url) {
  bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!scheme || url.size() > 2048) return false;
  size_t host = url.find("://") + 3;
  if (host >= url.size()) return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

void SdlDevice::OpenUrl(const std::string& url) {
  if (!IsWebAddress(url)) {
    log_.Warn("device: refused to open '" + url + "' (not a web address)");
    return;
  }
  if (SDL_OpenURL(url.c_str()) != 0)
    log_.Warn("device: cannot open " + url + ": " + SDL_GetError());
}

}  // namespace desk
#endif
