#pragma once
// The whole game played by the bot without a window: a runtime with a fixed step, the local
// services on a data folder of its own, the game's content, and the bot driving the pointer.
// The calendar is simulated (it starts on a fixed day and advances with the frames) and every
// cloud answer is in before the next frame, so the same seed and options give the same runs,
// frame for frame.
//
//   autoplay::SessionConfig c;
//   c.bot.runs = 3;
//   autoplay::HeadlessSession s(c);
//   s.Play([](const autoplay::RunReport& r) { std::puts(r.ToJson().c_str()); });

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "autoplay/Bot.h"
#include "autoplay/BotConfig.h"
#include "autoplay/RunReport.h"
#include "platform/engine.h"
#include "services/FaultPlan.h"
#include "services/LocalServices.h"
#include "services/Settings.h"

namespace services {
class LocalServices;
}

namespace autoplay {

struct SessionConfig {
  BotConfig bot;
  uint64_t seed = 1;
  std::string dataDir;    // empty: a fresh folder under the system's temporary folder, removed
                          // when the session ends
  std::string assetsDir;  // empty: the runtime's default
  services::ProgramSettings settings;
  float step = 1.0f / 60.0f;  // seconds per frame
  int64_t maxFrames = -1;     // stop after this many frames; -1: when the bot is done
  bool echoLog = false;       // print the game's log to stderr
  bool saveAtExit = true;     // after the last run, one more profile save (see SaveAtExit)
  std::optional<services::FaultPlan> cloudFaults;  // misbehaviour of the cloud store, when given
  // The given dataDir is thrown away afterwards, as a fresh folder always is: the store does
  // not wait for the disk.
  bool scratchData = false;
  // The server backend's client, for settings that choose cloud.backend = "http" (the program's
  // cloud module, or httpcloud/HttpCloud.h's Maker() where it is linked in).
  services::RemoteCloudMaker remoteCloud;
};

class HeadlessSession {
 public:
  explicit HeadlessSession(SessionConfig config);
  ~HeadlessSession();
  HeadlessSession(const HeadlessSession&) = delete;
  HeadlessSession& operator=(const HeadlessSession&) = delete;

  // Plays until the bot has finished its runs (or is stuck, or maxFrames have passed); calls
  // onReport for every finished run. Returns the number of runs reported.
  int Play(std::function<void(const RunReport&)> onReport = {});
  // One frame: the bot's pointer, the step, and the wait for the cloud's answers.
  void Frame();
  // One frame as Frame, with the pointer left as it is and the bot not asked.
  void Idle();
  // As a player quitting: with the injected cloud faults switched off, the hub saves the
  // profile once more and the store takes it, so the stored profile holds every booked change
  // even when the session's last save failed (a failed save leaves its keys to the next one).
  void SaveAtExit();

  eng::Runtime& Rt() { return *rt_; }
  Bot& Player() { return bot_; }
  services::LocalServices& Services() { return *services_; }
  const std::string& DataDir() const { return dataDir_; }

 private:
  SessionConfig config_;
  std::string dataDir_;
  bool ownDataDir_ = false;
  std::unique_ptr<eng::Runtime> rt_;
  std::unique_ptr<services::LocalServices> services_;
  Bot bot_;
};

}  // namespace autoplay
