// The permission prompt: its two answers start the login check, the contract link changes
// nothing, and missing permissions are asked for without holding the login up.
#include <gtest/gtest.h>

#include "frontend/login_world.h"

namespace {

// rfind with position 0 can match only at the start of a line, so this is a starts-with test, and
// each true result adds 1 to the count.
int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0;
  return n;
}

// A system that has granted nothing and never answers a request.
class DenyingDevice : public eng::Device {
 public:
  bool HasPermission(const std::string& name) override {
    (void)name;
    return false;
  }
  // Keeps the names in the order they were asked for and drops done without calling it, so a login
  // that waited for that callback would never go on.
  void RequestPermissions(const std::vector<std::string>& names,
                          std::function<void()> done) override {
    requested.insert(requested.end(), names.begin(), names.end());
    (void)done;
  }
  // Grows over repeated calls, so the order holds whether the names come in one request or
  // several.
  std::vector<std::string> requested;
};

TEST(PermissionRequest, NothingStartsBeforeTheAnswerAndTheContractLinkChangesNoState) {
  LoginWorld w{{.signedIn = false}};
  w.h.Step(5);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.h.Press("ContractLink"));
  w.h.Step(5);

  EXPECT_EQ(CountPrefix(w.device.calls, "OpenUrl https://example.org/privacy.html"), 3);
  EXPECT_TRUE(w.PromptShown());
  // These three stay empty until the matching service is set up, so an empty one shows that no
  // setup was reached before the answer.
  EXPECT_FALSE(w.cloud.credentials);
  EXPECT_FALSE(w.publisher.settings);
  EXPECT_FALSE(w.publisher.antiAddictionConfig);
  EXPECT_FALSE(w.login->IsPlatformIni || w.login->IsFCMIni || w.login->HasChecked);
  EXPECT_EQ(w.login->MyClientToken, "");
  EXPECT_EQ(w.LabelText(), "");
  EXPECT_FALSE(w.login->LoginButton->interactable);
  EXPECT_FALSE(w.login->FCMButton->interactable);

  // The prompt still answers afterwards.
  ASSERT_TRUE(w.Answer());
  EXPECT_TRUE(w.cloud.credentials);
}

TEST(PermissionRequest, AgreeingStartsTheLoginAndClosesThePrompt) {
  LoginWorld w{{.signedIn = false}};
  ASSERT_TRUE(w.Answer());
  EXPECT_FALSE(w.PromptShown());
  EXPECT_TRUE(w.login->IsPlatformIni && w.login->IsFCMIni);
  w.h.Step(3);
  // The login button is reachable now that the prompt is gone.
  ASSERT_TRUE(w.login->LoginButton->interactable);
  EXPECT_TRUE(w.h.Press(w.login->LoginButton->Object()));
  EXPECT_TRUE(w.publisher.Called("Login"));
}

TEST(PermissionRequest, WithEveryPermissionGrantedRequestAsksNothingAndStillStarts) {
  LoginWorld w;
  ASSERT_TRUE(w.h.Press("RequestButton"));
  EXPECT_EQ(CountPrefix(w.device.calls, "HasPermission android.permission."), 19);
  // The prefix stops before the plural s, so it also catches the device's RequestPermissions.
  EXPECT_EQ(CountPrefix(w.device.calls, "RequestPermission"), 0);
  EXPECT_TRUE(w.PromptShown()) << "the prompt stays after a request";
  EXPECT_TRUE(w.cloud.credentials);
  // The default world is already signed in, so verification starts without a press on the login
  // button.
  ASSERT_TRUE(w.StepUntil([&] { return !w.publisher.antiAddictionStarts.empty(); }));
}

TEST(PermissionRequest, DeniedPermissionsAreAskedForInOrderAndDoNotHoldTheLoginUp) {
  LoginWorld w;
  DenyingDevice denying;
  w.h.rt.Svc().device = &denying;
  ASSERT_TRUE(w.h.Press("RequestButton"));
  // Has to hold before the front, index 6 and back reads below.
  ASSERT_EQ(denying.requested.size(), 19u);
  EXPECT_EQ(denying.requested.front(), "android.permission.INTERNET");
  EXPECT_EQ(denying.requested[6], "android.permission.GET_TASKS");
  EXPECT_EQ(denying.requested.back(), "android.permission.MOUNT_UNMOUNT_FILESYSTEMS");
  // The length compared is that of requested, 19 here, so strs must have at least as many entries.
  EXPECT_TRUE(
      std::equal(denying.requested.begin(), denying.requested.end(), w.prompt->strs.begin()));
  ASSERT_TRUE(w.StepUntil([&] { return !w.publisher.antiAddictionStarts.empty(); }))
      << "the login check goes on without the answers";
  // denying is declared after w and so destroyed first; the world gets its own device back before
  // that.
  w.h.rt.Svc().device = &w.device;
}

TEST(PermissionRequest, BothAnswersInTurnSetTheServicesUpOnce) {
  LoginWorld w;
  ASSERT_TRUE(w.h.Press("RequestButton"));
  // These frames let the first answer's login get under way, so the second answer meets services
  // that are already set up.
  w.h.Step(2);
  ASSERT_TRUE(w.Answer());
  w.h.Step(5);
  EXPECT_FALSE(w.PromptShown());
  EXPECT_EQ(w.cloud.Count("Initialize"), 1);
  EXPECT_EQ(w.publisher.Count("Initialize"), 1);
  EXPECT_EQ(w.publisher.Count("AntiAddictionInitialize"), 1);
  // A single answer already leads to two starts for a signed-in player, so the second answer must
  // not add a third.
  EXPECT_EQ(w.publisher.antiAddictionStarts.size(), 2u) << "one visit checks the login twice";
}

}  // namespace
