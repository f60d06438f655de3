#include "services/LocalServices.h"

#include <functional>

#include "platform/assert.h"
#include "platform/clock.h"
#include "services/FaultyAds.h"
#include "services/FaultyCloud.h"
#include "services/FaultyPublisher.h"
#include "services/HeadlessDevice.h"
#include "services/LocalPublisher.h"
#include "services/SettingsFile.h"
#include "services/SimulatedAds.h"
#include "services/SqliteCloud.h"

namespace services {

using namespace eng;  // the platform types these services implement

LocalServices::LocalServices(Runtime& rt, const ProgramSettings& settings,
                             LocalServicesOptions options)
    : rt_(rt) {
  dataDir_ = !options.dataDir.empty()    ? options.dataDir
             : !settings.dataDir.empty() ? settings.dataDir
                                         : SettingsFile::DefaultDataDir();
  rt.Shared<Settings>() = settings;  // the game's part only
  rt.Shared<Settings>().dataDir = dataDir_;

  if (!rt.Svc().device) {
    device_ = std::make_unique<HeadlessDevice>();
    rt.Svc().device = device_.get();
  }
  const bool sync = !options.scratchData;
  cloud_ = std::make_unique<SqliteCloud>(
      dataDir_, rt.Logger(), [&rt] { return LocalNow(rt).DayNumber(); }, sync);
  publisher_ = std::make_unique<LocalPublisher>(rt, settings.localAccount, dataDir_, sync);
  ads_ = std::make_unique<SimulatedAds>(rt, settings.simulatedAds);

  // The cloud user is bound to the platform account, as with a platform-backed backend: a
  // confirmed sign-in signs in (or creates) the cloud user of that account, an account already
  // signed in at start-up gets its cloud session back, and a cloud log-out ends the platform
  // session too (so the login scene offers the sign-in again). The cloud calls the log-out hook
  // on its worker once the log-out has succeeded; the platform account is signed out on the main
  // thread, through the runtime's queue ahead of the log-out's own answer.
  LocalPublisher* platform = publisher_.get();
  Cloud* store = cloud_.get();
  std::function<void()> signOut = [queue = rt.Tasks().weak_from_this(), platform,
                                   life = std::weak_ptr<int>(life_)] {
    if (auto q = queue.lock())
      q->Post([platform, life] {
        if (life.lock()) platform->LogOutAccount();
      });
  };
  if (settings.cloudBackend == "http" &&
      SB_ASSERT(rt.Logger(), options.remoteCloud,
                "local services: settings chose the http cloud backend but the program gave no "
                "client for it; using the local store")) {
    RemoteCloudHooks hooks;
    hooks.accountToken = [platform] {
      auto account = platform->CurrentAccount();
      return account ? account->token : std::string();
    };
    hooks.onLogOut = signOut;
    remote_ = options.remoteCloud(rt.Logger(), settings.Credentials(settings.loginTestMode),
                                  std::move(hooks));
    store = remote_.get();
  }
  publisher_->SetSignInHook(
      [store](const PlatformProfile& p) { store->LoginWithAccount(p.unionId, p.displayName); });
  cloud_->SetLogOutHook(signOut);
  if (auto p = publisher_->CurrentProfile()) store->LoginWithAccount(p->unionId, p->displayName);

  Cloud* cloud = store;
  Publisher* publisher = publisher_.get();
  Ads* ads = ads_.get();
  auto plan = [&](std::optional<FaultPlan>& given) -> std::optional<FaultPlan> {
    if (given) return given;
    if (settings.faults.enabled) return FaultPlan::FromSettings(settings.faults);
    return std::nullopt;
  };
  if (auto p = plan(options.cloudFaults)) {
    faultyCloud_ = std::make_unique<FaultyCloud>(rt, *store, std::move(*p));
    cloud = faultyCloud_.get();
  }
  if (auto p = plan(options.publisherFaults)) {
    faultyPublisher_ = std::make_unique<FaultyPublisher>(rt, *publisher_, std::move(*p));
    publisher = faultyPublisher_.get();
  }
  if (auto p = plan(options.adsFaults)) {
    faultyAds_ = std::make_unique<FaultyAds>(rt, *ads_, std::move(*p));
    ads = faultyAds_.get();
  }
  rt.Svc().cloud = cloud;
  rt.Svc().publisher = publisher;
  rt.Svc().ads = ads;
  rt.Logger().Info(
      "local services: data folder " + dataDir_ + (remote_ ? ", cloud on the server" : "") +
      (faultyCloud_ || faultyPublisher_ || faultyAds_ ? " (with fault injection)" : ""));
}

LocalServices::~LocalServices() {
  life_.reset();  // a sign-out still queued finds the platform gone
  Services& svc = rt_.Svc();
  svc.cloud = nullptr;
  svc.publisher = nullptr;
  svc.ads = nullptr;
  if (device_ && svc.device == device_.get()) svc.device = nullptr;
  // Wrappers first (they refer to the services), then the services; the store finishes the
  // saves already queued and joins its worker.
  faultyAds_.reset();
  faultyPublisher_.reset();
  faultyCloud_.reset();
  ads_.reset();
  publisher_.reset();
  remote_.reset();
  cloud_.reset();
}

}  // namespace services
