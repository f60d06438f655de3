#pragma once
// The program's settings as the game sees them: backend credential sets, platform region and
// analytics, advertising identifiers, the privacy-contract link, the two test switches, effects
// and the player's switches. The program loads them once at start-up (see services/Settings.h,
// which adds the knobs of the local stand-in services) and keeps a copy in the runtime:
// rt.Shared<eng::Settings>().
//
// Credentials and identifiers are settings, never literals in game code; the client tokens
// and the attribution secret key are secrets: never logged, never shown.

#include <cstdint>
#include <string>

#include "platform/cloud.h"
#include "platform/device.h"
#include "platform/task.h"

namespace eng {

struct Settings {
  // backend credential sets (client ID, client token, server URL); Login.TestMode picks one
  CloudCredentials testCredentials{"LocalTestClient001", "LocalTestToken00000000000000000000000000",
                                   "https://test.soulblast.local"};
  CloudCredentials releaseCredentials{"LocalReleaseClient",
                                      "LocalReleaseToken0000000000000000000000",
                                      "https://release.soulblast.local"};

  // cloud backend: "local" (the SQLite store in the data folder) or "http" (the server at the
  // active credential set's URL)
  std::string cloudBackend = "local";

  // publishing platform
  std::string region = "CN";
  bool analyticsEnabled = true;
  std::string analyticsChannel = "gameChannel";
  std::string analyticsVersion = "gameVersion";

  // advertising identifiers
  std::string adAppId = "1000000000";        // 10 digits
  std::string bannerPlacementId = "100001";  // 6 digits each
  std::string interstitialPlacementId = "100002";
  std::string rewardVideoPlacementId = "100003";
  std::string attributionActionSetId = "0";
  std::string attributionSecretKey = "local-attribution-key";  // secret

  std::string privacyContractUrl = "https://soulblast.local/privacy.html";

  // the two test switches: Login.TestMode and AdIni.TestMode
  bool loginTestMode = false;
  bool adsTestMode = false;

  // program
  bool muted = false;  // no sound at all (also --mute), whatever the switches below say

  // run effects: hit flashes, bursts, popups, trails, the goal and death moments, screen shake;
  // off for players who prefer less motion (the game plays the same either way)
  bool effectsEnabled = true;

  // the player's switches (the settings panel writes them to the user file)
  bool soundOn = true;
  bool musicOn = true;
  bool vibrate = true;
  float volume = 1.0f;  // 0..1

  std::string dataDir;  // empty: $XDG_DATA_HOME/soulblast or ~/.local/share/soulblast

  // the texts' font in the window: a family name or a font file; empty: the game's own font
  std::string font;

  // the lowest level of the lines the program's log writes: "debug", "info", "warn", "error"
  std::string logLevel = "info";

  // The active credential set for a TestMode switch.
  const CloudCredentials& Credentials(bool testMode) const {
    return testMode ? testCredentials : releaseCredentials;
  }
};

// The device's options from the player's switches.
inline DeviceOptions OptionsOf(const Settings& s) {
  return {s.soundOn, s.musicOn, s.vibrate, s.volume};
}

// Keeps the player's switches (audio.sound, audio.music, audio.volume, device.vibrate) in the
// user settings file. Save writes only those keys and keeps the rest of the file; a file that
// does not parse is left as it is. The write runs off the main thread; the answer is an error
// with a reason for the log when nothing was written.
class Preferences {
 public:
  virtual ~Preferences() = default;
  virtual Async<Status> Save(const Settings& s) = 0;
};

}  // namespace eng
