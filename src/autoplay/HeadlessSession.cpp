/*
 * Runs the bot in a runtime of its own, on simulated time. The constructor builds the runtime,
 * then the services that refer to it, then the clock, and loads the first scene last. Each frame
 * lets the bot set the pointer, steps the engine, then waits for background storage work. Play
 * repeats this until the bot is done or the frame limit is reached, and may then run extra frames
 * to save.
 */
#include "autoplay/HeadlessSession.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "content/Content.h"
#include "data/DataManager.h"
#include "platform/clock.h"
#include "services/FaultyCloud.h"
#include "services/LocalServices.h"
#include "services/ServerCloud.h"
#include "services/SqliteCloud.h"

namespace autoplay {
namespace {

// The simulated calendar starts here and advances one step per frame.
constexpr eng::DateTime kFirstDay{2025, 3, 1, 8, 0, 0};

std::string FreshFolder(eng::Log& log) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "soulblast-autoplay-XXXXXX").string();
  // mkdtemp writes the chosen suffix over the X's in place, so pattern holds the real path
  // afterwards.
  if (!mkdtemp(pattern.data())) {
    log.Error("autoplay: cannot make a data folder under " + base.string());
    return "";
  }
  return pattern;
}

}  // namespace

HeadlessSession::HeadlessSession(SessionConfig config)
    : config_(std::move(config)), bot_(config_.bot) {
  eng::RuntimeConfig rc;
  rc.seed = config_.seed;
  rc.echoLog = config_.echoLog;
  if (!config_.assetsDir.empty()) rc.assetsDir = config_.assetsDir;
  rt_ = std::make_unique<eng::Runtime>(rc);
  if (!config_.echoLog)  // quiet, but errors still reach the terminal
    rt_->Logger().SetSink([](eng::LogLevel level, const std::string& text) {
      if (level == eng::LogLevel::Error) std::fprintf(stderr, "[E] %s\n", text.c_str());
    });

  dataDir_ = config_.dataDir;
  if (dataDir_.empty()) {
    dataDir_ = FreshFolder(rt_->Logger());
    // Only a folder made here is owned, and so deleted by the destructor; a configured one is left
    // alone.
    ownDataDir_ = !dataDir_.empty();
  }
  services::LocalServicesOptions options;
  options.dataDir = dataDir_;
  options.cloudFaults = config_.cloudFaults;
  options.scratchData = ownDataDir_ || config_.scratchData;
  options.remoteCloud = config_.remoteCloud;
  services_ = std::make_unique<services::LocalServices>(*rt_, config_.settings, options);

  const float step = config_.step;
  eng::Runtime* rt = rt_.get();
  // Time follows the frame count, not the wall clock: with a step of 0.5, frame 121 gives 60.5 s,
  // cut to 60, so 08:01:00.
  eng::SetClockSource(*rt_, [rt, step] {
    const double elapsed = static_cast<double>(rt->FrameCount()) * step;
    return eng::DateTime::FromWallSeconds(kFirstDay.WallSeconds() + static_cast<int64_t>(elapsed));
  });
  RegisterContent(*rt_);
  rt_->LoadSceneNow("LoginScene");
  if (rt_->SceneName() != "LoginScene" || rt_->Roots().empty()) {
    rt_->Logger().Warn("autoplay: no login scene; starting in MainScene");
    rt_->LoadSceneNow("MainScene");
  }
}

HeadlessSession::~HeadlessSession() {
  // The services hold a reference to the runtime, so they go first; the folder goes once both are
  // gone.
  services_.reset();
  rt_.reset();
  if (ownDataDir_) {
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
  }
}

void HeadlessSession::Frame() {
  bot_.Drive(*rt_);
  Idle();
}

void HeadlessSession::Idle() {
  rt_->Step(config_.step);
  // Every answer of the store is queued before the next frame, whatever the worker's pace.
  services_->Store().WaitIdle();
  // For any other remote, or none, the cast gives null and there is no wait.
  if (auto* server = dynamic_cast<services::ServerCloud*>(services_->Remote())) server->WaitIdle();
}

int HeadlessSession::Play(std::function<void(const RunReport&)> onReport) {
  bot_.OnReport(std::move(onReport));
  // A negative maxFrames means no limit; 0 runs no frame.
  for (int64_t f = 0; !bot_.Done() && (config_.maxFrames < 0 || f < config_.maxFrames); ++f)
    Frame();
  if (config_.saveAtExit) SaveAtExit();
  return static_cast<int>(bot_.Reports().size());
}

void HeadlessSession::SaveAtExit() {
  // A default plan replaces the configured faults before the final uploads.
  if (services::FaultyCloud* faults = services_->CloudFaults())
    faults->Plan() = services::FaultPlan();
  eng::GameObject* canvas = rt_->Find("Canvas");
  DataManager* dm = canvas ? canvas->Get<DataManager>() : nullptr;
  if (!dm || !dm->PlayerIni) return;
  dm->PlayerDataUpload();
  dm->TalentDataUpload();
  // A save already under way sends these after it; each answer is in before the next frame.
  constexpr int kFrames = 30;
  // If the frame limit ended Play, the bot is not done and keeps acting during these frames.
  for (int f = 0; f < kFrames; ++f) Frame();
}

}  // namespace autoplay
