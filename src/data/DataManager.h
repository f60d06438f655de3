#pragma once
// The data hub: owns the profile and every record that the screens and the game field share,
// for the life of the main scene. It sits on "Canvas"; others find it in their ancestors.
//
// Records are created once and never replaced; other components keep plain pointers to them.
// Flags (DataIni, PlayerIni, RobotIni, GetRankStart, GetRankSucceed, Gaming) are polled each
// frame by others and never waited on.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bignum/MyNumber.h"
#include "data/Character.h"
#include "data/Difficulty.h"
#include "data/GameStat.h"
#include "data/MyRanking.h"
#include "data/PlayerData.h"
#include "data/Register.h"
#include "data/RobotSpr.h"
#include "data/TalentEffect.h"
#include "platform/cloud.h"
#include "platform/engine.h"
#include "platform/task.h"
#include "platform/ui.h"

class DataManager final : public eng::Component {
 public:
  DataManager();  // start-up steps that need no runtime: creates every record

  // ---- fields, in the order of the hub's table
  std::array<RobotSpr, 1000> RS{};  // robot skins, index = robot id; slot 0 empty
  eng::Text* Label = nullptr;       // shows a notice-board error; set by the scene
  std::unique_ptr<PlayerData> PD;   // created when the profile load starts
  int TotalRobotSpr = 0;
  int TotalTalent = 9;
  int TotalCharacter = 9;
  int TotalBackground = 0;
  int TotalMark = 0;
  eng::CloudUser currentUser;  // the signed-in cloud user (empty id until start-up has it)
  std::string unionid;
  std::string PlayerDataObjectId;
  std::string nickname;
  bool PlayerIni = false;
  bool PlayerIniStart = false;
  bool GetRankStart = false;
  bool RobotIni = false;
  bool GetRankSucceed = false;
  bool DataIni = false;
  std::array<std::unique_ptr<MyRanking>, 100> MyRankings;  // entries 0..15 exist
  std::unique_ptr<MyRanking> PlayerRanking;
  std::unique_ptr<GameStat> GS;
  std::unique_ptr<TalentEffect> TE;
  std::array<Character, 10> C{};  // characters 1..9; slot 0 empty (Id 0)
  std::unique_ptr<Difficulty> D;
  std::unique_ptr<Register> MyRegister;
  bool Gaming = false;
  std::array<const eng::Sprite*, 20> GameFieldBackground{};  // 1..TotalBackground
  std::array<const eng::Sprite*, 20> MarkSpr{};              // 1..TotalMark

  // A failed profile load (or a failed start-up before it): the reason, kept so a screen can
  // offer RetryPlayerData.
  bool PlayerLoadFailed = false;
  std::string PlayerLoadError;
  // The path of the store file on this computer when the load failed because that file is
  // damaged (it is left as it is; a retry cannot help).
  std::string DamagedStore;

  // The last profile save: 0 when it reached the store, else the cloud error code of its
  // failure (kCloudErrorDiskFull, kCloudErrorReadOnly, ...). A toast names the reason; the
  // values stay in memory and go with the next save, or with a retry kSaveRetrySeconds later.
  int SaveError = 0;
  static constexpr float kSaveRetrySeconds = 5.0f;  // real time
  static const char* SaveFailedText(int code);      // the toast of a failed save

  // ---- in-memory operations
  void NewGame();            // resets the run state GS, then RefreshRobot and RefreshDifficulty
  void RefreshRobot();       // the weapon GS->CurR from the level and the chosen robot's picture
  void RefreshDifficulty();  // D back to all 0
  void TryGetRobotSpr();     // discovers "Pic/Robot/N" into RS, sets RobotIni
  void GetCharacterData();   // builds the character table C
  void AddExp(const std::string& Amount);  // at most one level-up, then PlayerDataUpload

  // The robot skin of an id, falling back to robot 1 (logged) for an id outside the table.
  const eng::Sprite* RobotSprite(int Id);
  // The character of an id, falling back to character 1 (logged) for an id outside the table.
  const Character& CharacterOf(int Id);

  // ---- cloud profile, leaderboard, account and analytics (DataManagerCloud.cpp)
  void TryGetPlayerData();  // profile load: defaults at once, stored values later
  void RetryPlayerData();   // starts a failed start-up or profile load again
  void PlayerDataUpload();
  void TalentDataUpload();
  void ScoreUpload(MyNumber& Score);
  void GetRank();
  void LogOut();
  void OpenFeed();
  void OpenNotice();
  void EventUpload(const std::string& Name, const std::string& Value);

  // ---- engine hooks
  void OnCreate() override;  // asks for the profile and the current user, then the sprites
  void OnFrame() override;   // per-frame polling

 private:
  eng::Task StartUp();
  void FailStartUp(const std::string& error);
  bool StartUpFailed = false;  // the login profile or the cloud user could not be had
  // Loads prefix + 1, 2, ... into slots until one is missing; returns how many were found.
  // `capacity` is the number of slots (slot 0 stays empty, one slot is kept for the probe).
  int DiscoverSprites(const std::string& prefix, int capacity,
                      const std::function<void(int, const eng::Sprite*)>& store);

  // ---- cloud side (DataManagerCloud.cpp)
  void PutProfileDefaults();  // the profile's values before a stored one is read
  eng::Task LoadPlayerData();
  void ReadProfile(const eng::CloudObject& stored);
  // After a save met another game's: joins the profile in memory with the one stored now
  // (ProfileMerge.h), keeping what was earned while the save was under way.
  void JoinStored(const eng::CloudObject& stored);
  void NoteStored(const eng::CloudObject& stored);  // LastStored from a profile read
  // The stored keys of the asked key groups with their values at this moment, in save order.
  std::vector<std::pair<std::string, eng::CloudValue>> SavedValues(int groups) const;
  void FailPlayerLoad(const std::string& error);
  void NoteDamage(const eng::Error& e);  // keeps the path of a damaged store
  // Saves of the profile object run one at a time, in the order asked; a save asked while one
  // is under way is sent after it, with the values of that moment.
  void RequestSave(int keyGroups);
  void QueueSave(int keyGroups);  // adds the failed groups; starts the saving task if idle
  void SaveFailed(const eng::Error& e, bool asked);
  eng::Task SaveProfileObject();
  eng::Task PostScore(double value);
  eng::Task QueryRank(int id);
  eng::Task LogOutAccount();
  bool PlayerLoadRunning = false;
  // A leaderboard query that has not answered for this long is given up, so the ranking
  // screen can ask again; its late answer is then ignored (it carries an older id).
  static constexpr float kRankQueryPatience = 10.0f;  // seconds of real time
  int RankQueryId = 0;
  float RankQueryAge = 0;
  std::string CreatedObjectId;  // a new player's object, kept while the user save is retried
  bool SaveRunning = false;
  int SaveOwed = 0;         // key groups asked for and not yet sent
  int SaveUnsent = 0;       // key groups whose last save failed: they go with the next save
  bool SaveAsked = false;   // the next save holds one the game asked for (not a retry)
  float SaveRetryWait = 0;  // real seconds until the failed groups are sent again
  float SaveToastWait = 0;  // real seconds while the last save toast is on screen
  static constexpr float kSaveToastSeconds = 3.0f;
  // Stored keys that could not be read at load, with the value that stands in for each in
  // memory: a save leaves such a key out until its value differs (the game changed it).
  std::map<std::string, eng::CloudValue> NotReadKeys;
  // The saved keys as this game last read or saved them (the stored default for a key the
  // profile lacked): what a joined counter's own change is measured from.
  std::map<std::string, eng::CloudValue> LastStored;
  static constexpr int kConflictTries = 4;  // joins and saves again, one save after another
};
