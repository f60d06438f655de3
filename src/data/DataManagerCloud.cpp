// Cloud profile, leaderboard, account and analytics operations of the hub.
//
// Stored profile: one object of class "PlayerData" per player; big numbers as digit texts,
// "Level", "CurRobotId", "CurCharacterId", "HasRegistered" as 32-bit integers, "RegisterTime"
// as a date, "TalentLevel" as a list of 1000 integers. The cloud user carries "DataObjectId"
// (marks a returning player) and "username". Scores go to "DailyScore" as E.FFFFF: the count of
// digits after the first five, then those five digits as the fraction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/DataManager.h"
#include "data/ProfileMerge.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "platform/publisher.h"
#include "platform/ui.h"
#include "values/StoredValue.h"

namespace {

const char* const kPlayerClass = "PlayerData";
const char* const kStatistic = "DailyScore";
constexpr int kProfileKeys = 1;  // the nine keys of PlayerDataUpload
constexpr int kTalentKeys = 2;   // "TalentLevel"
constexpr int kTalentSlots = 1000;
constexpr int kMaxTalentLevel = 20;
constexpr float kMaxScoreExponent = 100000;  // digits after the first five of a read-back score

// The text of a stored string or integer; nothing for the other kinds.
std::optional<std::string> ValueText(const eng::CloudValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  return std::nullopt;
}

bool IsDigitText(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string WithoutLeadingZeros(const std::string& s) {
  const size_t first = s.find_first_not_of('0');
  return first == std::string::npos ? "0" : s.substr(first);
}

bool IsValidDate(const eng::DateTime& d) {
  return d.year >= 1970 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= 31 && d.hour >= 0 && d.hour <= 23 && d.minute >= 0 && d.minute <= 59 &&
         d.second >= 0 && d.second <= 60;
}

// Reads one stored key into a field; an absent key keeps the field, a value of the wrong form
// is logged (naming the key) and keeps it too, and the key is noted as not read. A value
// stored under a type it does not fit is read from its stored text when that is a valid value.
class ProfileReader {
 public:
  ProfileReader(const eng::CloudObject& o, eng::Log& log) : o_(o), log_(log) {}

  // The keys that are stored but could not be read.
  const std::vector<std::string>& NotRead() const { return notRead_; }

  void BigNumber(const char* key, MyNumber& into) {
    const eng::CloudValue* v = Get(key);
    if (!v) return;
    std::optional<std::string> text = ValueText(*v);
    if (!text || !IsDigitText(*text)) return Bad(key, "is not a plain digit text");
    if (text->size() > values::kMaxStringBytes) return Bad(key, "is longer than a store keeps");
    into.Value = WithoutLeadingZeros(*text);
  }

  void Integer(const char* key, int& into, int lo, int hi) {
    const eng::CloudValue* v = Get(key);
    if (!v) return;
    std::optional<std::string> text = ValueText(*v);
    std::optional<int32_t> n = text ? eng::ParseInt32(*text) : std::nullopt;
    if (!n) return Bad(key, "is not a 32-bit integer");
    if (*n < lo || *n > hi)
      return Bad(key, std::to_string(*n) + " is outside " + std::to_string(lo) + ".." +
                          std::to_string(hi));
    into = *n;
  }

  void Date(const char* key, eng::DateTime& into) {
    const eng::CloudValue* v = Get(key);
    if (!v) return;
    const auto* d = std::get_if<eng::DateTime>(v);
    if (!d || !IsValidDate(*d) ||
        !values::IsDate({d->year, d->month, d->day, d->hour, d->minute, d->second}))
      return Bad(key, "is not a date");
    into = *d;
  }

  // Element j of the list is the level of talent j + 1, for at most `total` talents.
  void TalentLevels(const char* key, std::vector<Talent>& T, int total) {
    const eng::CloudValue* v = Get(key);
    if (!v) return;
    const auto* list = std::get_if<std::vector<int32_t>>(v);
    if (!list) return Bad(key, "is not a list of integers");
    if (list->size() != static_cast<size_t>(kTalentSlots))
      log_.Warn("DataManager: stored \"" + std::string(key) + "\" has " +
                std::to_string(list->size()) + " elements instead of " +
                std::to_string(kTalentSlots) + "; the talents it lacks keep level 0");
    for (size_t j = 0; j < list->size() && static_cast<int>(j) < total && j + 1 < T.size(); ++j) {
      const int32_t level = (*list)[j];
      if (level < 0 || level > kMaxTalentLevel) {
        Bad(key, "element " + std::to_string(j) + " (" + std::to_string(level) +
                     ") is outside 0.." + std::to_string(kMaxTalentLevel));
        continue;
      }
      T[j + 1].Level = level;
    }
  }

 private:
  // The stored value, or the stored text of a value that did not fit its type.
  const eng::CloudValue* Get(const char* key) {
    if (const eng::CloudValue* v = o_.Get(key)) return v;
    auto it = o_.unreadable.find(key);
    if (it == o_.unreadable.end()) return nullptr;
    log_.Warn("DataManager: stored \"" + std::string(key) +
              "\" does not fit its type; reading its text");
    text_ = it->second;
    return &text_;
  }
  void Bad(const std::string& key, const std::string& what) {
    log_.Error("DataManager: stored \"" + key + "\" " + what +
               "; it keeps its default and the store keeps the stored value");
    if (std::find(notRead_.begin(), notRead_.end(), key) == notRead_.end()) notRead_.push_back(key);
  }
  const eng::CloudObject& o_;
  eng::Log& log_;
  eng::CloudValue text_;
  std::vector<std::string> notRead_;
};

// A leaderboard value back into a digit text: five digits, then as many zeros as the exponent.
std::optional<std::string> DecodeScore(double value) {
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  const std::optional<float> g = eng::ParseFloat(eng::FormatFixed(value, 5));
  if (!g || !(*g < kMaxScoreExponent)) return std::nullopt;
  const int32_t n = static_cast<int32_t>(*g);
  const float m = (*g - static_cast<float>(n)) * 100000.0f;
  return eng::FormatFixed(m, 0) + std::string(static_cast<size_t>(n), '0');
}

}  // namespace

// ---------------------------------------------------------------- profile load

void DataManager::TryGetPlayerData() {
  // 1-3. Started, with the defaults in memory.
  PlayerIniStart = true;
  if (!PD) PD = std::make_unique<PlayerData>();
  PutProfileDefaults();
  // 4-6. The stored profile, later.
  eng::StartTask(*this, LoadPlayerData());
}

void DataManager::PutProfileDefaults() {
  PD->RobotUnlock.fill(false);
  PD->RobotUnlock[1] = true;
  for (int i = 1; i <= TotalTalent && i < static_cast<int>(PD->T.size()); ++i) {
    PD->T[i].Id = i;
    PD->T[i].Level = 0;
    PD->T[i].Spr = Rt().LoadSprite("Pic/Talent/" + std::to_string(i));
  }
  PD->Exp.Value = "0";
  PD->Money.Value = "500";
  PD->HighestScore.Value = "0";
  PD->AdExp.Value = "0";
  PD->Level = 1;
  PD->CurRobotId = 1;
  PD->CurCharacterId = 1;
  MyRegister->HasRegistered = 0;
  MyRegister->RegisterTime = eng::LocalNow(Rt());
}

void DataManager::RetryPlayerData() {
  if (PlayerIni || PlayerLoadRunning || !PlayerLoadFailed) {
    Rt().Logger().Warn("DataManager: RetryPlayerData with no failed profile load; ignored");
    return;
  }
  if (!DamagedStore.empty()) {
    Rt().Logger().Warn("DataManager: the store " + DamagedStore + " is damaged; no retry");
    return;
  }
  if (StartUpFailed) {
    Rt().Logger().Info("DataManager: retrying the start-up");
    StartUpFailed = false;
    PlayerLoadFailed = false;
    PlayerLoadError.clear();
    eng::StartTask(*this, StartUp());
    return;
  }
  Rt().Logger().Info("DataManager: retrying the profile load");
  PutProfileDefaults();
  eng::StartTask(*this, LoadPlayerData());
}

void DataManager::NoteDamage(const eng::Error& e) {
  if (e.code == eng::kCloudErrorDamaged) DamagedStore = e.message;
}

void DataManager::FailPlayerLoad(const std::string& error) {
  Rt().Logger().Error("DataManager: profile load failed: " + error);
  PlayerLoadRunning = false;
  PlayerLoadFailed = true;
  PlayerLoadError = error;
}

eng::Task DataManager::LoadPlayerData() {
  eng::Runtime& rt = Rt();
  PlayerLoadRunning = true;
  PlayerLoadFailed = false;
  PlayerLoadError.clear();
  NotReadKeys.clear();
  LastStored.clear();
  eng::Cloud* cloud = rt.Svc().cloud;
  if (!cloud) {
    FailPlayerLoad("no cloud service");
    co_return;
  }
  // The user's pointer to the profile; one whose stored value did not fit its type is read
  // from its text (taking the player for a new one would make a fresh profile over it).
  const eng::CloudValue* storedId = currentUser.Get("DataObjectId");
  eng::CloudValue idFromText;
  if (auto it = currentUser.unreadable.find("DataObjectId");
      !storedId && it != currentUser.unreadable.end()) {
    rt.Logger().Warn(
        "DataManager: the user's \"DataObjectId\" does not fit its type; reading its text");
    idFromText = it->second;
    storedId = &idFromText;
  }
  if (storedId) {
    // 5. Returning player.
    rt.Logger().Info("Read Object");
    const auto* idText = std::get_if<std::string>(storedId);
    if (!idText || idText->empty()) {
      FailPlayerLoad("the user's \"DataObjectId\" is not an object id");
      co_return;
    }
    PlayerDataObjectId = *idText;
    auto fetched = co_await cloud->FetchObject(kPlayerClass, PlayerDataObjectId);
    if (!fetched) {
      NoteDamage(fetched.error());
      FailPlayerLoad("fetching PlayerData " + PlayerDataObjectId + ": " + fetched.error().message);
      co_return;
    }
    if (fetched->id.empty()) {
      FailPlayerLoad("PlayerData " + PlayerDataObjectId + " came back without an id");
      co_return;
    }
    ReadProfile(fetched.value());
    NoteStored(fetched.value());
  } else {
    // 6. New player: an object holding the name, then the user points to it.
    rt.Logger().Info("Create New Object");
    if (CreatedObjectId.empty()) {
      eng::CloudObject created;
      created.className = kPlayerClass;
      created.Set("nickname", nickname);
      auto saved = co_await cloud->SaveObject(created);
      if (!saved) {
        NoteDamage(saved.error());
        FailPlayerLoad("creating the PlayerData object: " + saved.error().message);
        co_return;
      }
      CreatedObjectId = saved.value();
    }
    NoteStored(eng::CloudObject{});  // the object holds none of the saved keys yet
    PlayerDataObjectId = CreatedObjectId;
    currentUser.Set("username", nickname);
    currentUser.Set("DataObjectId", PlayerDataObjectId);
    auto status = co_await cloud->SaveUser(currentUser);
    if (!status) {
      NoteDamage(status.error());
      // The stored user has no "DataObjectId" yet: a retry saves the user again, and the
      // object just made is reused.
      currentUser.keys.erase("DataObjectId");
      FailPlayerLoad("saving the user: " + status.error().message);
      co_return;
    }
  }
  PlayerLoadRunning = false;
  PlayerIni = true;
}

void DataManager::ReadProfile(const eng::CloudObject& stored) {
  ProfileReader read(stored, Rt().Logger());
  read.BigNumber("Exp", PD->Exp);
  read.BigNumber("Money", PD->Money);
  read.BigNumber("AdExp", PD->AdExp);
  read.Integer("Level", PD->Level, 1, PlayerData::kMaxLevel);
  // Only a robot of the table can be the current one (any slot while no picture was found:
  // then a missing picture cannot tell a robot that does not exist).
  const int lastRobot = TotalRobotSpr > 0 ? TotalRobotSpr : static_cast<int>(RS.size()) - 1;
  read.Integer("CurRobotId", PD->CurRobotId, 1, lastRobot);
  read.Integer("CurCharacterId", PD->CurCharacterId, 1, TotalCharacter);
  read.BigNumber("HighestScore", PD->HighestScore);
  read.Integer("HasRegistered", MyRegister->HasRegistered, 0, 3);
  read.Date("RegisterTime", MyRegister->RegisterTime);
  read.TalentLevels("TalentLevel", PD->T, TotalTalent);
  // A key that could not be read keeps its stored value: the saves leave it out for as long
  // as the game holds the default that stands in for it.
  for (const auto& [key, value] : SavedValues(kProfileKeys | kTalentKeys))
    if (std::find(read.NotRead().begin(), read.NotRead().end(), key) != read.NotRead().end())
      NotReadKeys[key] = value;
}

void DataManager::NoteStored(const eng::CloudObject& stored) {
  // A key the profile lacks stands for the default that was in memory when it was read.
  for (auto& [key, value] : SavedValues(kProfileKeys | kTalentKeys)) {
    if (const eng::CloudValue* v = stored.Get(key))
      LastStored[key] = *v;
    else if (!stored.unreadable.count(key))
      LastStored[key] = std::move(value);
  }
}

void DataManager::JoinStored(const eng::CloudObject& stored) {
  eng::Log& log = Rt().Logger();
  eng::CloudObject joined;
  joined.id = stored.id;
  for (auto& [key, ours] : SavedValues(kProfileKeys | kTalentKeys)) {
    if (NotReadKeys.count(key)) continue;  // held for the stored value, which is never joined
    const eng::CloudValue* now = stored.Get(key);
    eng::CloudValue fromText;
    if (auto it = stored.unreadable.find(key); !now && it != stored.unreadable.end()) {
      fromText = it->second;
      now = &fromText;
    }
    auto base = LastStored.find(key);
    std::optional<eng::CloudValue> value =
        MergeValue(MergeRuleOf(key), now, base != LastStored.end() ? &base->second : nullptr, ours);
    if (!value) {
      // Not a value of the key's kind: the reader below logs it and holds the key, so the
      // store keeps it until the game changes it.
      joined.keys[key] = *now;
      continue;
    }
    joined.keys[key] = std::move(*value);
    if (now) LastStored[key] = *now;
  }
  log.Info("DataManager: PlayerData " + PlayerDataObjectId +
           " was saved by another game; joined with it (souls " + PD->Money.Value + " -> " +
           (joined.Get("Money") ? ValueText(*joined.Get("Money")).value_or("?") : "?") + ")");
  ReadProfile(joined);
}

std::vector<std::pair<std::string, eng::CloudValue>> DataManager::SavedValues(int groups) const {
  std::vector<std::pair<std::string, eng::CloudValue>> out;
  if (groups & kProfileKeys) {
    out.emplace_back("Exp", PD->Exp.Value);
    out.emplace_back("AdExp", PD->AdExp.Value);
    out.emplace_back("Money", PD->Money.Value);
    out.emplace_back("HighestScore", PD->HighestScore.Value);
    out.emplace_back("Level", PD->Level);
    out.emplace_back("CurRobotId", PD->CurRobotId);
    out.emplace_back("CurCharacterId", PD->CurCharacterId);
    out.emplace_back("RegisterTime", MyRegister->RegisterTime);
    out.emplace_back("HasRegistered", MyRegister->HasRegistered);
  }
  if (groups & kTalentKeys) {
    std::vector<int32_t> levels(kTalentSlots, 0);
    for (int k = 1; k <= TotalTalent && k <= kTalentSlots; ++k) levels[k - 1] = PD->T[k].Level;
    out.emplace_back("TalentLevel", std::move(levels));
  }
  return out;
}

// ---------------------------------------------------------------- saves

void DataManager::PlayerDataUpload() {
  RequestSave(kProfileKeys);
}

void DataManager::TalentDataUpload() {
  RequestSave(kTalentKeys);
}

void DataManager::RequestSave(int keyGroups) {
  // Only a loaded profile is saved: the defaults of a failed load must never overwrite it.
  if (!PlayerIni || PlayerDataObjectId.empty()) {
    Rt().Logger().Error("DataManager: save asked before the profile was loaded; not saved");
    return;
  }
  SaveAsked = true;
  QueueSave(keyGroups);
}

void DataManager::QueueSave(int keyGroups) {
  SaveOwed |= keyGroups | std::exchange(SaveUnsent, 0);
  if (SaveRunning) return;  // the running save sends it next
  eng::StartTask(*this, SaveProfileObject());
}

const char* DataManager::SaveFailedText(int code) {
  switch (code) {
    case eng::kCloudErrorDiskFull:
      return "存档失败：磁盘空间不足";
    case eng::kCloudErrorReadOnly:
      return "存档失败：存档目录只读";
    default:
      return "存档失败：无法写入存档";
  }
}

// The values stay in memory (SaveUnsent); the player hears of it when a save the game asked for
// fails or the reason changes, once while the toast is up, not at every quiet retry.
void DataManager::SaveFailed(const eng::Error& e, bool asked) {
  const bool newReason = e.code != SaveError;
  SaveError = e.code;
  SaveRetryWait = kSaveRetrySeconds;
  if ((asked || newReason) && (SaveToastWait <= 0 || newReason)) {
    eng::ShowToast(Rt(), SaveFailedText(e.code), kSaveToastSeconds);
    SaveToastWait = kSaveToastSeconds;
  }
}

eng::Task DataManager::SaveProfileObject() {
  eng::Runtime& rt = Rt();
  eng::Cloud* cloud = rt.Svc().cloud;
  if (!cloud) {
    rt.Logger().Error("DataManager: no cloud service; the profile is not saved");
    SaveOwed = 0;
    co_return;
  }
  SaveRunning = true;
  int conflicts = 0;
  while (SaveOwed != 0) {
    const int groups = std::exchange(SaveOwed, 0);
    const bool asked = std::exchange(SaveAsked, false);
    // The object by class and id, with the keys of the asked groups at this moment.
    eng::CloudObject obj;
    obj.className = kPlayerClass;
    obj.id = PlayerDataObjectId;
    for (auto& [key, value] : SavedValues(groups)) {
      // A key not read at load is sent only once the game has changed its value.
      auto held = NotReadKeys.find(key);
      if (held != NotReadKeys.end()) {
        if (held->second == value) continue;
        NotReadKeys.erase(held);
      }
      obj.Set(key, std::move(value));
    }
    if (obj.dirty.empty()) continue;
    const std::map<std::string, eng::CloudValue> sent = obj.keys;
    auto saved = co_await cloud->SaveObject(obj);
    if (!saved && saved.error().code == eng::kCloudErrorConflict && ++conflicts < kConflictTries) {
      // Another game saved in between: these keys came from an older profile. Read the stored
      // one, join it into memory and send the asked keys again with the joined values.
      auto stored = co_await cloud->FetchObject(kPlayerClass, PlayerDataObjectId);
      if (stored) {
        JoinStored(stored.value());
        SaveOwed |= groups;
        SaveAsked = SaveAsked || asked;
        continue;
      }
      saved = stored.error();
    }
    if (!saved) {
      rt.Logger().Error("DataManager: saving PlayerData " + PlayerDataObjectId +
                        " failed: " + saved.error().message);
      SaveUnsent |= groups;
      SaveFailed(saved.error(), asked);
    } else {
      for (const auto& [key, value] : sent) LastStored[key] = value;
      conflicts = 0;
      if (SaveError != 0) {
        rt.Logger().Info("DataManager: PlayerData " + PlayerDataObjectId + " is saved again");
        SaveError = 0;
      }
    }
  }
  SaveRunning = false;
}

// ---------------------------------------------------------------- leaderboard

void DataManager::ScoreUpload(MyNumber& Score) {
  // Digits after the first five, ".", the first five digits.
  Score.Check(5);
  const std::string text = std::to_string(Score.Sub) + "." + Score.Main;
  const std::optional<double> value = eng::ParseDouble(text);
  if (!value) {
    Rt().Logger().Error("DataManager: score \"" + Score.Value + "\" cannot be posted");
    return;
  }
  eng::StartTask(*this, PostScore(*value));
}

eng::Task DataManager::PostScore(double value) {
  eng::Runtime& rt = Rt();
  eng::Cloud* cloud = rt.Svc().cloud;
  if (!cloud || currentUser.id.empty()) {
    rt.Logger().Error("DataManager: no signed-in cloud user; the score is not posted");
    co_return;
  }
  auto status = co_await cloud->UpdateStatistic(currentUser, kStatistic, value, false);
  if (!status) rt.Logger().Error("DataManager: score post failed: " + status.error().message);
}

void DataManager::GetRank() {
  if (GetRankStart && RankQueryAge < kRankQueryPatience) return;
  if (GetRankStart)
    Rt().Logger().Warn("DataManager: leaderboard query gave no answer; asking again");
  GetRankSucceed = false;
  GetRankStart = true;
  RankQueryAge = 0;
  // Rows of an earlier query must not outlive it: today's board may be shorter than the last
  // one read, and the player may no longer be on it. The records stay; only their rows go.
  for (std::unique_ptr<MyRanking>& row : MyRankings)
    if (row) *row = MyRanking{};
  *PlayerRanking = MyRanking{};
  eng::StartTask(*this, QueryRank(++RankQueryId));
}

eng::Task DataManager::QueryRank(int id) {
  eng::Runtime& rt = Rt();
  eng::Cloud* cloud = rt.Svc().cloud;
  if (!cloud) {
    rt.Logger().Error("DataManager: no cloud service; no leaderboard");
    GetRankStart = false;
    co_return;
  }
  // The top 13 rows.
  const std::vector<std::string> userKeys{"username"};
  auto rows = co_await cloud->GetResults(kStatistic, -1, 0, 13, userKeys);
  if (id != RankQueryId) co_return;  // given up: a newer query owns the flags
  if (!rows) {
    rt.Logger().Error("DataManager: leaderboard query failed: " + rows.error().message);
    GetRankStart = false;  // a later GetRank may ask again
    co_return;
  }
  for (const eng::LeaderboardRow& row : rows.value()) {
    const bool inTable =
        row.rank >= 0 && row.rank < static_cast<int>(MyRankings.size()) && MyRankings[row.rank];
    const std::optional<std::string> score = DecodeScore(row.value);
    if (!inTable || !score) {
      rt.Logger().Error("DataManager: leaderboard row of rank " + std::to_string(row.rank) +
                        " and value " + eng::FormatFixed(row.value, 5) + " ignored");
      continue;
    }
    MyRanking& entry = *MyRankings[row.rank];
    auto name = row.userKeys.find("username");
    entry.Name = name != row.userKeys.end() ? ValueText(name->second).value_or("") : "";
    entry.Score.Value = *score;
    entry.A = true;
  }
  // The player's own row, for a best score above 50000.
  if (PD && PD->HighestScore.Compare("50000")) {
    auto own = co_await cloud->GetResultsAroundUser(kStatistic, currentUser, -1, 0, 1);
    if (id != RankQueryId) co_return;
    if (!own) {
      rt.Logger().Error("DataManager: own leaderboard row failed: " + own.error().message);
      GetRankStart = false;
      co_return;
    }
    for (const eng::LeaderboardRow& row : own.value()) {
      const std::optional<std::string> score = DecodeScore(row.value);
      if (!score || row.rank < 0) {
        rt.Logger().Error("DataManager: own leaderboard row ignored");
        continue;
      }
      PlayerRanking->Name = nickname;
      PlayerRanking->A = true;
      PlayerRanking->Score.Value = *score;
      PlayerRanking->Id = row.rank + 1;
    }
  }
  GetRankStart = false;
  GetRankSucceed = true;
}

// ---------------------------------------------------------------- account, panels, events

void DataManager::LogOut() {
  eng::StartTask(*this, LogOutAccount());
}

eng::Task DataManager::LogOutAccount() {
  eng::Runtime& rt = Rt();
  eng::Cloud* cloud = rt.Svc().cloud;
  if (!cloud) {
    rt.Logger().Error("DataManager: no cloud service; cannot log out");
    co_return;
  }
  auto status = co_await cloud->LogOut();
  if (!status) {
    rt.Logger().Error("DataManager: log-out failed: " + status.error().message);
    co_return;
  }
  rt.LoadScene("LoginScene");
  if (eng::Publisher* publisher = rt.Svc().publisher) publisher->AntiAddictionLogOut();
}

void DataManager::OpenFeed() {
  if (eng::Publisher* publisher = Rt().Svc().publisher)
    publisher->OpenFeed(true);
  else
    Rt().Logger().Error("DataManager: no publisher; no player feed");
}

void DataManager::OpenNotice() {
  eng::Publisher* publisher = Rt().Svc().publisher;
  if (!publisher) {
    Rt().Logger().Error("DataManager: no publisher; no notice board");
    return;
  }
  eng::Weak<DataManager> self(this);
  publisher->OpenNotice([self](bool ok, const std::string& error) {
    DataManager* dm = self.Get();
    if (!dm) return;  // the scene is gone
    if (!ok) {
      dm->Rt().Logger().Warn("DataManager: notice board: " + error);
      if (dm->Label) dm->Label->text = error;
    } else {
      dm->Rt().Logger().Info("Succeed Open Notice");
    }
  });
}

void DataManager::EventUpload(const std::string& Name, const std::string& Value) {
  Rt().Logger().Info(Value);
  if (eng::Publisher* publisher = Rt().Svc().publisher)
    publisher->TrackEvent(Name, Value);
  else
    Rt().Logger().Error("DataManager: no publisher; event " + Name + " not sent");
}
