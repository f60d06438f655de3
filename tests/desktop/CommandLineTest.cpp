/*
 * Checks how a list of arguments becomes an Options value. Parse gives a result that tests false
 * when an argument is refused, and the reason is then read from Error() on the same CommandLine.
 * An option added with Add before Parse is handled beside the built-in ones.
 */
#include "desktop/CommandLine.h"

#include <gtest/gtest.h>

namespace desk {
namespace {

TEST(CommandLine, ReadsEveryOption) {
  CommandLine cli;
  // Both spellings are mixed on purpose: "--seed=42" carries its value, while "--frames" takes the
  // next argument.
  auto o = cli.Parse({"--headless", "--frames", "120", "--screenshot", "out.png", "--seed=42",
                      "--settings", "s.toml", "--data-dir", "/tmp/d", "--mute", "--demo-pointer"});
  ASSERT_TRUE(o) << cli.Error();
  EXPECT_TRUE(o->headless);
  EXPECT_EQ(o->frames, 120);
  EXPECT_EQ(o->screenshot, "out.png");
  EXPECT_TRUE(o->seedGiven);
  EXPECT_EQ(o->seed, 42u);
  EXPECT_EQ(o->settings, "s.toml");
  EXPECT_EQ(o->dataDir, "/tmp/d");
  EXPECT_TRUE(o->mute);
  EXPECT_TRUE(o->demoPointer);
  EXPECT_FALSE(o->help);
}

TEST(CommandLine, RejectsBadInputWithAReason) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frames"},           // missing value
      {"--frames", "ten"},    // not a number
      {"--frames", "-3"},     // negative
      {"--frames", "12abc"},  // trailing garbage
      {"--seed", ""},         // empty
      {"--screenshot", ""},   // empty file name
      {"--headless=yes"},     // a flag with a value
      {"--fullscreen"},       // unknown
      {"frames"},             // not an option
  };
  for (const auto& args : bad) {
    // A new parser for each row, so an error left by an earlier row cannot satisfy the check
    // below.
    CommandLine cli;
    EXPECT_FALSE(cli.Parse(args)) << args[0];
    EXPECT_FALSE(cli.Error().empty()) << args[0];
  }
}

TEST(CommandLine, UsageListsPublicOptionsOnly) {
  CommandLine cli;
  std::string u = cli.Usage("soulblast");
  for (const char* name :
       {"--headless", "--frames", "--screenshot", "--seed", "--settings", "--data-dir", "--help"})
    EXPECT_NE(u.find(name), std::string::npos) << name;
  // Parse accepts this option, as the first test shows, but the help text must not mention it.
  EXPECT_EQ(u.find("--demo-pointer"), std::string::npos);
}

TEST(CommandLine, ANewOptionIsOneRow) {
  CommandLine cli;
  std::string bot;
  // The handler stores the value and returns whether it is non-empty, so "run" gives true. It
  // holds bot by reference, so bot must outlive the Parse call.
  cli.Add({"--autoplay", "MODE", "let the bot play",
           [&bot](Options&, const std::string& v) { return !(bot = v).empty(); }});
  ASSERT_TRUE(cli.Parse({"--autoplay", "run", "--headless"}));
  EXPECT_EQ(bot, "run");
}

TEST(CommandLine, ShortHelpVersionAndRepeatedOptions) {
  CommandLine cli;
  auto o = cli.Parse({"-h", "--version", "--frames=5", "--frames", "7", "--click", "Agree",
                      "--click=Canvas/Start"});
  ASSERT_TRUE(o) << cli.Error();
  EXPECT_TRUE(o->help);
  EXPECT_TRUE(o->version);
  EXPECT_EQ(o->frames, 7) << "the last value wins";
  // Unlike --frames, where 7 replaces 5, repeated clicks add up in the order given.
  EXPECT_EQ(o->clicks, (std::vector<std::string>{"Agree", "Canvas/Start"}));
  EXPECT_NE(cli.Usage("soulblast").find("-h, --help"), std::string::npos);
}

}  // namespace
}  // namespace desk
