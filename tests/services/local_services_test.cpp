// The composition of the local services for one runtime.
#include <gtest/gtest.h>

#include "services/FaultyCloud.h"
#include "services/HeadlessDevice.h"
#include "services/LocalPublisher.h"
#include "services/LocalServices.h"
#include "services/SqliteCloud.h"
#include "support/Await.h"
#include "support/Harness.h"
#include "support/TempDir.h"

TEST(LocalServicesTest, FillsTheRuntimeAndLeavesItCleanWhenDestroyed) {
  TempDir dir;
  Harness h;
  services::ProgramSettings settings;
  settings.region = "TW";
  std::string savedId;
  {
    services::LocalServices services(h.rt, settings, {dir.str()});
    ASSERT_TRUE(h.rt.Svc().cloud && h.rt.Svc().publisher && h.rt.Svc().ads);
    EXPECT_EQ(h.rt.Svc().device, static_cast<eng::Device*>(services.Device()));
    EXPECT_EQ(h.rt.Shared<eng::Settings>().region, "TW");
    EXPECT_EQ(h.rt.Shared<eng::Settings>().dataDir, dir.str());
    EXPECT_EQ(services.CloudFaults(), nullptr);
    eng::CloudObject o;
    o.className = "PlayerData";
    o.Set("Exp", std::string("7"));
    h.rt.Svc().cloud->SaveObject(o);  // queued; the destructor finishes it
    savedId = o.id;
    h.Step(2);
  }
  EXPECT_EQ(h.rt.Svc().cloud, nullptr);
  EXPECT_EQ(h.rt.Svc().ads, nullptr);
  h.Step(2);  // the runtime goes on without them

  settings.faults.enabled = true;
  settings.faults.failChance = 1;
  services::LocalServices faulty(h.rt, settings, {dir.str()});
  ASSERT_NE(faulty.CloudFaults(), nullptr);
  auto r = h.rt.Svc().cloud->FetchObject("PlayerData", "x");
  ASSERT_TRUE(r.Ready());
  EXPECT_EQ(Answer(r).error().code, services::kInjectedFault);
  // The store itself (behind the wrapper) holds the save the first composition finished.
  services::SqliteCloud& store = faulty.Store();
  auto saved = store.FetchObject("PlayerData", savedId);
  store.WaitIdle();
  ASSERT_TRUE(Answer(saved).ok());
  EXPECT_EQ(std::get<std::string>(*Answer(saved).value().Get("Exp")), "7");
}

TEST(LocalServicesTest, TheCloudUserFollowsThePlatformAccountAcrossLogOutAndRestart) {
  TempDir dir;
  Harness h;
  services::ProgramSettings settings;
  settings.localAccount.displayName = "小红";
  auto current = [&](services::LocalServices& services) {
    auto a = h.rt.Svc().cloud->CurrentUser();
    services.Store().WaitIdle();
    return Answer(a);
  };

  std::string userId;
  {
    services::LocalServices services(h.rt, settings, {dir.str()});
    EXPECT_FALSE(current(services).ok());
    auto login = h.rt.Svc().publisher->Login();
    h.Step();
    ASSERT_TRUE(h.Press("LoginConfirm"));
    ASSERT_TRUE(login.Ready());
    auto user = current(services);
    ASSERT_TRUE(user.ok()) << user.error().message;
    userId = user.value().id;
    services.Platform().WaitIdle();
  }
  {
    services::LocalServices services(h.rt, settings, {dir.str()});  // a restart, still signed in
    auto user = current(services);
    ASSERT_TRUE(user.ok());
    EXPECT_EQ(user.value().id, userId);
    h.rt.Svc().cloud->LogOut();
    services.Store().WaitIdle();
    EXPECT_TRUE(h.rt.Svc().publisher->CurrentAccount());  // until the log-out has succeeded
    h.Step();
    EXPECT_FALSE(h.rt.Svc().publisher->CurrentAccount());
    EXPECT_FALSE(current(services).ok());
    services.Platform().WaitIdle();
  }
  services::LocalServices services(h.rt, settings, {dir.str()});
  EXPECT_FALSE(h.rt.Svc().publisher->CurrentAccount());
  auto login = h.rt.Svc().publisher->Login();
  h.Step();
  ASSERT_TRUE(h.Press("LoginConfirm"));
  EXPECT_EQ(current(services).value().id, userId);  // the same account finds the same cloud user
}

// A scratch folder is written without waiting for the disk, and holds the same data: a store
// made there (and one reopened there) and the accounts file read back whole in an ordinary
// composition.
TEST(LocalServicesTest, AScratchFolderKeepsTheSameDataForTheNextComposition) {
  TempDir dir;
  Harness h;
  services::ProgramSettings settings;
  services::LocalServicesOptions scratch{dir.str()};
  scratch.scratchData = true;
  std::string userId, savedId;
  {
    services::LocalServices services(h.rt, settings, scratch);  // makes the store's file
    auto login = h.rt.Svc().publisher->Login();
    h.Step();
    ASSERT_TRUE(h.Press("LoginConfirm"));
    auto user = h.rt.Svc().cloud->CurrentUser();
    services.Store().WaitIdle();
    ASSERT_TRUE(Answer(user).ok()) << Answer(user).error().message;
    userId = Answer(user).value().id;
    services.Platform().WaitIdle();
  }
  {
    services::LocalServices services(h.rt, settings, scratch);  // opens the existing file
    eng::CloudObject o;
    o.className = "PlayerData";
    o.Set("Exp", std::string("12345678901234567890"));
    auto saved = h.rt.Svc().cloud->SaveObject(o);
    services.Store().WaitIdle();
    ASSERT_TRUE(Answer(saved).ok()) << Answer(saved).error().message;
    savedId = o.id;
  }
  services::LocalServices services(h.rt, settings, {dir.str()});
  ASSERT_TRUE(h.rt.Svc().publisher->CurrentAccount());
  auto user = h.rt.Svc().cloud->CurrentUser();
  auto back = h.rt.Svc().cloud->FetchObject("PlayerData", savedId);
  services.Store().WaitIdle();
  ASSERT_TRUE(Answer(user).ok());
  EXPECT_EQ(Answer(user).value().id, userId);
  ASSERT_TRUE(Answer(back).ok());
  EXPECT_EQ(std::get<std::string>(*Answer(back).value().Get("Exp")), "12345678901234567890");
}

// The device of runs without a window: a web address goes to the log (there is nothing to open
// it with), and a quit request is what ends a headless frame loop.
TEST(HeadlessDeviceTest, LogsAddressesAndHoldsAQuitRequest) {
  eng::Log log;
  log.SetEcho(false);
  services::HeadlessDevice device(log);
  device.OpenUrl("https://soulblast.local/privacy.html");
  EXPECT_TRUE(log.Contains("would open https://soulblast.local/privacy.html"));
  EXPECT_FALSE(device.QuitRequested());
  device.Quit();
  EXPECT_TRUE(device.QuitRequested());
  EXPECT_EQ(device.calls,
            (std::vector<std::string>{"OpenUrl https://soulblast.local/privacy.html", "Quit"}));
}
