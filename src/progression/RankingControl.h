#pragma once
// The daily leaderboard screen ("Prefabs/Ranking"): 13 rows that merge the real board with eight
// fixed entries, the player's own line, a searching indicator and the banner while it is open.
//
// Under AllRank: 13 row objects, each with exactly four rectangles (itself and three children)
// and two texts (name, then score). Row j's texts are T[2j], T[2j + 1]; its rectangle is
// RankModelRectTrans[1 + 4j] (AllRank's own is element 0).

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "bignum/MyNumber.h"
#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class BannerAd;

class RankingControl : public eng::Component {
 public:
  static constexpr int Rows = 13;
  static constexpr int TotalFake = 8;

  DataManager* DM = nullptr;
  std::vector<eng::Text*> T;
  std::vector<eng::GameObject*> RankModelRectTrans;
  eng::GameObject* Searching = nullptr;        // set in the template
  eng::GameObject* PlayerRankModel = nullptr;  // set in the template: rank line, name, score
  eng::GameObject* AllRank = nullptr;          // set in the template
  bool IsIni = false;
  bool IniStart = false;
  bool HasUploadBanner = false;
  std::array<std::unique_ptr<MyRanking>, 100>* MyRankings = nullptr;
  BannerAd* BA = nullptr;
  int FakeNum = 0;
  std::array<MyNumber, TotalFake> FakeScore;
  std::array<std::string, TotalFake> FakeName;

  void DoClose();

  void OnCreate() override;
  void OnFrame() override;

 private:
  void FakeIni();
  void UpdateText();
  void ShowRow(int j, const std::string& name, const std::string& score);
  void UpdatePlayerLine();
};
