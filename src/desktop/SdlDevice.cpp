/*
 * Plays sounds and music through one mixer that the audio thread drains, and answers the game's
 * other device requests. The first unmuted sound or music opens the audio; files are then decoded
 * once, kept as mixer clips and played by number. The main thread and the audio callback share
 * mixer_, so once the callback is hooked each use of it holds mixing_. Options set before the
 * opening wait in options_.
 */
#ifdef SB_HAVE_SDL
#include "desktop/SdlDevice.h"

#include <SDL.h>

#include <cmath>

namespace desk {

SdlDevice::SdlDevice(eng::Log& log, bool muted) : log_(log), muted_(muted) {}

SdlDevice::~SdlDevice() {
  if (audio_ != Audio::Open) return;
  Mix_HookMusic(nullptr, nullptr);  // waits for the callback to leave
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlDevice::OpenAudio() {
  if (audio_ != Audio::Closed) return audio_ == Audio::Open;
  // Set before trying, so an early return leaves Failed behind and later calls neither retry nor
  // warn again.
  audio_ = Audio::Failed;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_.Warn(std::string("device: no audio (") + SDL_GetError() + "); the game stays silent");
    return false;
  }
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0 ||
      !Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS || channels != 2) {
    log_.Warn(std::string("device: no audio (") + Mix_GetError() + "); the game stays silent");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The mixer is filled in before the callback is hooked, so no lock is needed yet.
  mixer_ = std::make_unique<AudioMixer>(rate);
  mixer_->SetSound(options_.sound);
  mixer_->SetMusicOn(options_.music);
  mixer_->SetVolume(options_.volume);
  // Every sample the device plays comes from our mixer; SDL_mixer's channels stay unused.
  Mix_HookMusic(&SdlDevice::Fill, this);
  audio_ = Audio::Open;
  return true;
}

void SdlDevice::Fill(void* self, Uint8* stream, int len) {
  auto& d = *static_cast<SdlDevice*>(self);
  std::lock_guard lock(d.mixing_);
  // A stereo frame of 16-bit samples is four bytes: 4096 bytes are 1024 frames.
  d.mixer_->Mix(reinterpret_cast<int16_t*>(stream), len / 4);
}

// Needs open audio, and takes mixing_ itself: call it before locking, as the mutex is not
// recursive. Decoding stays outside the lock so the callback need not wait for the file.
int SdlDevice::Clip(const std::string& file) {
  auto it = clips_.find(file);
  if (it != clips_.end()) return it->second;
  int clip = -1;
  // Decoded and converted to the device's 16-bit stereo by SDL_mixer, then kept as floats.
  if (Mix_Chunk* chunk = Mix_LoadWAV(file.c_str())) {
    const auto* pcm = reinterpret_cast<const int16_t*>(chunk->abuf);
    std::vector<float> samples(chunk->alen / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float(pcm[i]) / 32768.0f;
    Mix_FreeChunk(chunk);
    std::lock_guard lock(mixing_);
    clip = mixer_->AddClip(std::move(samples));
  } else {
    log_.Warn("device: cannot load sound " + file + ": " + Mix_GetError());
  }
  clips_.emplace(file, clip);
  return clip;
}

void SdlDevice::PlaySound(const eng::Sound& s) {
  if (muted_ || !options_.sound || s.file.empty() || !OpenAudio()) return;
  int clip = Clip(s.file);
  std::lock_guard lock(mixing_);
  mixer_->Play(clip);
}

void SdlDevice::PlayMusic(const eng::Sound* s) {
  if (muted_ || !OpenAudio()) return;
  int clip = s && !s->file.empty() ? Clip(s->file) : -1;
  std::lock_guard lock(mixing_);
  mixer_->SetMusic(clip);
}

void SdlDevice::SetOptions(const eng::DeviceOptions& o) {
  options_ = o;
  if (audio_ != Audio::Open) return;
  std::lock_guard lock(mixing_);
  mixer_->SetSound(o.sound);
  mixer_->SetMusicOn(o.music);
  mixer_->SetVolume(o.volume);
}

void SdlDevice::Vibrate() {
  if (!options_.vibrate) return;
  shakeStart_ = SDL_GetTicks64();
  shaking_ = true;
}

eng::Vec2 SdlDevice::ShakeOffset() const {
  if (!shaking_) return {};
  return ShakeAt(float(SDL_GetTicks64() - shakeStart_) / 1000.0f);
}

eng::Vec2 SdlDevice::ShakeAt(float seconds) {
  if (seconds < 0 || seconds >= kShakeSeconds) return {};
  // Fades linearly: at 0.075 s the amplitude is 7. The shake starts at (0, 8.4).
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
  // Unsigned, so the bytes of UTF-8 letters do not count as negative and fail the test.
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
