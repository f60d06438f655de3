// Cloud profile, leaderboard, account and analytics operations of the hub.
// This first version keeps the profile in memory only; the cloud version replaces it.
#include "data/DataManager.h"
#include "platform/clock.h"

void DataManager::TryGetPlayerData() {
  PlayerIniStart = true;
  PD = std::make_unique<PlayerData>();
  for (int i = 1; i <= TotalTalent; ++i) {
    PD->T[i].Id = i;
    PD->T[i].Level = 0;
    PD->T[i].Spr = Rt().LoadSprite("Pic/Talent/" + std::to_string(i));
  }
  MyRegister->RegisterTime = eng::LocalNow(Rt());
  PlayerIni = true;
}

void DataManager::RetryPlayerData() {
  Rt().Logger().Info("RetryPlayerData: nothing to retry");
}
void DataManager::PlayerDataUpload() {
  Rt().Logger().Info("PlayerDataUpload: in memory only");
}
void DataManager::TalentDataUpload() {
  Rt().Logger().Info("TalentDataUpload: in memory only");
}
void DataManager::ScoreUpload(MyNumber& Score) {
  Rt().Logger().Info("ScoreUpload: in memory only (" + Score.Value + ")");
}
void DataManager::GetRank() {
  Rt().Logger().Info("GetRank: no leaderboard yet");
}
void DataManager::LogOut() {
  Rt().Logger().Info("LogOut: no account service yet");
}
void DataManager::OpenFeed() {
  Rt().Logger().Info("OpenFeed: no player feed yet");
}
void DataManager::OpenNotice() {
  Rt().Logger().Info("OpenNotice: no notice board yet");
}
void DataManager::EventUpload(const std::string& Name, const std::string& Value) {
  Rt().Logger().Info(Value);
  (void)Name;
}
