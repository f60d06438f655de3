#include "desktop/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace desk {

int AudioMixer::AddClip(std::vector<float> stereo) {
  if (stereo.size() % 2) stereo.push_back(0);
  clips_.push_back(std::move(stereo));
  return int(clips_.size()) - 1;
}

void AudioMixer::Play(int clip) {
  if (!soundOn_ || clip < 0 || clip >= int(clips_.size()) || clips_[clip].empty()) return;
  auto oldest = voices_.end();
  int same = 0;
  for (auto it = voices_.begin(); it != voices_.end(); ++it) {
    if (it->clip != clip) continue;
    ++same;
    if (oldest == voices_.end() || it->started < oldest->started) oldest = it;
  }
  if (same >= kVoicesPerClip) voices_.erase(oldest);
  voices_.push_back({clip, 0, started_++});
}

void AudioMixer::SetMusic(int clip) {
  if (clip < 0 || clip >= int(clips_.size()) || clips_[clip].empty()) clip = -1;
  if (clip == music_.clip) return;
  // Back to the track that is fading out: it fades in again from where it is.
  if (clip >= 0 && clip == fading_.clip) {
    std::swap(music_, fading_);
    return;
  }
  if (music_.clip >= 0) fading_ = music_;
  music_ = {clip, 0, 0};
}

void AudioMixer::SetSound(bool on) {
  soundOn_ = on;
  if (!on) voices_.clear();
}

void AudioMixer::SetMusicOn(bool on) {
  musicOn_ = on;
}

void AudioMixer::SetVolume(float v) {
  volume_ = std::clamp(v, 0.0f, 1.0f);
}

void AudioMixer::Mix(int16_t* out, int frames) {
  // About 0.2 s for the limiter's gain to come back most of the way after a peak.
  const float release = 1.0f - std::exp(-1.0f / (0.2f * float(rate_)));
  const float fadeStep = 1.0f / (kCrossfade * float(rate_));
  constexpr float kHalfPi = 1.5707963f;
  for (int f = 0; f < frames; ++f) {
    float l = 0, r = 0;
    for (auto& v : voices_) {
      const std::vector<float>& c = clips_[v.clip];
      if (v.pos + 1 >= c.size()) continue;
      l += c[v.pos] * kSoundGain;
      r += c[v.pos + 1] * kSoundGain;
      v.pos += 2;
    }
    for (Track* t : {&music_, &fading_}) {
      if (t->clip < 0) continue;
      const std::vector<float>& c = clips_[t->clip];
      t->level =
          t == &music_ ? std::min(1.0f, t->level + fadeStep) : std::max(0.0f, t->level - fadeStep);
      if (musicOn_) {
        const float g = kMusicGain * std::sin(t->level * kHalfPi);
        l += c[t->pos] * g;
        r += c[t->pos + 1] * g;
      }
      t->pos = (t->pos + 2) % c.size();
    }
    if (fading_.clip >= 0 && fading_.level <= 0) fading_ = {};
    l *= volume_;
    r *= volume_;
    // The limiter: gain comes back slowly and drops at once where the peak would pass.
    limit_ += (1 - limit_) * release;
    const float peak = std::max(std::fabs(l), std::fabs(r));
    if (peak * limit_ > kCeiling) limit_ = kCeiling / peak;
    // Truncation towards zero keeps the written sample at or under the ceiling.
    out[2 * f] = int16_t(l * limit_ * 32767.0f);
    out[2 * f + 1] = int16_t(r * limit_ * 32767.0f);
  }
  std::erase_if(voices_, [&](const Voice& v) { return v.pos + 1 >= clips_[v.clip].size(); });
}

}  // namespace desk
