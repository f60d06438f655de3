/*
 * Shows a leaderboard in which downloaded rows and fixed entries are merged by score. The fixed
 * entries are filled in on creation; the board is requested once the player data is ready, and
 * OnFrame polls until it has arrived. The rows are then written a single time, followed by the
 * player's own line, whose rank also counts the fixed entries ahead of it.
 */
#include "progression/RankingControl.h"

#include "ads/BannerAd.h"

namespace {

const char* const kBannerEvent = "{\"#AdType\":\"Banner\", \"#AdPos\":\"Ranking\"}";

}  // namespace

void RankingControl::OnCreate() {
  DM = Object().GetInParents<DataManager>();
  if (AllRank) {
    T = AllRank->GetAllInChildren<eng::Text>();
    // Every object has a rectangle: all objects under AllRank, AllRank's own first.
    RankModelRectTrans.clear();
    std::vector<eng::GameObject*> stack{AllRank};
    while (!stack.empty()) {
      eng::GameObject* o = stack.back();
      stack.pop_back();
      RankModelRectTrans.push_back(o);
      // Children are pushed in reverse so the stack pops them in order, parent before children.
      // The 1 + 4j indexing relies on this order.
      const auto& kids = o->Children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
  }
  if (Searching) Searching->SetActive(true);
  BA = Object().GetInParents<BannerAd>();
  if (BA && !BA->IsShow) BA->LoadAndShowBanner();
  FakeIni();
}

void RankingControl::FakeIni() {
  static constexpr const char* kNames[TotalFake] = {
      "阿撒托斯", "犹格·索托斯", "莎布·尼古拉丝", "奈亚拉托提普",
      "道罗斯",   "格赫罗斯",    "完美者",        "以太之莲",
  };
  // Must stay in descending order, since the merge takes them from the front. Each has fewer
  // digits than the one before.
  static constexpr const char* kScores[TotalFake] = {
      "72849578465364363574574235244353195358299003858992929388554564346593122",
      "3635745742352458299003858992929388554564346593122",
      "4235244353195358992929388554564346593122",
      "43531953582858992929388554564346593122",
      "990038589929254564346593122",
      "3858992929564346593122",
      "9292938846593122",
      "3885545693122",
  };
  for (int k = 0; k < TotalFake; ++k) {
    FakeName[k] = kNames[k];
    FakeScore[k].Value = kScores[k];
  }
}

void RankingControl::OnFrame() {
  if (!DM || !DM->DataIni) return;
  // IniStart keeps the request from being repeated on each frame while the answer is pending;
  // Searching stays visible until then.
  if (!IsIni && !IniStart) {
    DM->GetRank();
    IniStart = true;
  }
  if (BA && BA->IsShow && !HasUploadBanner) {
    DM->EventUpload("#WatchAd", kBannerEvent);
    HasUploadBanner = true;
  }
  if (DM->GetRankSucceed && !IsIni) {
    // Has to be set before UpdateText, which dereferences it.
    MyRankings = &DM->MyRankings;
    UpdateText();
    if (Searching) Searching->SetActive(false);
    IsIni = true;
  }
}

void RankingControl::ShowRow(int j, const std::string& name, const std::string& score) {
  if (static_cast<int>(T.size()) > 2 * j + 1) {
    T[2 * j]->text = name;
    T[2 * j + 1]->text = score;
  }
}

// Merges two descending lists. FakeNum counts the fixed entries already placed, so j − FakeNum is
// the next real entry: after 2 fixed ones, row 5 shows real entry 3 if it wins.
void RankingControl::UpdateText() {
  FakeNum = 0;
  for (int j = 0; j < Rows; ++j) {
    const MyRanking* R = (*MyRankings)[j - FakeNum].get();
    const bool fakeLeft = FakeNum <= TotalFake - 1;
    if (R && R->A) {
      // A real entry needs a strictly higher score to go first; on a tie the fixed entry takes the
      // row.
      if (!fakeLeft || R->Score.Compare(FakeScore[FakeNum])) {
        ShowRow(j, R->Name, R->Score.Show());
      } else {
        ShowRow(j, FakeName[FakeNum], FakeScore[FakeNum].Show());
        FakeNum += 1;
      }
    } else if (fakeLeft) {
      ShowRow(j, FakeName[FakeNum], FakeScore[FakeNum].Show());
      FakeNum += 1;
    } else {
      ShowRow(j, "闲置空位", "0.00^E0");
    }
    // Rows 0 to 2 keep their template positions. From row 3 on they stand 200 apart: row 3 at y
    // 350, row 4 at 150.
    const int rect = 1 + 4 * j;
    if (j >= 3 && rect < static_cast<int>(RankModelRectTrans.size()))
      RankModelRectTrans[rect]->SetAnchoredPosition({550, 950 - 200.0f * j});
  }
  UpdatePlayerLine();
}

void RankingControl::UpdatePlayerLine() {
  const MyRanking* P = DM->PlayerRanking.get();
  if (!P || !P->A || !PlayerRankModel) return;
  // The merge is finished, so FakeNum is reused as a plain counter here. A player with Id 5 and 2
  // fixed scores at or above theirs is shown as 7.
  FakeNum = 0;
  for (int k = 0; k < TotalFake; ++k)
    if (!P->Score.Compare(FakeScore[k])) FakeNum += 1;  // fixed score >= player's score
  auto texts = PlayerRankModel->GetAllInChildren<eng::Text>();
  if (texts.size() < 3) return;
  texts[0]->text = "我的排名:" + std::to_string(P->Id + FakeNum);
  texts[1]->text = P->Name;
  texts[2]->text = P->Score.Show();
}

void RankingControl::DoClose() {
  Rt().Destroy(Object());
}
