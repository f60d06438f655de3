#pragma once
// A runtime with fake cloud, platform and (on request) ad services installed, the cloud user
// "u1" signed in. The worlds of the suites (run, flow, menu, login, the data hub's) build on it
// and add their own scene. By default the runtime is empty and has no pictures on disk; tests
// register the pictures they need.
//
//   SignedInWorld w;                                   // empty runtime, no pictures
//   SignedInWorld w{{.content = Harness::WithContent,  // every template and scene of content/,
//                    .config = Harness::DefaultConfig(),  // the repository's pictures,
//                    .ads = true}};                    // the fake ad network installed

#include "support/FakeServices.h"
#include "support/Harness.h"

struct SignedInWorld {
  static eng::RuntimeConfig NoAssets() {
    eng::RuntimeConfig c;
    c.assetsDir = "/nonexistent/soulblast-test-assets";
    return c;
  }
  struct Options {
    Harness::Options content = Harness::Empty;
    eng::RuntimeConfig config = NoAssets();
    bool ads = false;      // install `ads` as the runtime's ad network
    bool signedIn = true;  // false: no platform account and no cloud user
  };

  explicit SignedInWorld(const Options& o) : h(o.content, o.config), publisher(h.rt), ads(h.rt) {
    h.rt.Svc().publisher = &publisher;
    h.rt.Svc().cloud = &cloud;
    if (o.ads) h.rt.Svc().ads = &ads;
    if (o.signedIn)
      cloud.SignIn("u1");
    else
      publisher.account.reset();
  }
  SignedInWorld();
  // The runtime outlives the fakes (members go in reverse order): it must not reach them after.
  ~SignedInWorld() {
    h.rt.Svc().cloud = nullptr;
    h.rt.Svc().publisher = nullptr;
    h.rt.Svc().ads = nullptr;
  }
  SignedInWorld(const SignedInWorld&) = delete;
  SignedInWorld& operator=(const SignedInWorld&) = delete;

  Harness h;
  fake::FakeCloud cloud;
  fake::FakePublisher publisher;
  fake::FakeAds ads;
};

inline SignedInWorld::SignedInWorld() : SignedInWorld(Options{}) {}
