// The local publishing platform: sign-in and real-name panels on the overlay, accounts that
// survive a restart, notice board, analytics lines.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "services/LocalPublisher.h"
#include "support/Await.h"
#include "support/Harness.h"
#include "support/TempDir.h"

using services::LocalPublisher;

namespace {

// Restart replaces the publisher while the folder stays, so whatever the next instance knows about
// accounts was read from disk. codes gathers the anti-addiction answers in order and carries on
// across restarts until a test clears it.
struct PublisherTest : ::testing::Test {
  TempDir dir;
  Harness h;
  services::ProgramSettings settings;
  std::unique_ptr<LocalPublisher> pub;
  std::vector<int> codes;

  PublisherTest() {
    settings.localAccount.displayName = "小明";
    Restart();
  }
  void Restart() {
    // The old instance must be gone before the new one is built; a plain assignment from
    // make_unique would construct the second while the first still had the folder in use.
    pub.reset();
    pub = std::make_unique<LocalPublisher>(h.rt, settings.localAccount, dir.str());
    // The callback belongs to one instance, so each restart has to register it again.
    pub->AntiAddictionInitialize({"client"}, [this](int c) { codes.push_back(c); }, {});
  }
  // Opens the sign-in panel, presses one of its buttons, and returns the answer.
  eng::Result<eng::PlatformAccount> LoginPressing(const std::string& button) {
    auto a = pub->Login();
    // The panel appears with a frame step, not inside Login. It shows the display name from the
    // settings, so this helper fits only tests that keep 小明.
    h.Step();
    EXPECT_TRUE(h.HasText("小明"));
    EXPECT_TRUE(h.Press(button)) << button;
    h.Step();
    EXPECT_TRUE(a.Ready());
    EXPECT_FALSE(pub->PanelOpen());
    return Answer(a);
  }
};

}  // namespace

TEST_F(PublisherTest, CancellingTheSignInPanelIsAPlatformError) {
  EXPECT_FALSE(pub->CurrentAccount());
  auto r = LoginPressing("LoginCancel");
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(eng::IsPlatformError(r.error()));
  EXPECT_EQ(r.error().code, eng::kPlatformErrorCancelled);
  EXPECT_FALSE(pub->CurrentAccount());
  // FetchProfile answers inside the call, so its value can be taken without a step; with nobody
  // signed in that answer is a platform error.
  auto profile = Answer(pub->FetchProfile());
  ASSERT_FALSE(profile.ok());
  EXPECT_TRUE(eng::IsPlatformError(profile.error()));
}

TEST_F(PublisherTest, TheAccountAndItsUnionIdSurviveARestartAndALogOut) {
  auto r = LoginPressing("LoginConfirm");
  ASSERT_TRUE(r.ok());
  auto profile = Answer(pub->FetchProfile());
  ASSERT_TRUE(profile.ok());
  EXPECT_EQ(profile.value().displayName, "小明");
  const std::string unionId = profile.value().unionId;
  EXPECT_EQ(unionId.size(), 32u);

  // The account is written in the background; waiting puts it on disk before the next instance
  // reads the folder.
  pub->WaitIdle();
  Restart();
  ASSERT_TRUE(pub->CurrentAccount());
  EXPECT_EQ(pub->CurrentAccount()->accountId, r.value().accountId);
  EXPECT_EQ(Answer(pub->FetchProfile()).value().unionId, unionId);

  // Logging out ends the sign-in but keeps the account entry, which is why the later sign-in under
  // the same name finds the old union id instead of making a new one.
  pub->LogOutAccount();
  pub->WaitIdle();
  Restart();
  EXPECT_FALSE(pub->CurrentAccount());
  ASSERT_TRUE(LoginPressing("LoginConfirm").ok());  // the same name signs in the same account
  EXPECT_EQ(Answer(pub->FetchProfile()).value().unionId, unionId);
}

TEST_F(PublisherTest, RealNameVerificationAnswers9002OnDeclineThen500OnConfirmAndRemembersIt) {
  ASSERT_TRUE(LoginPressing("LoginConfirm").ok());
  const std::string unionId = Answer(pub->FetchProfile()).value().unionId;

  pub->AntiAddictionStart(unionId, true);
  h.Step();
  EXPECT_TRUE(h.HasText("实名认证"));
  EXPECT_TRUE(codes.empty());
  ASSERT_TRUE(h.Press("VerifyDecline"));
  h.Step();
  // A decline is reported but not remembered: the next start opens the panel again. codes is not
  // cleared in between, so the check after the confirm expects both answers, the decline first.
  EXPECT_EQ(codes, std::vector<int>{eng::kAntiAddictionDeclined});

  pub->AntiAddictionStart(unionId, true);
  h.Step();
  ASSERT_TRUE(h.Press("VerifyConfirm"));
  h.Step();
  EXPECT_EQ(codes, (std::vector<int>{eng::kAntiAddictionDeclined, eng::kAntiAddictionPassed}));
  EXPECT_FALSE(pub->PanelOpen());

  pub->WaitIdle();
  Restart();
  // Cleared so that the single code expected below can only come from the new instance, which
  // knows of the verification from the file.
  codes.clear();
  pub->AntiAddictionStart(unionId, true);  // verified once: no panel this time
  EXPECT_TRUE(codes.empty());              // never inside the call
  h.Step();
  EXPECT_FALSE(pub->PanelOpen());
  EXPECT_EQ(codes, std::vector<int>{eng::kAntiAddictionPassed});
}

TEST_F(PublisherTest, NoticeBoardShowsTheSettingsTextAndReportsThroughTheCallback) {
  settings.localAccount.noticeText = "今日维护公告";
  // The tests change the settings first and then restart, so that the new publisher is built from
  // the changed text.
  Restart();
  std::vector<std::pair<bool, std::string>> answers;
  pub->OpenNotice([&](bool ok, const std::string& e) { answers.emplace_back(ok, e); });
  EXPECT_TRUE(answers.empty());
  h.Step();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].first);
  EXPECT_TRUE(h.HasText("今日维护公告"));
  ASSERT_TRUE(h.Press("NoticeBoardClose"));
  EXPECT_FALSE(h.HasText("今日维护公告"));

  // With an empty text there is no notice to show: the callback still comes, once, with false and
  // a reason. It lands at index 1 because answers keeps the first result.
  settings.localAccount.noticeText.clear();
  Restart();
  pub->OpenNotice([&](bool ok, const std::string& e) { answers.emplace_back(ok, e); });
  h.Step();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_FALSE(answers[1].first);
  EXPECT_FALSE(answers[1].second.empty());
}

TEST_F(PublisherTest, EachEventIsOneJsonLineWithItsPropertiesTextUnchanged) {
  const std::string props = "{\"#Score\":\"101\", \"#Time\":\"0.50\", \"#Revive\":\"0\"}";
  pub->SetAnalyticsUser("union-1", "小明");
  pub->TrackEvent("#PlayGame", props);
  pub->TrackEvent("#WatchAd", "{\"#AdType\":\"Banner\", \"#AdPos\":\"Auto\"}");
  pub->WaitIdle();

  std::ifstream in(dir.path / "analytics.jsonl");
  std::vector<nlohmann::json> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "#PlayGame");
  // The properties are stored as a JSON string, not as a nested object. Comparing with props
  // therefore checks the exact text, including the spaces after the commas, which parsing and
  // dumping again would not keep.
  EXPECT_EQ(lines[0]["properties"], props);
  EXPECT_EQ(lines[0]["user"], "union-1");
  EXPECT_EQ(lines[0]["time"].get<std::string>().size(), 19u);
  EXPECT_EQ(lines[1]["name"], "#WatchAd");
}

TEST_F(PublisherTest, TokensNeverReachTheLogOrTheScreen) {
  eng::PlatformSettings ps;
  ps.clientId = "ClientIdForTheTest";
  ps.clientToken = "SecretClientToken0000000000000000000000x";
  ps.region = "CN";
  pub->Initialize(ps);
  auto r = LoginPressing("LoginConfirm");
  ASSERT_TRUE(r.ok());
  // An empty token would be found at position 0 of any line, so the searches below mean something
  // only for a token that is not empty.
  ASSERT_FALSE(r.value().token.empty());
  for (auto& line : h.rt.Logger().Lines()) {
    EXPECT_EQ(line.find(ps.clientToken), std::string::npos) << line;
    EXPECT_EQ(line.find(r.value().token), std::string::npos) << line;
  }
  for (auto& t : h.Texts()) EXPECT_EQ(t.find(r.value().token), std::string::npos);
}

// ---------------------------------------------------------------- a damaged accounts file

namespace {

using nlohmann::json;

// Binary mode keeps the bytes as they are, which the comparisons with the damaged text need. A
// file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
void WriteText(const std::filesystem::path& p, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is in the file before a
  // following Restart reads it.
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}
// The files of the folder whose names start with "accounts.json." and end in ".bad".
std::vector<std::filesystem::path> Aside(const std::filesystem::path& dir) {
  // Directory order is unspecified, so callers check that there is exactly one match before they
  // use the first. A leftover "accounts.json.tmp" does not count.
  std::vector<std::filesystem::path> out;
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.starts_with("accounts.json.") && n.ends_with(".bad")) out.push_back(e.path());
  }
  return out;
}

// Signed in once as 小明 and verified: the file as the game leaves it.
struct DamagedFile : PublisherTest {
  std::string id, unionId, token;
  std::filesystem::path file = dir.path / "accounts.json";

  // Ends with no publisher alive, so nothing can write over the damage a test puts into the file.
  // A test must call Restart before it uses pub; id, token and unionId keep the values from before
  // the damage for comparison.
  DamagedFile() {
    auto r = LoginPressing("LoginConfirm");
    EXPECT_TRUE(r.ok());
    id = r.value().accountId;
    token = r.value().token;
    unionId = Answer(pub->FetchProfile()).value().unionId;
    pub->AntiAddictionStart(unionId, true);
    h.Step();
    EXPECT_TRUE(h.Press("VerifyConfirm"));
    h.Step();
    pub->WaitIdle();
    pub.reset();
  }
  // Parses what is on disk at the moment of the call and throws if that is not JSON, so take it
  // before writing the damage.
  json Good() { return json::parse(ReadText(file)); }
  void InitializePlatform() {
    eng::PlatformSettings ps;
    ps.clientId = "ClientIdForTheTest";
    pub->Initialize(ps);
    h.Step();
  }
};

enum class Outcome {
  SignedIn,       // the same account, signed in, no question asked
  SignsInAgain,   // the same account, found again by the sign-in panel
  PlayerChooses,  // nobody signed in, the damage panel up, the file untouched
};

struct Damage {
  const char* name;
  // Receives its own copy of the parsed file to edit and returns the complete text that replaces
  // it.
  std::function<std::string(json good, const DamagedFile&)> text;
  Outcome outcome;
  bool newToken = false;   // the account keeps its union id but gets a new token
  bool keptAside = false;  // rewritten without the damage, the file as it was copied aside
};

std::string RandomBytes() {
  // A fixed seed, and a generator whose sequence the C++ standard defines, give the same 256 bytes
  // in each run, so a failure can be repeated.
  std::mt19937 gen(7);
  std::string s(256, '\0');
  for (char& c : s) c = static_cast<char>(gen() & 0xff);
  return s;
}

// Text that does not parse, has no account list or lacks the only account's union id is left for
// the player. Smaller damage is repaired around the account, and the old file is kept aside when
// something in it was replaced or dropped.
const Damage kDamages[] = {
    {"TruncatedJson",
     [](json g, const DamagedFile&) {
       std::string t = g.dump(2);
       // Half of the text lacks the closing brace of the outer object, so it cannot parse.
       return t.substr(0, t.size() / 2);
     },
     Outcome::PlayerChooses},
    {"RandomBytes", [](json, const DamagedFile&) { return RandomBytes(); }, Outcome::PlayerChooses},
    {"EmptyFile", [](json, const DamagedFile&) { return std::string(); }, Outcome::PlayerChooses},
    {"NoListOfAccounts", [](json, const DamagedFile&) { return std::string("[1, 2, 3]"); },
     Outcome::PlayerChooses},
    {"MissingUnionId",
     [](json g, const DamagedFile&) {
       // Unlike a token, a lost union id is not replaced with a new one, even though the rest of
       // the entry is readable.
       g["accounts"][0].erase("unionId");
       return g.dump(2);
     },
     Outcome::PlayerChooses},
    {"TokenAsANumber",
     [](json g, const DamagedFile&) {
       // A number is not converted to text: the account gets a fresh token, just as when the field
       // is missing.
       g["accounts"][0]["token"] = 1234567890123;
       return g.dump(2);
     },
     Outcome::SignedIn, true, true},
    {"MissingToken",
     [](json g, const DamagedFile&) {
       g["accounts"][0].erase("token");
       return g.dump(2);
     },
     Outcome::SignedIn, true, true},
    {"VerifiedAsText",
     [](json g, const DamagedFile&) {
       // Only the verified flag has the wrong type, so the token must survive the repair
       // unchanged.
       g["accounts"][0]["verified"] = "yes";
       return g.dump(2);
     },
     Outcome::SignedIn, false, true},
    {"ExtraFields",
     [](json g, const DamagedFile&) {
       // Unknown fields are not damage, so no copy is set aside.
       g["accounts"][0]["avatar"] = {{"url", "x"}};
       g["version"] = 9;
       return g.dump(2);
     },
     Outcome::SignedIn},
    {"UnreadableNeighbourEntry",
     [](json g, const DamagedFile&) {
       // The second entry has a number as its id and no union id. It must not cost the first
       // account its sign-in; the copy set aside still holds the entry.
       g["accounts"].push_back({{"id", 3}, {"displayName", "小红"}});
       return g.dump(2);
     },
     Outcome::SignedIn, false, true},
    {"CurrentAsANumber",
     [](json g, const DamagedFile&) {
       // The account list is intact but does not say who is signed in, so the player signs in by
       // name and gets the same account and token back.
       g["current"] = 5;
       return g.dump(2);
     },
     Outcome::SignsInAgain},
};

// GoogleTest finds this through the namespace of Damage and prints the name when a case fails,
// instead of the raw bytes of the struct.
void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.name;
}

// DamagedFile already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class AccountsDamage : public DamagedFile, public ::testing::WithParamInterface<Damage> {};

}  // namespace

TEST_P(AccountsDamage, IsReadAsFarAsItCanBeOrLeftAsItIsForThePlayerToChoose) {
  const Damage& d = GetParam();
  const std::string damaged = d.text(Good(), *this);
  WriteText(file, damaged);
  Restart();
  InitializePlatform();
  // A repair is written in the background; the file checks below need it finished.
  pub->WaitIdle();

  switch (d.outcome) {
    case Outcome::PlayerChooses: {
      EXPECT_FALSE(pub->CurrentAccount());
      EXPECT_TRUE(h.HasText("账号文件损坏"));
      EXPECT_TRUE(h.rt.Logger().Contains("cannot be read"));
      // Nothing the platform does before the choice writes the file: a sign-in asked for shows
      // the same panel, a log-out changes nothing on disk.
      auto login = pub->Login();
      h.Step();
      // The request stays pending while the damage panel is up, and the sign-in panel does not
      // replace it.
      EXPECT_FALSE(login.Ready());
      EXPECT_FALSE(h.HasText("平台账号登录"));
      pub->LogOutAccount();
      pub->WaitIdle();
      EXPECT_EQ(ReadText(file), damaged);
      EXPECT_TRUE(Aside(dir.path).empty());
      // Leaves the test here, because the checks after the switch need a signed-in account.
      return;
    }
    case Outcome::SignsInAgain:
      EXPECT_FALSE(pub->CurrentAccount());
      EXPECT_FALSE(pub->PanelOpen());
      ASSERT_TRUE(LoginPressing("LoginConfirm").ok());
      break;
    case Outcome::SignedIn:
      EXPECT_FALSE(pub->PanelOpen());
      break;
  }
  ASSERT_TRUE(pub->CurrentAccount());
  EXPECT_EQ(pub->CurrentAccount()->accountId, id);
  EXPECT_EQ(pub->CurrentProfile()->unionId, unionId);
  if (d.newToken) {
    EXPECT_NE(pub->CurrentAccount()->token, token);
    EXPECT_EQ(pub->CurrentAccount()->token.size(), 32u);
  } else {
    EXPECT_EQ(pub->CurrentAccount()->token, token);
  }
  if (d.keptAside) {
    ASSERT_EQ(Aside(dir.path).size(), 1u);
    // The copy must match the damaged text byte for byte, while the accounts file itself now holds
    // something else.
    EXPECT_EQ(ReadText(Aside(dir.path)[0]), damaged);
    EXPECT_NE(ReadText(file), damaged);
  } else {
    EXPECT_TRUE(Aside(dir.path).empty());
  }
  // After a restart the repaired account is still the same one, with the same token.
  const std::string nowToken = pub->CurrentAccount()->token;
  pub->LogOutAccount();
  pub->WaitIdle();
  Restart();
  EXPECT_FALSE(pub->PanelOpen());
  ASSERT_TRUE(LoginPressing("LoginConfirm").ok());
  EXPECT_EQ(pub->CurrentAccount()->accountId, id);
  EXPECT_EQ(pub->CurrentAccount()->token, nowToken);
}

// GoogleTest builds the test names from this, so each name in the table must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, AccountsDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DamagedFile, RetryReadsTheFileAgainAndANewAccountMovesItAside) {
  const std::string good = ReadText(file);
  // Dropping the last 7 characters cuts off the end of the JSON, so the file no longer parses.
  const std::string damaged = good.substr(0, good.size() - 7);
  WriteText(file, damaged);
  Restart();
  InitializePlatform();
  // This one request stays open through both retries and is answered only after the restored file
  // has been read and the sign-in confirmed.
  auto login = pub->Login();
  h.Step();

  // Retry while it is still damaged: the panel says so, the file stays.
  ASSERT_TRUE(h.Press("AccountsRetry"));
  EXPECT_TRUE(h.HasText("仍然读不出来"));
  EXPECT_EQ(ReadText(file), damaged);

  // The player puts the file back; retry finds the account, and the sign-in goes on.
  WriteText(file, good);
  ASSERT_TRUE(h.Press("AccountsRetry"));
  EXPECT_FALSE(h.HasText("账号文件损坏"));
  ASSERT_TRUE(h.Press("LoginConfirm"));
  h.Step();
  ASSERT_TRUE(login.Ready());
  ASSERT_TRUE(Answer(login).ok());
  EXPECT_EQ(Answer(login).value().accountId, id);
  EXPECT_EQ(Answer(pub->FetchProfile()).value().unionId, unionId);

  // Damaged again; this time the player starts a new account.
  pub->WaitIdle();
  // Destroyed before the damage is written, so the running instance cannot save over it.
  pub.reset();
  WriteText(file, damaged);
  Restart();
  InitializePlatform();
  EXPECT_EQ(ReadText(file), damaged);
  ASSERT_TRUE(h.Press("AccountsNew"));
  EXPECT_FALSE(h.HasText("账号文件损坏"));
  // The old file is moved, not copied: no accounts file exists until the next sign-in creates one.
  EXPECT_FALSE(std::filesystem::exists(file));
  const auto aside = Aside(dir.path);
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadText(aside[0]), damaged);
  struct stat st {};
  ASSERT_EQ(::stat(aside[0].c_str(), &st), 0);
  // The mask drops the file type bits from st_mode: a regular file with mode 0100600 gives 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the old file may hold tokens";
  auto fresh = LoginPressing("LoginConfirm");
  ASSERT_TRUE(fresh.ok());
  // The display name is the same as before, but the old entry went aside with its file, so this is
  // a new account with its own union id.
  EXPECT_NE(fresh.value().accountId, id);
  EXPECT_NE(Answer(pub->FetchProfile()).value().unionId, unionId);
  pub->WaitIdle();
  EXPECT_EQ(Good()["current"], fresh.value().accountId);
}

TEST(PrivateAccountsFile, IsWrittenWith0600InA0700Folder) {
  TempDir root;
  Harness h;
  services::LocalAccountKnobs account;
  account.displayName = "小明";
  // The first pass lets the publisher create the folder; the second gives it an existing one, set
  // to 0755 explicitly because the mode from create_directories depends on the umask. Both must
  // end at 0700.
  for (bool folderExists : {false, true}) {
    const std::filesystem::path folder = root.path / (folderExists ? "open" : "new") / "data";
    if (folderExists) {
      std::filesystem::create_directories(folder);
      ::chmod(folder.c_str(), 0755);
    }
    LocalPublisher pub(h.rt, account, folder.string());
    auto login = pub.Login();
    h.Step();
    ASSERT_TRUE(h.Press("LoginConfirm"));
    pub.WaitIdle();
    struct stat file {
    }, dir{};
    ASSERT_EQ(::stat((folder / "accounts.json").c_str(), &file), 0);
    ASSERT_EQ(::stat(folder.c_str(), &dir), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u) << folder;
    EXPECT_EQ(dir.st_mode & 0777, 0700u) << folder;
    // No temporary file may stay behind once the write is done.
    EXPECT_FALSE(std::filesystem::exists(folder / "accounts.json.tmp"));
    // the file written is whole: it holds the account just created
    const json stored = json::parse(ReadText(folder / "accounts.json"), nullptr, false);
    ASSERT_TRUE(stored.contains("accounts")) << stored.dump();
    ASSERT_EQ(stored["accounts"].size(), 1u);
    EXPECT_EQ(stored["accounts"][0].value("displayName", ""), "小明");
  }
}
