// The window's audio: the mixer's voice limit and ceiling, and the mixed output of the real
// device measured through SDL's disk audio driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "desktop/AudioMixer.h"
#include "desktop/SdlDevice.h"
#include "support/TempDir.h"

namespace {

constexpr int kCeiling16 = 29204;  // -1 dBFS of 16-bit full scale (32768)

int PeakOf(const std::vector<int16_t>& pcm) {
  int peak = 0;
  for (int16_t v : pcm) peak = std::max(peak, std::abs(int(v)));
  return peak;
}

std::vector<float> Square(int frames, float level) {
  std::vector<float> s(2 * frames);
  for (int i = 0; i < 2 * frames; ++i) s[i] = (i / 40) % 2 ? level : -level;
  return s;
}

TEST(AudioMixer, ManyLoudVoicesStayUnderTheCeiling) {
  desk::AudioMixer m(44100);
  int loud = m.AddClip(Square(4000, 1.0f));
  int other = m.AddClip(Square(4000, 0.9f));
  int music = m.AddClip(Square(8000, 1.0f));
  m.SetMusic(music);
  for (int i = 0; i < 12; ++i) m.Play(loud);
  m.Play(other);
  EXPECT_EQ(m.Voices(), desk::AudioMixer::kVoicesPerClip + 1);  // the oldest hits replaced
  std::vector<int16_t> out(2 * 6000);
  m.Mix(out.data(), 6000);
  EXPECT_LE(PeakOf(out), kCeiling16);
  EXPECT_GT(PeakOf(out), kCeiling16 - 40);  // loud enough to reach the limiter
  EXPECT_EQ(m.Voices(), 0);                 // finished voices are dropped
}

TEST(AudioMixer, SwitchesAndVolume) {
  desk::AudioMixer m(44100);
  int clip = m.AddClip(Square(1000, 0.5f));
  int music = m.AddClip(Square(1000, 0.5f));
  std::vector<int16_t> out(2 * 500);
  m.SetVolume(0.5f);
  m.Play(clip);
  m.Mix(out.data(), 500);
  EXPECT_NEAR(PeakOf(out), 0.5 * 0.5 * desk::AudioMixer::kSoundGain * 32767, 2);
  m.SetSound(false);  // stops what plays and skips new sounds
  EXPECT_EQ(m.Voices(), 0);
  m.Play(clip);
  m.SetMusic(music);
  m.SetMusicOn(false);
  m.Mix(out.data(), 500);
  EXPECT_EQ(PeakOf(out), 0);
  m.SetMusicOn(true);
  m.Mix(out.data(), 500);
  EXPECT_GT(PeakOf(out), 0);
}

TEST(AudioMixer, AChangeOfMusicCrossfades) {
  // The old track only on the left, the new one only on the right.
  constexpr int kRate = 10000;
  std::vector<float> left(2 * kRate), right(2 * kRate);
  for (int i = 0; i < kRate; ++i) left[2 * i] = right[2 * i + 1] = 0.5f;
  desk::AudioMixer m(kRate);
  const int menu = m.AddClip(left), run = m.AddClip(right);
  m.SetMusic(menu);
  std::vector<int16_t> out(2 * kRate);
  m.Mix(out.data(), kRate);  // 1 s: the first track has faded in
  const int full = int(0.5f * desk::AudioMixer::kMusicGain * 32767);
  EXPECT_NEAR(out[2 * (kRate - 1)], full, 2);
  m.SetMusic(run);
  const int fade = int(desk::AudioMixer::kCrossfade * kRate);
  m.Mix(out.data(), fade + 100);
  // No jump: the old track starts where it was, the new one from silence.
  EXPECT_NEAR(out[0], full, 40);
  EXPECT_LT(out[1], 40);
  // Halfway, both at equal power; at the end only the new one.
  EXPECT_NEAR(out[2 * (fade / 2)], full * 0.7071f, 60);
  EXPECT_NEAR(out[2 * (fade / 2) + 1], full * 0.7071f, 60);
  EXPECT_EQ(out[2 * (fade + 50)], 0);
  EXPECT_NEAR(out[2 * (fade + 50) + 1], full, 2);
  for (int f = 1; f < fade; ++f)
    ASSERT_LE(std::abs(out[2 * f] - out[2 * (f - 1)]), 20) << "a click at frame " << f;
  // Back to the first before a fade ends: it comes back from where it had faded to.
  m.SetMusic(menu);
  m.SetMusic(run);
  m.Mix(out.data(), 10);
  EXPECT_GT(out[19], full - 40);
}

// Twelve hits in one frame (a super-mode volley) and every other sound with the music, through
// the real device with SDL's disk driver: the written mix never passes -1 dBFS.
TEST(SdlDeviceAudio, TwelveHitsInOneFrameDoNotClip) {
  TempDir folder;
  const std::string file = (folder.path / "disk-audio.raw").string();
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  const std::string dir = std::string(SB_ASSETS_DIR) + "/Sound/";
  auto sound = [&](const char* name) { return eng::Sound{name, dir + name + ".wav"}; };
  {
    eng::Log log;
    log.SetEcho(false);
    desk::SdlDevice device(log, false);
    eng::Sound music = sound("Music/Run");
    device.PlayMusic(&music);
    eng::Sound hit = sound("Hit");
    for (int i = 0; i < 12; ++i) device.PlaySound(hit);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (const char* n : {"Break", "Click", "Coin", "Item", "Lose", "Stage"})
      device.PlaySound(sound(n));
    for (int i = 0; i < 12; ++i) device.PlaySound(hit);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ASSERT_FALSE(log.Contains("no audio")) << "the disk driver did not open";
    ASSERT_FALSE(log.Contains("cannot load"));
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  ::unsetenv("SDL_AUDIODRIVER");
  ::unsetenv("SDL_DISKAUDIOFILE");
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> pcm(bytes.size() / 2);
  std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
  ASSERT_GT(pcm.size(), 44100u);  // more than half a second of stereo was written
  const int peak = PeakOf(pcm);
  double sum = 0;
  for (int16_t v : pcm) sum += double(v) * v;
  const double rms = std::sqrt(sum / double(pcm.size()));
  std::printf("disk mix: %zu frames, peak %.2f dBFS, rms %.2f dBFS\n", pcm.size() / 2,
              20 * std::log10(peak / 32768.0), 20 * std::log10(rms / 32768.0));
  EXPECT_LE(peak, kCeiling16);
  EXPECT_GT(peak, 32768 / 8);  // the sounds were heard (above -18 dBFS)
}

}  // namespace
