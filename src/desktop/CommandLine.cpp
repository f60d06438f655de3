#include "desktop/CommandLine.h"

#include <charconv>

#include "autoplay/BotConfig.h"

namespace desk {
namespace {

template <class T>
bool ParseNumber(const std::string& s, T& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

bool NotEmpty(const std::string& s) {
  return !s.empty();
}

}  // namespace

CommandLine::CommandLine() {
  Add({"--headless", "", "run without a window, with a fixed step of 1/60 s, as fast as possible",
       [](Options& o, const std::string&) { return o.headless = true; }});
  Add({"--frames", "N", "quit after N frames",
       [](Options& o, const std::string& v) { return ParseNumber(v, o.frames) && o.frames >= 0; }});
  Add({"--screenshot", "FILE",
       "save the last frame as a PNG (headless: drawn offscreen at the logical size)",
       [](Options& o, const std::string& v) { return NotEmpty(o.screenshot = v); }});
  Add({"--seed", "N", "seed of the random draws (default: from the clock)",
       [](Options& o, const std::string& v) { return o.seedGiven = ParseNumber(v, o.seed); }});
  Add({"--settings", "FILE", "settings file (TOML) over the built-in defaults",
       [](Options& o, const std::string& v) { return NotEmpty(o.settings = v); }});
  Add({"--data-dir", "DIR", "folder of the local cloud store and logs",
       [](Options& o, const std::string& v) { return NotEmpty(o.dataDir = v); }});
  Add({"--assets", "DIR", "folder of the pictures and sounds",
       [](Options& o, const std::string& v) { return NotEmpty(o.assetsDir = v); }});
  Add({"--mute", "", "no sound", [](Options& o, const std::string&) { return o.mute = true; }});
  Add({"--help", "", "show this help",
       [](Options& o, const std::string&) { return o.help = true; }});
  Add({"--autoplay", "",
       "the bot plays the game through its UI (with --headless: as fast as it can)",
       [](Options& o, const std::string&) { return o.autoplay = true; }});
  Add({"--runs", "N", "autoplay: how many runs to play (default 1)",
       [](Options& o, const std::string& v) { return ParseNumber(v, o.runs) && o.runs > 0; }});
  Add({"--report", "FILE", "autoplay: one JSON line per run into FILE (default: standard output)",
       [](Options& o, const std::string& v) { return NotEmpty(o.report = v); }});
  Add({"--difficulty", "S,M,B", "autoplay: spawn rate, growth rate, initial strength to dial in",
       [](Options& o, const std::string& v) {
         autoplay::BotConfig probe;
         return probe.ParseDifficulty(o.difficulty = v);
       }});
  Add({"--super", "", "autoplay: switch super mode on when it is offered",
       [](Options& o, const std::string&) { return o.superMode = true; }});
  Add({"--no-talents", "", "autoplay: buy no talents between runs",
       [](Options& o, const std::string&) { return o.noTalents = true; }});
  // Hidden: development and test aids.
  Add({"--demo", "", "", [](Options& o, const std::string&) { return o.demo = true; }});
  Add({"--demo-pointer", "", "",
       [](Options& o, const std::string&) { return o.demoPointer = true; }});
  Add({"--click", "NAME", "", [](Options& o, const std::string& v) {
         o.clicks.push_back(v);
         return o.demoPointer = !v.empty();
       }});
  Add({"--sweep-frames", "N", "", [](Options& o, const std::string& v) {
         return ParseNumber(v, o.sweepFrames) && o.sweepFrames >= 0 && (o.demoPointer = true);
       }});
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
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inlineValue = false;
    if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    const OptionRow* row = nullptr;
    for (const auto& s : rows_)
      if (s.name == name) row = &s;
    if (!row) {
      error_ = "unknown option: " + args[i];
      return std::nullopt;
    }
    if (row->arg.empty()) {
      if (inlineValue) {
        error_ = name + " takes no value";
        return std::nullopt;
      }
    } else if (!inlineValue) {
      if (i + 1 >= args.size()) {
        error_ = name + " needs " + row->arg;
        return std::nullopt;
      }
      value = args[++i];
    }
    if (!row->apply(o, value)) {
      error_ = "bad value for " + name + ": '" + value + "'";
      return std::nullopt;
    }
  }
  return o;
}

std::string CommandLine::Usage(const std::string& program) const {
  std::string u = "usage: " + program + " [options]\n\n灵魂爆破: a portrait casual shooter.\n\n";
  for (const auto& s : rows_) {
    if (s.help.empty()) continue;
    std::string left = "  " + s.name + (s.arg.empty() ? "" : " " + s.arg);
    if (left.size() < 22) left.resize(22, ' ');
    u += left + " " + s.help + "\n";
  }
  return u;
}

}  // namespace desk
