#include "flow/GameEnd.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "ads/AdIni.h"
#include "platform/format.h"

namespace {

constexpr eng::Color kRed{1, 0, 0, 1};
const char* const kInterstitialReviveEvent = R"({"#AdType":"Interstitial", "#AdPos":"Revive"})";
const char* const kRewardReviveEvent = R"({"#AdType":"Reward", "#AdPos":"Revive"})";

int Digits(const MyNumber& n) {
  return static_cast<int>(n.Value.size());
}

}  // namespace

int GameEnd::ScoreMark(int digits) {
  if (digits <= 3) return 1;
  if (digits <= 7) return 2;
  if (digits <= 12) return 3;
  if (digits <= 18) return 4;
  if (digits <= 25) return 5;
  if (digits <= 33) return 6;
  return 7;
}

int GameEnd::MoneyMark(int digits) {
  if (digits <= 2) return 1;
  return std::min(digits - 1, 7);  // 3 digits: 2, ..., 8 or more: 7
}

void GameEnd::OnCreate() {
  eng::Runtime& rt = Rt();
  rt.PlaySound("Sound/Lose");
  // 1. Hub, template, canvas.
  DM = Object().GetInParents<DataManager>();
  GameStagePre = rt.LoadTemplate("Prefabs/GameStage");
  CanvasTrans = rt.Find("Canvas");
  if (!DM || !DM->PD) {
    rt.Logger().Error("GameEnd: no DataManager with a profile above the screen; it stays idle");
    DM = nullptr;
    return;
  }
  // 2. Texts and badges.
  Ini();
  // 3. The ad placements.
  IA = Object().GetInParents<InterstitialAd>();
  RA = Object().GetInParents<RewardAd>();
  if (!IA || !RA) rt.Logger().Warn("GameEnd: ad placements missing; only the free revive works");
}

void GameEnd::Ini() {
  // 1. The run.
  GS = DM->GS.get();
  // 2. Ads off: say so.
  const AdIni* ini = Object().GetInParents<AdIni>();
  TestMode = ini && ini->TestMode;
  if (TestMode && Tips) Tips->text = "第1次复活免费\n下载正式版体验更多->";
  // 3. Score.
  if (Score) Score->text = GS->Score.Show();
  // 4. Experience from the score's digit count.
  const int64_t L = Digits(GS->Score);
  const int64_t exp = L * (L / 4 + 1) * 5;
  ExpValue = static_cast<int>(std::min<int64_t>(exp, std::numeric_limits<int32_t>::max()));
  if (Exp) Exp->text = std::to_string(ExpValue);
  // 5. Souls.
  if (Money) Money->text = GS->Money.Show();
  // 6-7. Revives used; all four gone turns the button off.
  if (Revive) Revive->text = std::to_string(GS->ReviveTimes) + " / 4";
  if (GS->ReviveTimes >= 4) {
    if (ReviveButton) ReviveButton->interactable = false;
    if (Revive) Revive->color = kRed;
  }
  // 8. Badges.
  ShowMark(ScoreImage, ScoreMark(static_cast<int>(L)));
  ShowMark(ExpImage, ScoreMark(static_cast<int>(L)));
  ShowMark(MoneyImage, MoneyMark(Digits(GS->Money)));
}

void GameEnd::ShowMark(std::array<eng::Image*, 2>& pair, int k) {
  const eng::Sprite* mark = k <= DM->TotalMark ? DM->MarkSpr[k] : nullptr;
  for (eng::Image* image : pair)
    if (image) image->sprite = mark;
}

void GameEnd::DoRevive() {
  if (!DM || End || Closed) return;
  // 1. Pressed.
  Reviving = true;
  // 2. The free revive.
  if (GS->ReviveTimes == 0) ReviveSucceed();
  // 3-4. Ask for the ad the next revive needs (after a free revive: preload it).
  if ((GS->ReviveTimes == 1 || GS->ReviveTimes == 2) && IA) IA->LoadInterstitialAd();
  if (GS->ReviveTimes == 3 && RA) RA->LoadRewardVideoAd();
  // 5. At most five presses per screen.
  LoadTime += 1;
  if (LoadTime >= 5 && ReviveButton) ReviveButton->interactable = false;
}

void GameEnd::OnFrame() {
  if (!DM || End || Closed) return;
  const int times = GS->ReviveTimes;
  if (times == 1 || times == 2) {
    // An interstitial revive: granted in the frame the ad is shown.
    if (Reviving && !StartShow && IA && IA->CanShow) {
      StartShow = true;
      IA->ShowInterstitialAd();
    }
    if (StartShow) {
      DM->EventUpload("#WatchAd", kInterstitialReviveEvent);
      DM->PD->AdExp.Add("1");
      ReviveSucceed();
    }
  } else if (times == 3) {
    // A rewarded-video revive: granted once the video has paid.
    if (Reviving && !StartShow && RA && RA->CanShow) {
      StartShow = true;
      RA->ShowRewardVideoAd();
    }
    if (StartShow && RA && RA->CanGetReward) {
      DM->EventUpload("#WatchAd", kRewardReviveEvent);
      DM->PD->AdExp.Add("10");
      ReviveSucceed();
    }
  }
}

void GameEnd::ReviveSucceed() {
  eng::Runtime& rt = Rt();
  GS->ReviveTimes += 1;
  if (GameStagePre)
    rt.Spawn(*GameStagePre, CanvasTrans);
  else
    rt.Logger().Error("GameEnd: no \"Prefabs/GameStage\"; the revive has nowhere to go");
  End = true;
  rt.Destroy(Object());
}

void GameEnd::DoClose() {
  if (!DM || End || Closed) return;
  Closed = true;
  PlayerData& PD = *DM->PD;
  // 1. The daily leaderboard.
  if (GS->Score.Compare("50000")) DM->ScoreUpload(GS->Score);
  // 2. Best score.
  if (GS->Score.Compare(PD.HighestScore)) PD.HighestScore.Value = GS->Score.Value;
  // 3. Souls.
  PD.Money.Add(GS->Money.Value);
  Rt().PlaySound("Sound/Coin");
  // 4. Experience; this also saves the profile with the new best score and souls.
  DM->AddExp(std::to_string(ExpValue));
  // 5. The run summary.
  if (GS->Score.Compare("100"))
    DM->EventUpload("#PlayGame", "{\"#Score\":\"" + GS->Score.Value + "\", \"#Time\":\"" +
                                     eng::FormatFixed(GS->TotalTime, 2) + "\", \"#Revive\":\"" +
                                     std::to_string(GS->ReviveTimes) + "\"}");
  // 6. Back to the menu.
  DM->Gaming = false;
  Rt().Destroy(Object());
}
