// A broken settings file is named (file, line, key) and none of it is taken: the login scene
// on the settings it leaves behind runs on the defaults (the program itself refuses to start).
#include <gtest/gtest.h>

#include <fstream>

#include "frontend/login_world.h"
#include "services/SettingsFile.h"
#include "support/Await.h"
#include "support/TempDir.h"

namespace {

TEST(LoginSettings, ABrokenFileIsNamedAndTheLoginStartsOnTheDefaults) {
  struct Case {
    std::string text;
    std::vector<std::string> named;  // fragments of one error line
  };
  const std::vector<Case> cases = {
      {"[login]\ntest_mode = true\n[credentials.test\nclient_id = \"x\"\n",
       {"settings.toml:3", "does not parse"}},
      {"[login]\n\ntest_mode = \"yes\"\n", {"settings.toml:3", "\"login.test_mode\""}},
      {"[credentials.release]\nserver_url = 443\n",
       {"settings.toml:2", "\"credentials.release.server_url\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    const std::string path = (dir.path / "settings.toml").string();
    std::ofstream(path) << c.text;
    services::ProgramSettings settings;
    std::vector<std::string> errors, warnings;
    services::SettingsFile::Apply(path, settings, errors, warnings, true);

    bool named = false;
    for (const std::string& e : errors) {
      bool all = e.find(path) != std::string::npos;
      for (const std::string& f : c.named) all = all && e.find(f) != std::string::npos;
      named = named || all;
    }
    EXPECT_TRUE(named) << (errors.empty() ? "no error" : errors.front());

    // Nothing of the file reached the settings: the default release set is the one used.
    LoginWorld w{{}, settings};
    ASSERT_TRUE(w.Answer());
    w.h.Step(3);
    const eng::CloudCredentials defaults = services::ProgramSettings{}.releaseCredentials;
    ASSERT_TRUE(w.cloud.credentials);
    EXPECT_EQ(w.cloud.credentials->clientId, defaults.clientId);
    EXPECT_EQ(w.cloud.credentials->serverUrl, defaults.serverUrl);
    EXPECT_EQ(w.LabelText(), "已登录,正在跳转......");
  }
}

}  // namespace
