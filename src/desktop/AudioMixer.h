#pragma once
// The game's own mix of sounds and music, in float, written out as 16-bit stereo. Each sound
// plays at most kVoicesPerClip voices at once (a new one replaces its oldest), and a limiter
// holds the sum at or under kCeiling (-1 dBFS): gain drops at once on a peak that would pass
// it and comes back over about a fifth of a second. A change of music crossfades over
// kCrossfade seconds (equal power). Not thread-safe: the device locks it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace desk {

class AudioMixer {
 public:
  static constexpr int kVoicesPerClip = 3;
  static constexpr float kCeiling = 0.8912509f;  // -1 dBFS
  static constexpr float kSoundGain = 0.7f;      // one voice of a sound
  static constexpr float kMusicGain = 0.35f;     // the music under the sounds
  static constexpr float kCrossfade = 0.6f;      // seconds from one music to the next

  explicit AudioMixer(int rate) : rate_(rate) {}

  // A clip of interleaved stereo samples in -1..1 at the mixer's rate; returns its number.
  int AddClip(std::vector<float> stereo);
  void Play(int clip);  // a sound, once
  // Loops `clip` as the music (-1: none), fading it in while the one before fades out; the
  // clip already playing keeps its place.
  void SetMusic(int clip);
  void SetSound(bool on);    // off: sounds playing now stop, new ones are skipped
  void SetMusicOn(bool on);  // off: silent music (it keeps its place)
  void SetVolume(float v);   // 0..1 over everything
  int Voices() const { return int(voices_.size()); }

  // Fills `frames` stereo frames.
  void Mix(int16_t* out, int frames);

 private:
  struct Voice {
    int clip;
    std::size_t pos;
    uint64_t started;
  };
  int rate_;
  std::vector<std::vector<float>> clips_;
  std::vector<Voice> voices_;
  uint64_t started_ = 0;
  // A music loop and its fade: `level` runs 0..1 towards 1 for the present track and towards
  // 0 for the one fading out; the loudness is sin(level·π/2), so the two sum to equal power.
  struct Track {
    int clip = -1;
    std::size_t pos = 0;
    float level = 0;
  };
  Track music_, fading_;
  bool soundOn_ = true, musicOn_ = true;
  float volume_ = 1;
  float limit_ = 1;  // the limiter's present gain
};

}  // namespace desk
