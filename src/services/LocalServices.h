#pragma once
// The local services of the program, composed for one runtime: the cloud store (SQLite, or
// the server's client when settings.cloudBackend is "http" and the program passes its maker), the
// local publishing platform, the simulated ad network and (when the front end has none) a
// headless device, optionally each wrapped in its fault injector. It fills rt.Svc(), copies
// the settings into rt.Shared<Settings>() for the game, and owns everything it made.
//
//   eng::Runtime rt;
//   services::LocalServices services(rt, settings);   // after the runtime ...
//   ... step frames ...
//   // ... destroyed before it (the reverse order of declaration does this): services leave
//   // rt.Svc(), close their panels, finish queued saves and join their threads.
//
// A result that arrives after the runtime is gone is dropped (the task queue is weak).
// The cloud user follows the platform account: signing in on the platform signs in the
// account's cloud user; a cloud log-out that succeeds signs the platform account out as well
// (one that fails leaves both signed in).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine.h"
#include "services/FaultPlan.h"
#include "services/Settings.h"

namespace services {

class SqliteCloud;
class LocalPublisher;
class SimulatedAds;
class HeadlessDevice;
class FaultyCloud;
class FaultyPublisher;
class FaultyAds;

// What the server backend's client is given when it is made.
struct RemoteCloudHooks {
  std::function<std::string()> accountToken;  // the platform account's token for a login
  std::function<void()> onLogOut;             // on the client's thread once a log-out has succeeded
};
// Makes the server backend's client with the active credential set.
using RemoteCloudMaker = std::function<std::unique_ptr<eng::Cloud>(
    eng::Log&, const eng::CloudCredentials&, RemoteCloudHooks)>;

struct LocalServicesOptions {
  std::string dataDir;  // empty: settings.dataDir, else the XDG data folder
  // Fault injection: these plans when given; otherwise the settings' knobs when
  // settings.faults.enabled is set.
  std::optional<FaultPlan> cloudFaults, publisherFaults, adsFaults;
  // The client for settings.cloudBackend == "http" (httpcloud/HttpCloud.h's Maker() in a program
  // built with it). The settings reader of a program built without it refuses "http".
  RemoteCloudMaker remoteCloud;
  // The data folder is thrown away when the session ends (the headless bot's own folder):
  // the store and the account file write the same data, but nothing waits for the disk to
  // make it survive a crash, and the store keeps its file locked to itself while open.
  bool scratchData = false;
};

class LocalServices {
 public:
  LocalServices(eng::Runtime& rt, const ProgramSettings& settings,
                LocalServicesOptions options = {});
  ~LocalServices();
  LocalServices(const LocalServices&) = delete;
  LocalServices& operator=(const LocalServices&) = delete;

  const std::string& DataDir() const { return dataDir_; }
  SqliteCloud& Store() { return *cloud_; }
  eng::Cloud* Remote() { return remote_.get(); }  // the server backend, when settings chose "http"
  LocalPublisher& Platform() { return *publisher_; }
  SimulatedAds& Network() { return *ads_; }
  HeadlessDevice* Device() { return device_.get(); }  // nullptr when the front end has its own
  FaultyCloud* CloudFaults() { return faultyCloud_.get(); }
  FaultyPublisher* PublisherFaults() { return faultyPublisher_.get(); }
  FaultyAds* AdsFaults() { return faultyAds_.get(); }

 private:
  eng::Runtime& rt_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // reset first by the destructor
  std::string dataDir_;
  std::unique_ptr<HeadlessDevice> device_;
  std::unique_ptr<SqliteCloud> cloud_;
  std::unique_ptr<eng::Cloud> remote_;
  std::unique_ptr<LocalPublisher> publisher_;
  std::unique_ptr<SimulatedAds> ads_;
  std::unique_ptr<FaultyCloud> faultyCloud_;
  std::unique_ptr<FaultyPublisher> faultyPublisher_;
  std::unique_ptr<FaultyAds> faultyAds_;
};

}  // namespace services
