#include "frontend/MainSceneUI.h"

#include <algorithm>

#include "frontend/DamagedStoreText.h"
#include "platform/format.h"

namespace {

// Rank badge k (1..7) of a highest score with n digits.
int BadgeOf(size_t n) {
  if (n <= 3) return 1;
  if (n <= 7) return 2;
  if (n <= 12) return 3;
  if (n <= 18) return 4;
  if (n <= 25) return 5;
  if (n <= 33) return 6;
  return 7;
}

void Bind(eng::Button* b, std::function<void()> action) {
  if (b) b->onClick = std::move(action);
}

}  // namespace

void MainSceneUI::OnCreate() {
  TotalOthers = static_cast<int>(Others.size());
  Temp.Value = "0";
  if (Loading) Loading->SetActive(true);

  Bind(StartGame, [this] { DoStart(); });
  Bind(SearchRank, [this] { DoSearch(); });
  Bind(LogOut, [this] { DoLogOut(); });
  Bind(OpenRobotShow, [this] { DoOpenRobotShow(); });
  Bind(FeedShow, [this] { DoFeedShow(); });
  Bind(IntroductionShow, [this] { DoIntroductionShow(); });
  Bind(OpenTalentShow, [this] { DoOpenTalentShow(); });
  Bind(OpenCharacterShow, [this] { DoOpenCharacterShow(); });
  Bind(OpenRegister, [this] { DoOpenRegisterShow(); });
  Bind(NoticeShow, [this] { DoOpenNotice(); });
  Bind(RetryLoad, [this] { DoRetryLoad(); });
  Bind(BackToLogin, [this] { DoLogOut(); });

  eng::Runtime& rt = Rt();
  SetDifficultyShowPre = rt.LoadTemplate("Prefabs/SetDifficultyShow");
  RankingPre = rt.LoadTemplate("Prefabs/Ranking");
  RobotShowPre = rt.LoadTemplate("Prefabs/RobotShow");
  IntroductionShowPre = rt.LoadTemplate("Prefabs/Introduction");
  TalentShowPre = rt.LoadTemplate("Prefabs/TalentShow");
  CharacterShowPre = rt.LoadTemplate("Prefabs/CharacterShow");
  RegisterShowPre = rt.LoadTemplate("Prefabs/RegisterShow");
}

void MainSceneUI::OnFrame() {
  if (!DM) return;
  if (!DM->DataIni) {
    UpdateLoading();
    return;
  }
  if (DM->Gaming) return;

  if (!IsIni) {
    if (Loading) Loading->SetActive(false);
    if (Name) Name->text = DM->nickname;
    IsIni = true;
  }

  const float dt = Rt().DeltaTime();
  Timer -= dt;
  UpdateTimer -= dt;
  if (Timer <= 0) {
    ColorStepOnce();
    Timer = ColorStep;
  }
  if (UpdateTimer <= 0) {
    RefreshTexts();
    UpdateTimer = RefreshTime;
  }
}

// While the data is not ready: the cover says why, and offers a retry after a failed load or
// a way back to the login scene when it takes long.
void MainSceneUI::UpdateLoading() {
  LoadWait += Rt().RealDeltaTime();
  if (!DM->DamagedStore.empty()) {
    // Retrying or signing in again cannot mend the file: the cover says where it is.
    if (LoadingText) LoadingText->text = DamagedStoreText(DM->DamagedStore);
    if (RetryLoad) RetryLoad->Object().SetActive(false);
    if (BackToLogin) BackToLogin->Object().SetActive(false);
    return;
  }
  const bool failed = DM->PlayerLoadFailed;
  if (LoadingText) {
    // The technical reason is in the log (PlayerLoadError); the player reads what to do.
    LoadingText->text = failed ? "玩家数据加载失败\n请检查网络后重试"
                        : LoadWait >= SlowLoadTime ? "玩家数据加载中……\n等待时间较长，请检查网络"
                                                   : "玩家数据加载中……";
  }
  if (RetryLoad) RetryLoad->Object().SetActive(failed);
  if (BackToLogin) BackToLogin->Object().SetActive(failed || LoadWait >= SlowLoadTime);
}

void MainSceneUI::ColorStepOnce() {
  R += Radd;
  G += Gadd;
  if (R > 1 || R < 0) Radd = -Radd;
  if (G > 1 || G < 0) Gadd = -Gadd;
  MyColor = {R, G, 1, 1};
  if (StartGamePic) StartGamePic->color = MyColor;
  for (eng::Text* t : {Score, Level, Name, Exp})
    if (t) t->color = MyColor;
  for (int i = 0; i < TotalOthers; ++i)
    if (Others[i]) Others[i]->color = MyColor;
}

void MainSceneUI::RefreshTexts() {
  PlayerData* PD = DM->PD.get();
  if (!PD) return;
  if (Score) Score->text = PD->HighestScore.Show();
  if (Level) Level->text = "Lv." + std::to_string(PD->Level);
  if (Exp) Exp->text = PD->Exp.Show();

  const int k = BadgeOf(PD->HighestScore.Value.size());
  for (size_t i = 0; i < ScoreImage.size() && i < 2; ++i)
    if (ScoreImage[i]) ScoreImage[i]->sprite = DM->MarkSpr[k];

  // Bar: Exp × 1000 / need, the integer quotient. Experience above the need (a run that gave
  // more than one level's worth) fills the track and stops at its end.
  Temp.Value = PD->Exp.Value;
  Temp.Multiple("1000");
  Temp.Devide(PD->NeedExp().Value);
  CurLength = std::min(eng::ParseFloat(Temp.Value).value_or(0.0f), BarWidth);
  if (ChangeTrans) {
    ChangeTrans->SetAnchoredPosition({CurLength * 0.5f - BarWidth / 2, 0});
    ChangeTrans->SetSize({CurLength, BarHeight});
  }
}

void MainSceneUI::Open(eng::Template* pre) {
  if (!pre) {
    Rt().Logger().Error("MainSceneUI: screen template missing");
    return;
  }
  Rt().Spawn(*pre, &Object());
}

void MainSceneUI::DoStart() {
  if (!DM || !DM->DataIni) return;
  DM->NewGame();
  DM->Gaming = true;
  Open(SetDifficultyShowPre);
}

void MainSceneUI::DoSearch() {
  Open(RankingPre);
}

void MainSceneUI::DoLogOut() {
  if (DM) DM->LogOut();
}

void MainSceneUI::DoOpenRobotShow() {
  Open(RobotShowPre);
}

void MainSceneUI::DoFeedShow() {
  if (DM) DM->OpenFeed();
}

void MainSceneUI::DoIntroductionShow() {
  Open(IntroductionShowPre);
}
void MainSceneUI::DoOpenTalentShow() {
  Open(TalentShowPre);
}
void MainSceneUI::DoOpenCharacterShow() {
  Open(CharacterShowPre);
}
void MainSceneUI::DoOpenRegisterShow() {
  Open(RegisterShowPre);
}

void MainSceneUI::DoOpenNotice() {
  if (DM) DM->OpenNotice();
}

void MainSceneUI::DoRetryLoad() {
  if (DM && DM->PlayerLoadFailed) DM->RetryPlayerData();
}
