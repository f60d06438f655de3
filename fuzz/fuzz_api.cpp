// The HTTP API on an SQLite store, in process: the input is a short script of requests, each
// answered by Api::Handle as the transport would hand it over. Whatever is asked:
//   - nothing crashes and no answer is a 5xx;
//   - a refused request (4xx) and any GET change nothing in the store (a digest of every table
//     before and after);
//   - an answer that says it is JSON is JSON, and a refusal is {"error", "message"};
//   - a player's private keys are shown to that player only.
//
// Script: blocks separated by a line "===". A block is a request line "METHOD TARGET", header
// lines "Name: value" up to an empty line, then the body. Header lines "@1", "@2" and "@X"
// stand for the app headers with the session of player 1, 2 (same app) or X (another app);
// "@a" and "@x" for the app headers alone. These words are replaced wherever they appear:
//   $APP $TOK $APPX $TOKX   the two apps' client id and token
//   $S1 $S2 $SX             the players' session tokens
//   $U1 $U2 $UX             the players' user ids
//   $O1 $O2                 an object of player 1, of player 2 (class Profile)
//   $UNION1 $ACCT1          player 1's login (union id, account token)
// The store is put back to the state after the set-up before every input, and the clock stands
// still, so an input's answers do not depend on the ones before it. Rate limits are far above
// what an input can reach for the same reason (their own tests cover them); quotas are small so
// that an input meets them.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "Api.h"
#include "DayClock.h"
#include "JsonLog.h"
#include "Metrics.h"
#include "Secrets.h"
#include "ServerSettings.h"
#include "SqliteStore.h"
#include "sqlite/SqliteDb.h"

namespace {

using nlohmann::json;

constexpr size_t kMaxRequests = 8;
constexpr int64_t kNowMs = 1780000000000;  // a fixed moment in 2026

// The store's tables with an order that makes their text the same for the same rows.
struct Table {
  const char* name;
  const char* columns;
  const char* order;
};
const Table kTables[] = {
    {"users", "app, id, union_id, display_name, account_hash, keys, created", "app, id"},
    {"sessions", "token_hash, app, user, expires", "token_hash"},
    {"objects", "app, class, id, owner, version, keys, updated", "app, class, id"},
    {"requests", "app, user, request_id, answer, created", "app, user, request_id"},
    {"board", "app, statistic, day, user, value, posted, expires", "app, statistic, day, user"},
};

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

struct Player {
  std::string app, token, session, id;
  std::string secret;  // in a private user key and in the player's object
};

class Fixture {
 public:
  Fixture()
      : dir_(std::filesystem::temp_directory_path() /
             ("sb-fuzz-api-" + std::to_string(getpid()) + "-" +
              sbs::Secrets::RandomToken().substr(0, 8))),
        log_(logText_),
        clock_(sbs::TimeZone::Fixed(480 * 60), [] { return kNowMs; }) {
    std::filesystem::create_directories(dir_);
    app_ = "fuzzapp";
    appToken_ = sbs::Secrets::RandomToken();
    appX_ = "fuzzother";
    appXToken_ = sbs::Secrets::RandomToken();
    settings_.apps = {{app_, sbs::Secrets::Sha256Hex(appToken_), {"username"}},
                      {appX_, sbs::Secrets::Sha256Hex(appXToken_), {"username"}}};
    settings_.sessionSeconds = 100LL * 365 * 86400;
    settings_.scorePostsPerSecond = 1e9;
    settings_.scoreBurst = 1e9;
    settings_.loginsPerMinute = 1e12;
    settings_.newUsersPerMinute = 1e12;
    settings_.objectsPerPlayer = 3;
    settings_.objectBytes = 400;
    settings_.keysPerObject = 4;
    settings_.maxScore = 1e9;
    std::string path = (dir_ / "api.db").string();
    store_ = std::make_unique<sbs::SqliteStore>(path, 2);
    api_ = std::make_unique<sbs::Api>(settings_, *store_, *store_, clock_, log_, metrics_);
    SetUp();
    side_ = std::make_unique<sqlite::SqliteDb>(path, 5000, sqlite::SqliteDb::Mode::Existing);
    side_->Exec("PRAGMA synchronous=OFF");
    for (const Table& t : kTables)
      side_->Exec(std::string("CREATE TABLE fuzz_base_") + t.name + " AS SELECT * FROM " + t.name);
    baseline_ = Digest();
  }

  ~Fixture() {
    side_.reset();
    api_.reset();
    store_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void Run(const std::string& script) {
    Restore();
    size_t start = 0;
    for (size_t n = 0; n < kMaxRequests && start <= script.size(); ++n) {
      size_t end = script.find("\n===\n", start);
      One(script.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (end == std::string::npos) break;
      start = end + 5;
    }
  }

 private:
  // Two players of the app and one of another app, each with a saved object, a public and a
  // private user key, and a score on today's board.
  void SetUp() {
    p1_ = NewPlayer(app_, appToken_, "fuzz-union-1");
    p2_ = NewPlayer(app_, appToken_, "fuzz-union-2");
    pX_ = NewPlayer(appX_, appXToken_, "fuzz-union-x");
    o1_ = NewObject(p1_);
    o2_ = NewObject(p2_);
    NewObject(pX_);
  }

  Player NewPlayer(const std::string& app, const std::string& token, const std::string& unionId) {
    Player p{app, token, "", "", "private-" + sbs::Secrets::RandomToken().substr(0, 24)};
    json login{{"unionId", unionId}, {"displayName", "玩家"}, {"accountToken", "acct-" + unionId}};
    json r = SetUpCall(p, "POST", "/v1/sessions", login.dump(), false);
    p.session = r["session"];
    p.id = r["user"]["id"];
    json keys{{"keys",
               {{"username", {{"type", "string"}, {"value", "名字" + unionId}}},
                {"phone", {{"type", "string"}, {"value", p.secret}}}}}};
    SetUpCall(p, "PATCH", "/v1/users/me", keys.dump(), true);
    json score{{"value", 1234.5}, {"requestId", "setup-" + unionId}};
    SetUpCall(p, "POST", "/v1/leaderboards/HighestScore/users/me/scores", score.dump(), true);
    return p;
  }

  std::string NewObject(const Player& p) {
    json keys{{"Money", {{"type", "int32"}, {"value", 100}}},
              {"Level", {{"type", "int32list"}, {"value", {1, 2, 3}}}},
              {"Note", {{"type", "string"}, {"value", p.secret}}}};
    json r = SetUpCall(p, "POST", "/v1/objects/Profile", json{{"keys", keys}}.dump(), true);
    return r["id"];
  }

  json SetUpCall(const Player& p, const std::string& method, const std::string& target,
                 const std::string& body, bool signedIn) {
    sbs::HttpRequest req;
    req.method = method;
    req.SetTarget(target);
    req.headers = {{"X-Client-Id", p.app}, {"X-Client-Token", p.token}};
    if (signedIn) req.headers.emplace_back("Authorization", "Bearer " + p.session);
    req.body = body;
    req.remoteAddress = "192.0.2.1";
    sbs::HttpResponse res = api_->Handle(req);
    if (res.status / 100 != 2) {
      std::fprintf(stderr, "api fuzz: set-up %s %s answered %d %s\n%s\n", method.c_str(),
                   target.c_str(), res.status, res.body.c_str(), logText_.str().c_str());
      std::abort();
    }
    return json::parse(res.body);
  }

  std::string Substitute(std::string s) const {
    // Longer words first where one is the start of another.
    ReplaceAll(s, "$UNION1", "fuzz-union-1");
    ReplaceAll(s, "$ACCT1", "acct-fuzz-union-1");
    ReplaceAll(s, "$APPX", appX_);
    ReplaceAll(s, "$TOKX", appXToken_);
    ReplaceAll(s, "$APP", app_);
    ReplaceAll(s, "$TOK", appToken_);
    ReplaceAll(s, "$S1", p1_.session);
    ReplaceAll(s, "$S2", p2_.session);
    ReplaceAll(s, "$SX", pX_.session);
    ReplaceAll(s, "$U1", p1_.id);
    ReplaceAll(s, "$U2", p2_.id);
    ReplaceAll(s, "$UX", pX_.id);
    ReplaceAll(s, "$O1", o1_);
    ReplaceAll(s, "$O2", o2_);
    return s;
  }

  sbs::HttpRequest Parse(const std::string& block) const {
    sbs::HttpRequest req;
    req.remoteAddress = "192.0.2.7";
    size_t at = 0;
    auto line = [&]() {
      size_t nl = block.find('\n', at);
      std::string l = block.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
      at = nl == std::string::npos ? block.size() : nl + 1;
      if (!l.empty() && l.back() == '\r') l.pop_back();
      return l;
    };
    std::string first = line();
    size_t sp = first.find(' ');
    req.method = first.substr(0, sp);
    req.SetTarget(Substitute(sp == std::string::npos ? "" : first.substr(sp + 1)));
    while (at < block.size()) {
      std::string h = line();
      if (h.empty()) break;
      if (h[0] == '@' && h.size() == 2) {
        const bool other = h[1] == 'X' || h[1] == 'x';
        req.headers.emplace_back("X-Client-Id", other ? appX_ : app_);
        req.headers.emplace_back("X-Client-Token", other ? appXToken_ : appToken_);
        const Player* p = h[1] == '1' ? &p1_ : h[1] == '2' ? &p2_ : h[1] == 'X' ? &pX_ : nullptr;
        if (p) req.headers.emplace_back("Authorization", "Bearer " + p->session);
        continue;
      }
      size_t colon = h.find(':');
      std::string name = h.substr(0, colon), value;
      if (colon != std::string::npos) {
        value = h.substr(colon + 1);
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
      }
      req.headers.emplace_back(name, Substitute(value));
    }
    req.body = Substitute(block.substr(at));
    return req;
  }

  // The user the request's session belongs to ("" for none), looked up before it runs (a
  // log-out ends it).
  std::string Caller(const sbs::HttpRequest& req) {
    std::string auth = req.Header("Authorization");
    if (auth.rfind("Bearer ", 0) != 0) return "";
    auto s = store_->FindSession(sbs::Secrets::Sha256Hex(auth.substr(7)), kNowMs);
    return s ? s->user : "";
  }

  void One(const std::string& block) {
    sbs::HttpRequest req = Parse(block);
    std::string caller = Caller(req);
    std::string before = Digest();
    logText_.str("");
    sbs::HttpResponse res = api_->Handle(req);
    auto fail = [&](const std::string& what) {
      std::fprintf(stderr,
                   "api fuzz: %s\n--- request ---\n%s %s\n%s\n--- answer %d ---\n%s\n--- log "
                   "---\n%s\n",
                   what.c_str(), req.method.c_str(), req.target.c_str(),
                   req.body.substr(0, 2000).c_str(), res.status, res.body.substr(0, 2000).c_str(),
                   logText_.str().c_str());
      std::abort();
    };
    if (res.status < 200 || res.status >= 500) fail("a server error or an unknown status");
    json body;
    if (res.contentType == "application/json") {
      body = json::parse(res.body, nullptr, false);
      if (body.is_discarded()) fail("the answer says JSON but is not");
      if (res.status >= 400 &&
          !(body.is_object() && body.contains("error") && body["error"].is_string() &&
            body.contains("message") && body["message"].is_string()))
        fail("a refusal without {\"error\", \"message\"}");
    } else if (req.path != "/metrics" && !(res.status == 404 && res.body.empty())) {
      fail("an answer that is not JSON");
    }
    if (res.status >= 400 || req.method == "GET") {
      std::string after = Digest();
      if (after != before)
        fail(res.status >= 400 ? "a refused request changed the store" : "a GET changed the store");
    }
    for (const Player* p : {&p1_, &p2_, &pX_}) {
      if (res.body.find(p->secret) == std::string::npos) continue;
      // The fuzzer can learn a private text from the comparisons here and store it elsewhere
      // itself; the check holds while the text is only where the set-up put it.
      if (Count(before, p->secret) != Count(baseline_, p->secret)) continue;
      // A player's own reads show its private text, and so does its own login's answer.
      bool ownLogin = body.is_object() && body.contains("user") && body["user"].is_object() &&
                      body["user"].contains("id") && body["user"]["id"] == p->id;
      if (caller != p->id && !ownLogin) fail("a player's private key was shown to another");
    }
  }

  static size_t Count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
  }

  std::string Digest() {
    std::string out;
    for (const Table& t : kTables) {
      // Every column as its quoted SQL text, so a type change shows too.
      std::string cols = t.columns, quoted;
      size_t start = 0;
      while (start < cols.size()) {
        size_t comma = cols.find(',', start);
        std::string c =
            cols.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (c[0] == ' ') c.erase(0, 1);
        quoted += (quoted.empty() ? "" : "||'|'||") + ("quote(" + c + ")");
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
      auto& st = side_->Prepare("SELECT " + quoted + " FROM " + t.name + " ORDER BY " + t.order);
      out += t.name;
      out += '\n';
      while (st.Step()) {
        out += st.Text(0);
        out += '\n';
      }
      st.Reset();
    }
    return out;
  }

  // Back to the rows after the set-up (only when something changed, which is rare).
  void Restore() {
    if (Digest() == baseline_) return;
    side_->Exec("BEGIN IMMEDIATE");
    for (const Table& t : kTables)
      side_->Exec(std::string("DELETE FROM ") + t.name + "; INSERT INTO " + t.name +
                  " SELECT * FROM fuzz_base_" + t.name);
    side_->Exec("COMMIT");
  }

  std::filesystem::path dir_;
  std::ostringstream logText_;
  sbs::JsonLog log_;
  sbs::Metrics metrics_;
  sbs::DayClock clock_;
  sbs::ServerSettings settings_;
  std::string app_, appToken_, appX_, appXToken_;
  std::unique_ptr<sbs::SqliteStore> store_;
  std::unique_ptr<sbs::Api> api_;
  std::unique_ptr<sqlite::SqliteDb> side_;
  Player p1_, p2_, pX_;
  std::string o1_, o2_;
  std::string baseline_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Fixture fixture;
  fixture.Run(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
