/*
 * Edits a few settings inside a TOML text line by line, so that the player's own layout survives.
 * Save queues a job on the worker; the job calls Write, which reads the file, lets Update change
 * the text and swaps the result in. Update parses the text before and after its edit, because the
 * line scanner between the two knows only simple headers and key lines. A failure at any step
 * comes back as a reason string, which Save turns into the promise's Error.
 */
#include "services/PreferencesFile.h"

#include <toml++/toml.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace services {

using namespace eng;  // the platform types these services implement

namespace {

// Carriage returns count as blanks because getline leaves one at the end of each line of a CRLF
// file.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// The table a header line opens ("[audio]" gives "audio"); empty when it is no header.
std::string HeaderOf(const std::string& line) {
  std::string t = Trim(line);
  // "[a]" is the shortest header, hence three characters; "[[" opens an array of tables and is not
  // taken for a plain table here.
  if (t.size() < 3 || t[0] != '[' || t[1] == '[') return "";
  size_t end = t.find(']');
  if (end == std::string::npos) return "";
  std::string rest = Trim(t.substr(end + 1));
  if (!rest.empty() && rest[0] != '#') return "";
  return Trim(t.substr(1, end - 1));
}

// The key a line sets ("sound = true  # x" gives "sound"), with spaces around dots removed.
std::string KeyOf(const std::string& line) {
  // A commented-out line still gives a key ("# sound = true" gives "#sound"), so Update checks for
  // the # itself.
  size_t eq = line.find('=');
  if (eq == std::string::npos) return "";
  std::string k;
  for (char c : line.substr(0, eq))
    if (c != ' ' && c != '\t') k += c;
  return k;
}

// A trailing comment after a plain value (true, 0.8), kept when the value is replaced.
std::string CommentOf(const std::string& line) {
  // Needs a line with an equals sign, which Update has made sure of through KeyOf.
  size_t eq = line.find('=');
  size_t hash = line.find('#', eq);
  // With a quote before the hash, the hash may belong to a string, so nothing is kept.
  if (hash == std::string::npos || line.find_first_of("\"'", eq) < hash) return "";
  // Cutting right after the value keeps the gap as well: "volume = 0.5  # low" gives "  # low".
  size_t valueEnd = line.find_last_not_of(" \t", hash - 1);
  return line.substr(valueEnd + 1);
}

// Parses the wanted value as a tiny document of its own, so both sides are compared as TOML values
// and not as text. Numbers are compared as doubles, so 1 and 1.0 are equal; a wanted value that is
// neither a boolean nor a number does not pass.
bool ReadsBack(const toml::table& root, const PreferencesFile::Key& k) {
  toml::node_view<const toml::node> got = root.at_path(k.table + "." + k.name);
  const toml::table want = toml::parse("v = " + k.value);
  toml::node_view<const toml::node> w = want["v"];
  if (w.is_boolean()) return got.is_boolean() && got.value<bool>() == w.value<bool>();
  return got.is_number() && w.is_number() && got.value<double>() == w.value<double>();
}

}  // namespace

std::vector<PreferencesFile::Key> PreferencesFile::KeysOf(const Settings& s) {
  char volume[16];
  // Two decimals hide the noise of the float, since 0.8f widened to double is about 0.800000012.
  // The trimming below stops at three characters because a TOML float needs a digit after its
  // point.
  std::snprintf(volume, sizeof volume, "%.2f", double(s.volume));
  std::string v = volume;
  while (v.size() > 3 && v.back() == '0') v.pop_back();  // "0.80" as "0.8", "1.00" as "1.0"
  return {{"audio", "sound", s.soundOn ? "true" : "false"},
          {"audio", "music", s.musicOn ? "true" : "false"},
          {"audio", "volume", v},
          {"device", "vibrate", s.vibrate ? "true" : "false"}};
}

// Each key gets its own pass over the lines, so a later key sees what earlier ones added. From an
// empty text, sound appends "[audio]" and its line, music and volume are then inserted below it,
// and vibrate adds a blank line and "[device]".
bool PreferencesFile::Update(const std::string& text, const std::vector<Key>& keys,
                             std::string& out, std::string& error) {
  try {
    (void)toml::parse(text);
  } catch (const toml::parse_error& e) {
    std::ostringstream m;
    m << "line " << e.source().begin.line << ": " << e.description();
    error = "does not parse (" + m.str() + "); left as it is";
    return false;
  }
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  for (const Key& k : keys) {
    std::string table;      // the table of the line being read ("" at the top)
    long lastInTable = -1;  // the last key line of k.table (or its header)
    bool done = false;
    for (size_t i = 0; i < lines.size() && !done; ++i) {
      std::string h = HeaderOf(lines[i]);
      if (!h.empty()) {
        table = h;
        if (table == k.table) lastInTable = long(i);
        continue;
      }
      std::string key = KeyOf(lines[i]);
      if (key.empty() || Trim(lines[i])[0] == '#') continue;
      if (table == k.table) lastInTable = long(i);
      // A key may stand under its table or, before the first header, be written dotted as
      // "audio.sound"; both spell the same setting.
      if ((table == k.table && key == k.name) || (table.empty() && key == k.table + "." + k.name)) {
        size_t indent = lines[i].find_first_not_of(" \t");
        // Writes back the key as it was found, so a dotted key stays dotted; its indent and
        // comment stay too.
        lines[i] = lines[i].substr(0, indent) + key + " = " + k.value + CommentOf(lines[i]);
        done = true;
      }
    }
    if (done) continue;
    if (lastInTable >= 0) {
      // Goes right after the table's last key, or its header when it has none, and so ahead of
      // blank lines and comments that lead to the next table.
      lines.insert(lines.begin() + lastInTable + 1, k.name + " = " + k.value);
    } else {
      if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
      lines.push_back("[" + k.table + "]");
      lines.push_back(k.name + " = " + k.value);
    }
  }
  out.clear();
  // A last line that had no newline gets one here.
  for (const auto& l : lines) out += l + "\n";
  // The edit must read back as written, or the file is not touched.
  try {
    toml::table root = toml::parse(out);
    for (const Key& k : keys)
      if (!ReadsBack(root, k)) {
        error = "the key " + k.table + "." + k.name + " could not be written in place";
        return false;
      }
  } catch (const toml::parse_error&) {
    error = "the edit would not parse; left as it is";
    return false;
  }
  return true;
}

// Queued jobs hold a plain `this`, so the worker must finish before the other members go.
PreferencesFile::~PreferencesFile() {
  worker_.reset();
}

Async<Status> PreferencesFile::Save(const Settings& s) {
  auto [promise, async] = MakeAsync<Status>();
  // The settings are copied into the job; changes the caller makes afterwards are not written by
  // this save.
  worker_->Post([this, s, promise = promise] {
    std::string error;
    if (Write(s, error))
      promise.Set(Done{});
    else
      promise.Set(Error{1, error});
  });
  return async;
}

void PreferencesFile::WaitIdle() {
  worker_->WaitIdle();
}

bool PreferencesFile::Write(const Settings& s, std::string& error) {
  namespace fs = std::filesystem;
  if (path_.empty()) {
    error = "no user settings file (no home folder)";
    return false;
  }
  std::string text;
  std::error_code ec;
  // A file that does not exist yet leaves the text empty, which Update accepts and fills.
  if (fs::exists(path_, ec)) {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
      error = path_ + ": cannot be read";
      return false;
    }
    std::ostringstream b;
    b << in.rdbuf();
    text = b.str();
  }
  std::string out;
  if (!Update(text, KeysOf(s), out, error)) {
    error = path_ + ": " + error;
    return false;
  }
  // The error code is not read here: if the folder is missing, opening the temporary file fails
  // and is reported below.
  fs::create_directories(fs::path(path_).parent_path(), ec);
  // Kept in the target's own folder because a rename replaces a file in one step only within a
  // filesystem; the process id keeps two running programs off each other's temporary file.
  const std::string tmp = path_ + ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    o << out;
    // Flushed before the check, so that a write error still sitting in the buffer shows in the
    // stream's state before the old file is replaced.
    o.flush();
    if (!o) {
      error = tmp + ": cannot be written";
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, path_, ec);
  if (ec) {
    error = path_ + ": cannot be replaced (" + ec.message() + ")";
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace services
