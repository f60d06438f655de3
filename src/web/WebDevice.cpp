/*
 * Passes the game's device requests on to the page, filtered by the mute flag and the stored
 * options. A vibration also records its start time, from which ShakeOffset computes the view's
 * displacement without keeping other state.
 */
#include "web/WebDevice.h"

#include <emscripten.h>

#include <cmath>

#include "web/PageCalls.h"

namespace web {

void WebDevice::PlaySound(const eng::Sound& s) {
  if (muted_ || !options_.sound || s.file.empty()) return;
  sb_play_sound(s.file.c_str());
}

void WebDevice::PlayMusic(const eng::Sound* s) {
  if (muted_) return;
  // A null pointer tells the page there is no track to play.
  sb_play_music(s && !s->file.empty() ? s->file.c_str() : nullptr);
}

void WebDevice::SetOptions(const eng::DeviceOptions& o) {
  options_ = o;
  sb_audio_options(o.sound && !muted_ ? 1 : 0, o.music && !muted_ ? 1 : 0, o.volume);
}

void WebDevice::Vibrate() {
  if (!options_.vibrate) return;
  sb_vibrate(kVibrateMs);
  shakeStartMs_ = emscripten_get_now();
}

eng::Vec2 WebDevice::ShakeOffset(double nowMs) const {
  if (shakeStartMs_ < 0) return {};
  float seconds = float((nowMs - shakeStartMs_) / 1000.0);
  if (seconds < 0 || seconds >= kShakeSeconds) return {};
  // Fades linearly to zero: halfway, at 0.075 s, the amplitude is 7.
  float amplitude = 14.0f * (1 - seconds / kShakeSeconds);
  return {amplitude * std::sin(seconds * 2 * 3.14159265f * 38),
          amplitude * 0.6f * std::cos(seconds * 2 * 3.14159265f * 29)};
}

bool WebDevice::IsWebAddress(const std::string& url) {
  bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!scheme || url.size() > 2048) return false;
  if (url.find("://") + 3 >= url.size()) return false;
  // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and count as control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return true;
}

void WebDevice::OpenUrl(const std::string& url) {
  if (!IsWebAddress(url)) {
    log_.Warn("device: refused to open '" + url + "' (not a web address)");
    return;
  }
  sb_open_url(url.c_str());
}

}  // namespace web
