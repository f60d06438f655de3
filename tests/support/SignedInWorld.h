#pragma once
// An empty runtime with no pictures on disk and fake cloud and platform services installed,
// the cloud user "u1" signed in. Fixtures that start a data hub build on it and add their own
// scene; tests register the pictures they need.

#include "support/FakeServices.h"
#include "support/Harness.h"

struct SignedInWorld {
  static eng::RuntimeConfig NoAssets() {
    eng::RuntimeConfig c;
    c.assetsDir = "/nonexistent/soulblast-test-assets";
    return c;
  }

  Harness h{Harness::Empty, NoAssets()};
  fake::FakeCloud cloud;
  fake::FakePublisher publisher{h.rt};

  SignedInWorld() {
    h.rt.Svc().publisher = &publisher;
    h.rt.Svc().cloud = &cloud;
    cloud.SignIn("u1");
    cloud.currentUserId = "u1";
  }
};
