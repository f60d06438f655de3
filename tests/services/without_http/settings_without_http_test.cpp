// The settings reader as a program built without the HTTP cloud client has it: a backend that
// is not built is a settings error naming the key, not a quiet game on the local store.
#include <gtest/gtest.h>

#include "services/SettingsFile.h"

namespace {

TEST(SettingsWithoutHttp, TheHttpBackendIsRefusedWithTheReason) {
  services::ProgramSettings s;
  std::vector<std::string> errors, warnings;
  services::SettingsFile::ApplyText("[cloud]\nbackend = \"http\"\n", "http.toml", s, errors,
                                    warnings);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("http.toml:2: key \"cloud.backend\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("built without the http cloud client"), std::string::npos) << errors[0];
  EXPECT_EQ(s.cloudBackend, "local");

  errors.clear();
  services::SettingsFile::ApplyText("[cloud]\nbackend = \"local\"\n", "local.toml", s, errors,
                                    warnings);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
