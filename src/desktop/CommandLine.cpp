/*
 * Turns the words of the command line into an Options struct and writes the help text, both from
 * one table of rows. The constructor fills the table and Add appends further rows. Parse registers
 * the rows in force with CLI11, whose callbacks run a row's apply on a local Options; that struct
 * is returned only when the words and their values were all accepted. Otherwise the result is
 * empty and error_ holds the message until the next Parse clears it. Usage prints the same table.
 */
#include "desktop/CommandLine.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "autoplay/BotConfig.h"

namespace desk {
namespace {

// Accepts a string only if the whole of it is one number that fits T: "12" gives 12, while "12x"
// stops at the x and is refused, as are a leading space, a plus sign and an overflow. A minus sign
// fails for the unsigned seed but passes for signed fields, so their rows check the range as well.
template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Wrapped around an assignment in the rows below, so the value is stored first and judged second.
// A stored empty string does no harm, because the failed row makes Parse return no options.
bool NotEmpty(const std::string& s) {
  return !s.empty();
}

}  // namespace

CommandLine::CommandLine() {
  Add({"--headless", "", "run without a window, with a fixed step of 1/60 s, as fast as possible",
       [](Options& o, const std::string&) { return o.headless = true; }});
  // Zero passes, but a typed negative count does not: -1 is the default that stands for no limit.
  Add({"--frames", "N", "quit after N frames",
       [](Options& o, const std::string& v) { return ParseNumber(v, o.frames) && o.frames >= 0; }});
  Add({"--screenshot", "FILE",
       "save the last frame as a PNG (headless: drawn offscreen at the logical size)",
       [](Options& o, const std::string& v) { return NotEmpty(o.screenshot = v); }});
  // seedGiven tells a typed seed of 0 from no seed at all.
  Add({"--seed", "N", "seed of the random draws (default: from the clock)",
       [](Options& o, const std::string& v) { return o.seedGiven = ParseNumber(v, o.seed); }});
  Add({"--settings", "FILE", "settings file (TOML) over the built-in defaults",
       [](Options& o, const std::string& v) { return NotEmpty(o.settings = v); }});
  Add({"--data-dir", "DIR", "folder of the local cloud store, account and analytics",
       [](Options& o, const std::string& v) { return NotEmpty(o.dataDir = v); }});
  Add({"--assets", "DIR", "folder of the pictures and sounds (default: the installed ones)",
       [](Options& o, const std::string& v) { return NotEmpty(o.assetsDir = v); }});
  Add({"--mute", "", "no sound", [](Options& o, const std::string&) { return o.mute = true; }});
  Add({"-h,--help", "", "show this help",
       [](Options& o, const std::string&) { return o.help = true; }});
  Add({"--version", "", "show the version",
       [](Options& o, const std::string&) { return o.version = true; }});
  Add({"--autoplay", "",
       "the bot plays the game through its UI (with --headless: as fast as it can)",
       [](Options& o, const std::string&) { return o.autoplay = true; }});
  Add({"--runs", "N", "autoplay: how many runs to play (default 1)",
       [](Options& o, const std::string& v) { return ParseNumber(v, o.runs) && o.runs > 0; }});
  Add({"--report", "FILE", "autoplay: one JSON line per run into FILE (default: standard output)",
       [](Options& o, const std::string& v) { return NotEmpty(o.report = v); }});
  // The probe only tests the text and is then dropped; the options keep the string itself.
  Add({"--difficulty", "S,M,B", "autoplay: spawn rate, growth rate, initial strength to dial in",
       [](Options& o, const std::string& v) {
         autoplay::BotConfig probe;
         return probe.ParseDifficulty(o.difficulty = v);
       }});
  Add({"--super", "", "autoplay: switch super mode on when it is offered",
       [](Options& o, const std::string&) { return o.superMode = true; }});
  Add({"--no-talents", "", "autoplay: buy no talents between runs",
       [](Options& o, const std::string&) { return o.noTalents = true; }});
  Add({"--tour", "DIR",
       "play through every screen and save a picture of each into DIR, with DIR/index.html",
       [](Options& o, const std::string& v) { return NotEmpty(o.tourDir = v); }});
  // Hidden: development and test aids.
  Add({"--demo", "", "", [](Options& o, const std::string&) { return o.demo = true; }});
  Add({"--demo-pointer", "", "",
       [](Options& o, const std::string&) { return o.demoPointer = true; }});
  Add({"--click", "PATH", "", [](Options& o, const std::string& v) {
         o.clicks.push_back(v);
         return o.demoPointer = !v.empty();
       }});
  // The assignment comes last in the condition, so the pointer is switched on only after the
  // number has passed.
  Add({"--sweep-frames", "N", "", [](Options& o, const std::string& v) {
         return ParseNumber(v, o.sweepFrames) && o.sweepFrames >= 0 && (o.demoPointer = true);
       }});
  // Splits at the first colon: "30:out" gives shotEvery 30 and shotDir "out", and "30:a:b" gives
  // the folder "a:b". No colon, a count below 1 or an empty folder is refused.
  Add({"--screenshot-every", "N:DIR", "", [](Options& o, const std::string& v) {
         auto colon = v.find(':');
         if (colon == std::string::npos) return false;
         o.shotDir = v.substr(colon + 1);
         return ParseNumber(v.substr(0, colon), o.shotEvery) && o.shotEvery > 0 &&
                !o.shotDir.empty();
       }});
  Add({"--scene", "NAME", "",
       [](Options& o, const std::string& v) { return NotEmpty(o.scene = v); }});
}

std::optional<Options> CommandLine::Parse(const std::vector<std::string>& args) {
  Options o;
  error_.clear();
  CLI::App app;
  app.set_help_flag();  // --help is a row of ours
  // On Windows CLI11 would by default take a word such as /mute for an option.
  app.allow_windows_style_options(false);
  // Every option may be given more than once; each value is applied in turn (the last wins,
  // --click collects them all).
  std::string bad;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const OptionRow& row = rows_[i];
    // A later row of the same name replaces this one.
    bool replaced = false;
    // The older row must be left out because CLI11 throws when a name is added twice, and these
    // calls stand outside the try below.
    for (size_t k = i + 1; k < rows_.size(); ++k) replaced = replaced || rows_[k].name == row.name;
    if (replaced) continue;
    // The references stay good because CLI11 calls this only during app.parse, while o, bad and
    // the table are all alive and unchanged in size. After the first bad value nothing more is
    // applied, so its message is the one reported.
    auto apply = [&o, &row, &bad](const std::string& v) {
      if (bad.empty() && !row.apply(o, v)) bad = "bad value for " + row.name + ": '" + v + "'";
    };
    if (row.arg.empty()) {
      app.add_flag_callback(row.name, [apply] { apply(""); })
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    } else {
      app.add_option_function<std::vector<std::string>>(
             row.name,
             [apply](const std::vector<std::string>& values) {
               for (const std::string& v : values) apply(v);
             })
          ->type_name(row.arg)
          ->expected(1)
          ->allow_extra_args(false)
          ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
  }
  // A flag takes no value (CLI11 would read "--mute=yes" as a setting of the flag).
  for (const std::string& word : args) {
    const size_t eq = word.find('=');
    if (word.rfind("--", 0) != 0 || eq == std::string::npos) continue;
    // ends_with lets "--help" match the row named "-h,--help", which a plain comparison would
    // miss.
    for (const OptionRow& row : rows_)
      if (row.arg.empty() && row.name.ends_with(word.substr(0, eq))) {
        error_ = word.substr(0, eq) + " takes no value";
        return std::nullopt;
      }
  }
  // CLI11 wants the words in reverse order, the way it pops them.
  std::vector<std::string> words(args.rbegin(), args.rend());
  try {
    // The callbacks run inside this call, so o and bad are complete when it returns. Faults in the
    // words themselves, such as an unknown option, arrive as exceptions; refused values wait in
    // bad.
    app.parse(words);
  } catch (const CLI::ParseError& e) {
    error_ = e.what();
    return std::nullopt;
  }
  if (!bad.empty()) {
    error_ = bad;
    return std::nullopt;
  }
  return o;
}

std::string CommandLine::Usage(const std::string& program) const {
  std::string u = "usage: " + program + " [options]\n\n灵魂爆破: a portrait casual shooter.\n\n";
  for (const auto& s : rows_) {
    if (s.help.empty()) continue;
    std::string name = s.name;
    if (auto comma = name.find(','); comma != std::string::npos) name.replace(comma, 1, ", ");
    std::string left = "  " + name + (s.arg.empty() ? "" : " " + s.arg);
    // Pads short names so the help texts line up: "  --frames N" has 12 characters and gets 10
    // spaces. A longer name keeps its full length and pushes its help to the right.
    if (left.size() < 22) left.resize(22, ' ');
    u += left + " " + s.help + "\n";
  }
  return u;
}

}  // namespace desk
