// Corrupted stored profiles on the real SQLite store: each bad key is logged by name, the
// game still reaches its data and plays a field, the other keys are read as stored, and the
// next save writes back only sound values. A key that could not be read is left in the store
// as it was until the game really changes the value it holds: a default never replaces it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "flow/LocalWorld.h"
#include "hardening/StoredProfile.h"
#include "run/GameControl.h"
#include "support/Await.h"
#include "support/TempDir.h"
#include "values/StoredValue.h"

namespace {

// The value of a profile key in memory, as text.
std::string InMemory(DataManager& dm, const std::string& key) {
  PlayerData& PD = *dm.PD;
  if (key == "Money") return PD.Money.Value;
  if (key == "Exp") return PD.Exp.Value;
  if (key == "AdExp") return PD.AdExp.Value;
  if (key == "HighestScore") return PD.HighestScore.Value;
  if (key == "Level") return std::to_string(PD.Level);
  if (key == "CurRobotId") return std::to_string(PD.CurRobotId);
  if (key == "CurCharacterId") return std::to_string(PD.CurCharacterId);
  if (key == "HasRegistered") return std::to_string(dm.MyRegister->HasRegistered);
  if (key == "TalentLevel") return std::to_string(PD.T[1].Level);  // talent 1
  if (key == "RegisterTime") return std::to_string(dm.MyRegister->RegisterTime.year);
  return "?";
}

struct BadKey {
  const char* name;
  const char* key;
  eng::CloudValue stored;
  std::string read;  // the value in memory after the load
  bool logged;       // a log line names the key
  bool held;         // it could not be read: the saves leave it as stored
};
void PrintTo(const BadKey& c, std::ostream* os) {
  *os << c.name;
}

std::vector<int32_t> List(size_t n, int32_t v) {
  return std::vector<int32_t>(n, v);
}
std::vector<int32_t> Talents(std::initializer_list<int32_t> first) {
  std::vector<int32_t> l(1000, 0);
  std::copy(first.begin(), first.end(), l.begin());
  return l;
}

const std::string kHuge(values::kMaxStringBytes, '9');  // the longest text a store keeps

const BadKey kBadKeys[] = {
    // big numbers: the default (Money 500, the others 0) stands in memory for a bad text
    {"NonDigitMoney", "Money", std::string("12a3"), "500", true, true},
    {"NegativeMoney", "Money", std::string("-500"), "500", true, true},
    {"EmptyExp", "Exp", std::string(""), "0", true, true},
    {"SpaceInScore", "HighestScore", std::string(" 42"), "0", true, true},
    {"DecimalAdExp", "AdExp", std::string("1.5"), "0", true, true},
    {"ExponentScore", "HighestScore", std::string("1e9"), "0", true, true},
    {"MoneyAsDate", "Money", eng::DateTime{2024, 1, 2, 3, 4, 5}, "500", true, true},
    {"MoneyAsList", "Money", List(3, 1), "500", true, true},
    {"LeadingZerosAreDropped", "HighestScore", std::string("000123"), "123", false, false},
    {"AllZeros", "Money", std::string("0000"), "0", false, false},
    {"HugeDigitCount", "HighestScore", kHuge, kHuge, false, false},
    // 32-bit integers
    {"LevelZero", "Level", int32_t{0}, "1", true, true},
    {"NegativeLevel", "Level", int32_t{-5}, "1", true, true},
    {"HugeLevel", "Level", int32_t{2147483647}, "1", true, true},
    {"NonNumericLevel", "Level", std::string("three"), "1", true, true},
    {"LevelTooLongForInt", "Level", std::string("99999999999"), "1", true, true},
    {"LevelAsDigitText", "Level", std::string("12"), "12", false, false},
    {"LevelAsList", "Level", List(1, 5), "1", true, true},
    {"RegisteredOutOfRange", "HasRegistered", int32_t{7}, "0", true, true},
    {"RegisterTimeAsText", "RegisterTime", std::string("yesterday"), "", true, true},
    // ids of things that do not exist
    {"NoSuchRobot", "CurRobotId", int32_t{999}, "1", true, true},
    {"RobotZero", "CurRobotId", int32_t{0}, "1", true, true},
    {"NoSuchCharacter", "CurCharacterId", int32_t{10}, "1", true, true},
    {"NegativeCharacter", "CurCharacterId", int32_t{-1}, "1", true, true},
    // talent lists
    {"TalentListTooShort", "TalentLevel", List(5, 2), "2", true, false},
    {"TalentListTooLong", "TalentLevel", List(2000, 3), "3", true, false},
    {"TalentListEmpty", "TalentLevel", List(0, 0), "0", true, false},
    {"TalentListAsText", "TalentLevel", std::string("1,2,3"), "0", true, true},
    {"TalentLevelNegative", "TalentLevel", Talents({-1}), "0", true, true},
    {"TalentLevelTooHigh", "TalentLevel", Talents({21}), "0", true, true},
};

class BadStoredProfile : public ::testing::TestWithParam<BadKey> {};

TEST_P(BadStoredProfile, IsLoggedPlayableAndNotWrittenBack) {
  const BadKey& c = GetParam();
  TempDir dir;
  const std::string id = StoreGoodProfile(dir.str());

  LocalWorld w(dir.str());
  {
    eng::CloudObject bad;
    bad.className = "PlayerData";
    bad.id = id;
    bad.Set(c.key, c.stored);
    auto saved = w.svc->Store().SaveObject(bad);
    w.svc->Store().WaitIdle();
    ASSERT_TRUE(Answer(saved).ok());
  }
  w.SignIn();
  ASSERT_TRUE(w.Start()) << "the hub never became ready";
  DataManager& DM = *w.DM;

  // The bad key is named in the log; the value in memory is the sound one.
  const bool named = w.h.rt.Logger().Contains(std::string("\"") + c.key + "\"");
  EXPECT_EQ(named, c.logged);
  if (!c.read.empty()) {
    EXPECT_EQ(InMemory(DM, c.key), c.read);
  }
  // The other keys are read as stored.
  if (std::string(c.key) != "Money") {
    EXPECT_EQ(DM.PD->Money.Value, "777");
  }
  if (std::string(c.key) != "Level") {
    EXPECT_EQ(DM.PD->Level, 3);
  }

  // A field can be played.
  DM.NewGame();
  DM.Gaming = true;
  w.h.rt.Spawn(*w.h.rt.LoadTemplate("Prefabs/GameField"), w.canvas);
  w.Step(30);
  auto fields = w.canvas->GetAllInChildren<GameControl>();
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_FALSE(DM.GS->Score.Value.empty());

  // The next saves write back only sound values, and leave a key that could not be read as
  // it was (but "Exp": the run really changed it, from the default 0 to 1).
  DM.AddExp("1");
  DM.TalentDataUpload();
  w.Step(3);
  const eng::CloudObject stored = Fetch(w, id);
  if (c.held && std::string(c.key) == "Exp") {
    EXPECT_TRUE(*stored.Get("Exp") == eng::CloudValue(std::string("1")));
  } else if (c.held) {
    ASSERT_NE(stored.Get(c.key), nullptr);
    EXPECT_TRUE(*stored.Get(c.key) == c.stored) << "the save wrote over \"" << c.key << "\"";
  }
  ExpectSoundStoredProfile(stored, c.held && std::string(c.key) != "Exp" ? c.key : "");
}

INSTANTIATE_TEST_SUITE_P(Table, BadStoredProfile, ::testing::ValuesIn(kBadKeys),
                         [](const auto& info) { return std::string(info.param.name); });

// The type and text of each key's row in the store file.
std::map<std::string, std::string> RawRows(const std::filesystem::path& file) {
  std::map<std::string, std::string> rows;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT key, type, quote(value) FROM object_keys", -1, &st, nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    auto text = [&](int col) {
      return std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
    };
    rows[text(0)] = text(1) + " " + text(2);
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rows;
}

// Rows of the store file edited behind its back: a digit text under a type tag the store does
// not know ("float", "bignum") is read from its text (the user's "DataObjectId" too); a value that
// is no valid value of its key (under its own tag or another) keeps its default in memory, and the
// saves leave its row as it is until the game really changes that value.
TEST(BadStoredProfile, RawRowsAreReadFromTheirTextOrLeftUntouched) {
  TempDir dir;
  const std::string id = StoreGoodProfile(dir.str());
  const std::filesystem::path file = dir.path / "cloud.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const char* sql =
        "UPDATE object_keys SET type = 'float' WHERE key = 'HighestScore';"
        "UPDATE object_keys SET type = 'bignum' WHERE key = 'Money';"
        "UPDATE object_keys SET type = 'float', value = '2.5' WHERE key = 'AdExp';"
        "UPDATE object_keys SET value = 'abc' WHERE key = 'Level';"
        "UPDATE object_keys SET value = NULL WHERE key = 'TalentLevel';"
        "UPDATE object_keys SET value = x'00ff' WHERE key = 'RegisterTime';"
        "UPDATE user_keys SET type = 'float' WHERE key = 'DataObjectId';";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  const auto edited = RawRows(file);
  LocalWorld w(dir.str());
  w.SignIn();
  ASSERT_TRUE(w.Start());
  DataManager& DM = *w.DM;
  EXPECT_EQ(DM.PlayerDataObjectId, id) << "the player's own profile was not found";
  EXPECT_EQ(DM.PD->HighestScore.Value, "4567");
  EXPECT_EQ(DM.PD->Money.Value, "777");
  EXPECT_EQ(DM.PD->AdExp.Value, "0");
  EXPECT_EQ(DM.PD->Level, 1);
  EXPECT_EQ(DM.PD->T[1].Level, 0);
  EXPECT_EQ(DM.PD->Exp.Value, "12");  // untouched rows are read as stored
  for (const char* key : {"\"HighestScore\"", "\"Money\"", "\"AdExp\"", "\"Level\"",
                          "\"TalentLevel\"", "\"RegisterTime\""})
    EXPECT_TRUE(w.h.rt.Logger().Contains(key)) << key;

  DM.AddExp("1");
  DM.TalentDataUpload();
  w.Step(3);
  w.svc->Store().WaitIdle();
  auto rows = RawRows(file);
  for (const char* key : {"AdExp", "Level", "TalentLevel", "RegisterTime"})
    EXPECT_EQ(rows[key], edited.at(key)) << "the save wrote over \"" << key << "\"";
  EXPECT_EQ(rows["HighestScore"], "string '4567'");
  EXPECT_EQ(rows["Money"], "string '777'");
  EXPECT_EQ(rows["Exp"], "string '13'");

  // Values the game really changes are saved again.
  DM.PD->Level = 4;
  DM.PD->AdExp.Value = "5";
  DM.PD->T[2].Level = 1;
  DM.PlayerDataUpload();
  DM.TalentDataUpload();
  w.Step(3);
  w.svc->Store().WaitIdle();
  rows = RawRows(file);
  EXPECT_EQ(rows["Level"], "int32 4");
  EXPECT_EQ(rows["AdExp"], "string '5'");
  EXPECT_EQ(rows["RegisterTime"], edited.at("RegisterTime"));
  ExpectSoundStoredProfile(Fetch(w, id), "RegisterTime");
}

// Rows written before the store checked names and values: a day that does not exist and a text
// longer than a store keeps are logged by key and keep their defaults in memory, keys with names
// no store accepts are left out; the next saves go through and leave all of those rows as they
// were.
TEST(BadStoredProfile, RowsTheValueRulesRefuseLoadSafelyAndStayAsStored) {
  TempDir dir;
  const std::string id = StoreGoodProfile(dir.str());
  const std::filesystem::path file = dir.path / "cloud.db";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "UPDATE object_keys SET value = '2023-02-31 10:00:00' WHERE key = 'RegisterTime';"
        "UPDATE object_keys SET value = replace(hex(zeroblob(40000)), '0', '9') "
        "WHERE key = 'HighestScore';"
        "INSERT INTO object_keys(class, id, key, type, value) VALUES"
        "('PlayerData', '" +
        id +
        "', 'Talent-Level', 'int32', 5),"
        "('PlayerData', '" +
        id + "', '键', 'string', 'x');";
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
  }
  const auto edited = RawRows(file);
  LocalWorld w(dir.str());
  w.SignIn();
  ASSERT_TRUE(w.Start());
  DataManager& DM = *w.DM;
  EXPECT_NE(DM.MyRegister->RegisterTime.year, 2023);
  EXPECT_TRUE(DM.PD->HighestScore.Value == "0")
      << "HighestScore holds " << DM.PD->HighestScore.Value.size() << " digits";
  EXPECT_EQ(DM.PD->Money.Value, "777");
  const eng::Log& log = w.h.rt.Logger();
  for (const char* key : {"\"RegisterTime\"", "\"HighestScore\"", "\"Talent-Level\"", "\"键\""})
    EXPECT_TRUE(log.Contains(key)) << key;

  DM.AddExp("1");
  DM.TalentDataUpload();
  w.Step(3);
  w.svc->Store().WaitIdle();
  auto rows = RawRows(file);
  EXPECT_EQ(rows["Exp"], "string '13'");  // the save went through
  for (const char* key : {"RegisterTime", "HighestScore", "Talent-Level", "键"})
    EXPECT_EQ(rows[key], edited.at(key)) << "the save wrote over \"" << key << "\"";
}

// The user points to an object that is not there (or to nothing usable): a clear failure with
// a retry on the main screen, and nothing is saved over anything.
TEST(BadStoredProfile, AMissingObjectForTheStoredIdFailsClearlyAndSavesNothing) {
  const std::pair<const char*, eng::CloudValue> pointers[] = {
      {"missing", std::string("0123456789abcdef0123456789abcdef")},
      {"empty", std::string()},
      {"wrong kind", int32_t{42}},
  };
  for (const auto& [what, pointer] : pointers) {
    SCOPED_TRACE(what);
    TempDir dir;
    const std::string id = StoreGoodProfile(dir.str());
    LocalWorld w(dir.str());
    w.SignIn();
    {
      auto current = w.svc->Store().CurrentUser();
      w.svc->Store().WaitIdle();
      auto user = Answer(current);
      ASSERT_TRUE(user.ok());
      eng::CloudUser u = user.value();
      u.Set("DataObjectId", pointer);
      auto saved = w.svc->Store().SaveUser(u);
      w.svc->Store().WaitIdle();
      ASSERT_TRUE(Answer(saved).ok());
    }
    w.h.rt.LoadSceneNow("FlowTest");
    ASSERT_TRUE(w.StepUntil([&] { return w.DM->PlayerLoadFailed; }));
    EXPECT_FALSE(w.DM->DataIni);
    EXPECT_FALSE(w.DM->PlayerLoadError.empty());
    EXPECT_TRUE(w.h.rt.Logger().Contains("DataObjectId") ||
                w.h.rt.Logger().Contains("fetching PlayerData"));
    w.DM->PlayerDataUpload();
    w.DM->TalentDataUpload();
    w.DM->AddExp("5");
    w.Step(3);
    w.svc->Store().WaitIdle();
    EXPECT_TRUE(w.h.rt.Logger().Contains("not saved"));
    const eng::CloudObject kept = Fetch(w, id);
    EXPECT_EQ(std::get<std::string>(*kept.Get("Money")), "777");
    EXPECT_EQ(std::get<int32_t>(*kept.Get("Level")), 3);
    // The retry asks again and fails again the same clear way, without a crash.
    w.DM->RetryPlayerData();
    ASSERT_TRUE(w.StepUntil([&] { return w.DM->PlayerLoadFailed; }));
  }
}

}  // namespace
