/*
 * Brings the shared game data to a usable state and computes the values that depend on the
 * player's level and ids. The constructor creates the records, OnCreate starts the login requests,
 * and a non-empty nickname then lets OnFrame build the tables and begin the profile load once.
 * DataIni turns true when both the profile and the robot table are ready. Until the profile record
 * exists, operations that need it log and return. Experience gains end in a save request, and
 * OnFrame sends failed saves again.
 */
#include "data/DataManager.h"

#include <algorithm>

#include "platform/format.h"
#include "platform/publisher.h"

namespace {

struct CharacterEntry {
  const char* Name;
};
// Display names of characters 1..9.
constexpr CharacterEntry kCharacterNames[] = {
    {"蓝白条纹"}, {"可爱少女"}, {"粉嫩明星"}, {"生化绿魔"}, {"碧蓝海妖"},
    {"赤红辣妹"}, {"卡通萌萌"}, {"绿帽菇凉"}, {"机械小妹"},
};

// An empty text, a sign or a decimal point fails: "120" passes, "-5" and "1.5" do not.
bool IsDigitText(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

DataManager::DataManager() {
  // Start-up steps that need nothing from outside: every record, created once.
  TotalTalent = 9;
  TotalCharacter = 9;
  GameFieldBackground.fill(nullptr);
  MarkSpr.fill(nullptr);
  D = std::make_unique<Difficulty>();
  TE = std::make_unique<TalentEffect>();
  GS = std::make_unique<GameStat>();  // fresh (empty) numbers, CurR with a fresh Damage
  MyRegister = std::make_unique<Register>();
  PlayerRanking = std::make_unique<MyRanking>();
  // Only the first 16 of the 100 entries get a record; the rest stay null, so users of the array
  // must test an entry first.
  for (int i = 0; i < 16; ++i) MyRankings[i] = std::make_unique<MyRanking>();
  unionid = "";
  nickname = "";
}

void DataManager::OnCreate() {
  eng::StartTask(*this, StartUp());
}

eng::Task DataManager::StartUp() {
  eng::Runtime& rt = Rt();
  eng::Publisher* publisher = rt.Svc().publisher;
  eng::Cloud* cloud = rt.Svc().cloud;
  if (!publisher || !cloud) {
    FailStartUp("no login or cloud service; the profile cannot be loaded");
    co_return;
  }
  auto profile = co_await publisher->FetchProfile();
  if (!profile) {
    FailStartUp("profile request failed: " + profile.error().message);
    co_return;
  }
  auto user = co_await cloud->CurrentUser();
  if (!user) {
    NoteDamage(user.error());
    FailStartUp("current user request failed: " + user.error().message);
    co_return;
  }
  currentUser = user.value();
  unionid = profile->unionId;
  // OnFrame waits for this name, so the user and unionid are set before it. Nothing below
  // suspends, so the picture tables are filled in the same run.
  nickname = profile->displayName;

  TotalBackground =
      DiscoverSprites("Pic/Background/", static_cast<int>(GameFieldBackground.size()),
                      [this](int i, const eng::Sprite* s) { GameFieldBackground[i] = s; });
  TotalMark = DiscoverSprites("Pic/Mark/", static_cast<int>(MarkSpr.size()),
                              [this](int i, const eng::Sprite* s) { MarkSpr[i] = s; });
}

// Reported as a failed profile load: the menu offers RetryPlayerData, which then runs the
// start-up again.
void DataManager::FailStartUp(const std::string& error) {
  // RetryPlayerData reads this flag to run the whole start-up again instead of only the profile
  // load.
  StartUpFailed = true;
  FailPlayerLoad(error);
}

void DataManager::OnFrame() {
  // 1. Once the profile is known: characters, the profile load, robots, the weapon.
  if (!nickname.empty() && !PlayerIniStart) {
    // TryGetPlayerData sets PlayerIniStart, so this block runs once, and creates PD, which
    // RefreshRobot needs. The robot table must also come before RefreshRobot, which takes a
    // picture from it.
    GetCharacterData();
    TryGetPlayerData();
    TryGetRobotSpr();
    RefreshRobot();
  }
  // 2. Everything is ready.
  if (!DataIni && PlayerIni && RobotIni) DataIni = true;
  if (GetRankStart) RankQueryAge += Rt().RealDeltaTime();
  // 3. A failed save is sent again after a while, with the values of that moment.
  const float real = Rt().RealDeltaTime();
  if (SaveToastWait > 0) SaveToastWait -= real;
  // The wait counts down only while something is unsent and no save is running, because the
  // conditions are tested left to right.
  if (SaveUnsent != 0 && !SaveRunning && (SaveRetryWait -= real) <= 0) {
    Rt().Logger().Info("DataManager: trying the failed save again");
    // Zero adds no new key groups; QueueSave itself picks up the unsent ones. Going around
    // RequestSave leaves SaveAsked alone, so the retry does not count as asked by the game.
    QueueSave(0);
  }
}

int DataManager::DiscoverSprites(const std::string& prefix, int capacity,
                                 const std::function<void(int, const eng::Sprite*)>& store) {
  int count = 0;
  while (true) {
    count += 1;
    // With capacity 20, slots 1..19 can be filled and the result is at most 19. A gap also ends
    // the search: if 4 is missing, 3 is returned and 5 is not tried.
    if (count >= capacity) break;  // the table is full: stop before indexing past it
    const eng::Sprite* s = Rt().LoadSprite(prefix + std::to_string(count));
    if (!s) break;
    store(count, s);
  }
  return count - 1;
}

void DataManager::TryGetRobotSpr() {
  RS.fill(RobotSpr{});
  TotalRobotSpr = DiscoverSprites("Pic/Robot/", static_cast<int>(RS.size()),
                                  [this](int n, const eng::Sprite* s) {
                                    RS[n].Id = n;
                                    RS[n].Spr = s;
                                  });
  // Set even when no picture was found, so missing art does not hold back DataIni.
  RobotIni = true;
}

void DataManager::GetCharacterData() {
  C.fill(Character{});
  // TotalCharacter must not exceed the nine entries of kCharacterNames, which is indexed by i - 1.
  for (int i = 1; i <= TotalCharacter && i < static_cast<int>(C.size()); ++i) {
    Character& c = C[i];
    // Character 1 needs 0 and character 4 needs 90.
    c.UnlockNeed.Value = std::to_string(30 * i - 30);
    c.Spr = Rt().LoadSprite("Pic/Character/" + std::to_string(i));
    c.Id = i;
    c.Unlock = false;
    c.Name = kCharacterNames[i - 1].Name;
  }
}

void DataManager::NewGame() {
  GS->Score.Value = "0";
  GS->MultipleRate.Value = "0";
  GS->TotalTime = 0;
  GS->ReviveTimes = 0;
  GS->StageTimes = 0;
  GS->Goal.Value = "100";
  GS->Money.Value = "0";
  GS->ObstacleSpeedRate = 1;
  GS->SuperMode = false;
  RefreshRobot();
  RefreshDifficulty();
}

void DataManager::RefreshRobot() {
  if (!PD) {
    Rt().Logger().Warn("DataManager: RefreshRobot before the profile exists; weapon unchanged");
    return;
  }
  const float L = static_cast<float>(PD->Level);
  GS->CurR.Damage.Value = eng::FormatFixed(L * 1.5f, 0);
  // Level 11 gives 2.0; the cap of 3 is reached at level 31.
  GS->CurR.AttackSpeed = std::min(L * 0.05f + 1.45f, 3.0f);
  // The cast drops the fraction: levels 1..13 fire 1, 14..27 fire 2, and 28 upwards fire 3.
  GS->CurR.PerShoot = 1 + static_cast<int>(std::min(L / 14.0f, 2.0f));
  GS->CurR.Spr = RobotSprite(PD->CurRobotId);
}

void DataManager::RefreshDifficulty() {
  D->BlockSpawnRate = 0;
  D->BlockMultipleRate = 0;
  D->BlockIni = 0;
}

void DataManager::AddExp(const std::string& Amount) {
  if (!PD) {
    Rt().Logger().Error("DataManager: AddExp before the profile exists; ignored");
    return;
  }
  if (!IsDigitText(Amount)) {
    Rt().Logger().Error("DataManager: AddExp with a non-number \"" + Amount + "\"; ignored");
    return;
  }
  PD->Exp.Add(Amount);
  // At the highest level the experience still adds up, but the level stays where the profile
  // load can read it back.
  if (PD->Level < PlayerData::kMaxLevel && PD->Exp.Compare(PD->NeedExp().Value)) {
    // Subtracting before the level rises makes both NeedExp calls see the same level. Experience
    // beyond a single level-up stays in Exp for a later call.
    PD->Exp.Minus(PD->NeedExp().Value);
    PD->Level += 1;
  }
  PlayerDataUpload();
}

const eng::Sprite* DataManager::RobotSprite(int Id) {
  if (Id >= 1 && Id <= TotalRobotSpr) return RS[Id].Spr;
  // Id 1 gets here without a warning when no robot picture was found; the result is then null.
  if (Id != 1)
    Rt().Logger().Warn("DataManager: robot " + std::to_string(Id) + " is not in the table (1.." +
                       std::to_string(TotalRobotSpr) + "); showing robot 1");
  return RS[1].Spr;
}

const Character& DataManager::CharacterOf(int Id) {
  // The Id test also rejects slots that GetCharacterData has not filled yet, as their Id is 0.
  if (Id >= 1 && Id < static_cast<int>(C.size()) && C[Id].Id == Id) return C[Id];
  if (Id != 1)
    Rt().Logger().Warn("DataManager: character " + std::to_string(Id) +
                       " is not in the table; showing character 1");
  return C[1];
}
