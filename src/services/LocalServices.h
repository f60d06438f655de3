#pragma once
// The local services of the program, composed for one runtime: the cloud store (SQLite, or
// the HTTP client of the server when settings.cloudBackend is "http"), the
// local publishing platform, the simulated ad network and (when the front end has none) a
// headless device, optionally each wrapped in its fault injector. It fills rt.Svc(), copies
// the settings into rt.Shared<Settings>() for the game, and owns everything it made.
//
//   eng::Runtime rt;
//   eng::LocalServices services(rt, settings);   // after the runtime ...
//   ... step frames ...
//   // ... destroyed before it (the reverse order of declaration does this): services leave
//   // rt.Svc(), close their panels, finish queued saves and join their threads.
//
// A result that arrives after the runtime is gone is dropped (the task queue is weak).
// The cloud user follows the platform account: signing in on the platform signs in the
// account's cloud user; a cloud log-out that succeeds signs the platform account out as well
// (one that fails leaves both signed in).

#include <memory>
#include <optional>
#include <string>

#include "platform/engine.h"
#include "services/FaultPlan.h"
#include "services/Settings.h"

namespace eng {

class SqliteCloud;
class HttpCloud;
class LocalPublisher;
class SimulatedAds;
class HeadlessDevice;
class FaultyCloud;
class FaultyPublisher;
class FaultyAds;

struct LocalServicesOptions {
  std::string dataDir;  // empty: settings.dataDir, else the XDG data folder
  // Fault injection: these plans when given; otherwise the settings' knobs when
  // settings.faults.enabled is set.
  std::optional<FaultPlan> cloudFaults, publisherFaults, adsFaults;
};

class LocalServices {
 public:
  LocalServices(Runtime& rt, const ProgramSettings& settings, LocalServicesOptions options = {});
  ~LocalServices();
  LocalServices(const LocalServices&) = delete;
  LocalServices& operator=(const LocalServices&) = delete;

  const std::string& DataDir() const { return dataDir_; }
  SqliteCloud& Store() { return *cloud_; }
  HttpCloud* Http() { return http_.get(); }  // the server backend, when settings chose "http"
  LocalPublisher& Platform() { return *publisher_; }
  SimulatedAds& Network() { return *ads_; }
  HeadlessDevice* Device() { return device_.get(); }  // nullptr when the front end has its own
  FaultyCloud* CloudFaults() { return faultyCloud_.get(); }
  FaultyPublisher* PublisherFaults() { return faultyPublisher_.get(); }
  FaultyAds* AdsFaults() { return faultyAds_.get(); }

 private:
  Runtime& rt_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);  // reset first by the destructor
  std::string dataDir_;
  std::unique_ptr<HeadlessDevice> device_;
  std::unique_ptr<SqliteCloud> cloud_;
  std::unique_ptr<HttpCloud> http_;
  std::unique_ptr<LocalPublisher> publisher_;
  std::unique_ptr<SimulatedAds> ads_;
  std::unique_ptr<FaultyCloud> faultyCloud_;
  std::unique_ptr<FaultyPublisher> faultyPublisher_;
  std::unique_ptr<FaultyAds> faultyAds_;
};

}  // namespace eng
