/*
 * Runs the day's three sign-in rewards as a small state machine. HasRegistered is the tier
 * reached, StartRegister marks a claim waiting for its advertisement, and StartShow keeps that
 * advertisement from being shown twice. A press in DoRegister pays the free tier at once; for the
 * other two it only starts loading, and OnFrame shows the advertisement and pays. UpdateButton
 * computes the amounts that GetReward later adds, so it must run before a claim.
 */
#include "progression/RegisterManager.h"

#include <cmath>

#include "ads/AdIni.h"
#include "ads/InterstitialAd.h"
#include "ads/RewardAd.h"
#include "platform/clock.h"
#include "platform/format.h"

namespace {

const char* const kInterstitialEvent = "{\"#AdType\":\"Interstitial\", \"#AdPos\":\"Register\"}";
const char* const kRewardEvent = "{\"#AdType\":\"Reward\", \"#AdPos\":\"Register\"}";

}  // namespace

void RegisterManager::OnCreate() {
  Money.Value = "0";
  AdExp.Value = "0";
  DM = Object().GetInParents<DataManager>();
  auto buttons = Object().GetAllInChildren<eng::Button>();
  if (!buttons.empty()) B = buttons[0];
  IA = Object().GetInParents<InterstitialAd>();
  RA = Object().GetInParents<RewardAd>();
}

void RegisterManager::UpdateButton() {
  ss = "";
  // From the third press without a reward the button goes off and the texts stay as they are.
  if (LoadTime > 2) {
    if (B) B->interactable = false;
    return;
  }
  if (MyRegister->HasRegistered > 2) {
    if (B) B->interactable = false;
    ss = "今日签到完毕\n提升等级增加奖励~";
  }
  // At level 10, 10^2.8 is about 630.96, so r is "631" and the free tier gives 30 × 631 = 18930
  // souls.
  const std::string r = eng::FormatFixed(std::pow(static_cast<float>(PD->Level), 2.8f), 0);
  switch (MyRegister->HasRegistered) {
    case 0:
      Money.Value = "30";
      Money.Multiple(r);
      AdExp.Value = "0";
      ss = "当日登陆登录免费\n领取1倍奖励\n灵魂:" + Money.Show();
      break;
    case 1:
      Money.Value = "120";
      Money.Multiple(r);
      AdExp.Value = "3";
      ss = "观看插屏广告\n领取4倍奖励\n灵魂:" + Money.Show() + "\n额外星辉:" + AdExp.Show();
      break;
    case 2:
      Money.Value = "900";
      Money.Multiple(r);
      AdExp.Value = "25";
      ss = "观看激励视频\n领取30倍奖励\n灵魂:" + Money.Show() + "\n额外星辉:" + AdExp.Show();
      break;
    default:
      break;
  }
  // Replaces only the text; the amounts computed above still apply.
  if (TestMode) ss = "今日已签到一次\n签到奖励不够?\n下载正式版体验更多->\n在论坛内有帖子直达";
  if (RewardText) RewardText->text = ss;
  if (DateText) DateText->text = eng::FormatDate(MyRegister->RegisterTime);
}

void RegisterManager::GetReward() {
  PD->Money.Add(Money.Value);
  PD->AdExp.Add(AdExp.Value);
  Rt().PlaySound("Sound/Coin");
  // The tier must advance before UpdateButton below, which prices the next reward from it.
  MyRegister->HasRegistered += 1;
  DM->PlayerDataUpload();
  // Clearing both flags makes the next tier wait for a new press and its own advertisement.
  StartRegister = false;
  StartShow = false;
  UpdateButton();
}

void RegisterManager::DoRegister() {
  if (!IsIni) return;  // nothing to claim before the player data is ready
  const int tier = MyRegister->HasRegistered;
  if (tier == 0) {
    GetReward();
    return;
  }
  if (tier != 1 && tier != 2) return;  // the day is used up
  StartRegister = true;
  LoadTime += 1;
  if (tier == 1 && IA) IA->LoadInterstitialAd();
  if (tier == 2 && RA) RA->LoadRewardVideoAd();
  UpdateButton();
}

void RegisterManager::OnFrame() {
  if (!DM || DM->Gaming) return;
  if (!IsIni) {
    if (!DM->DataIni || !DM->PD) return;
    MyRegister = DM->MyRegister.get();
    PD = DM->PD.get();
    // A new calendar day (either direction) starts the day's rewards again.
    const eng::DateTime now = eng::LocalNow(Rt());
    const eng::DateTime& last = MyRegister->RegisterTime;
    if (now.day != last.day || now.month != last.month || now.year != last.year) {
      MyRegister->RegisterTime = now;
      MyRegister->HasRegistered = 0;
    }
    // Read before UpdateButton, which picks the text by it.
    if (const AdIni* ads = Object().GetInParents<AdIni>()) TestMode = ads->TestMode;
    UpdateButton();
    IsIni = true;
  }
  if (!StartRegister) return;

  if (MyRegister->HasRegistered == 1) {
    if (!StartShow && IA && IA->CanShow) {
      StartShow = true;
      IA->ShowInterstitialAd();
    }
    if (StartShow) {
      DM->EventUpload("#WatchAd", kInterstitialEvent);
      // Comes on top of the tier's 3, so this claim adds 4 starlight in all.
      PD->AdExp.Add("1");
      // Reset before GetReward, because UpdateButton returns early while LoadTime is above 2.
      LoadTime = 0;
      GetReward();
      // HasRegistered is now 2; without this return the video block below would run in the same
      // frame, with no press for it.
      return;
    }
  }

  if (MyRegister->HasRegistered == 2) {
    if (!StartShow) {
      if (!RA || !RA->CanShow) return;
      StartShow = true;
      RA->ShowRewardVideoAd();
    }
    // Unlike the interstitial, which pays in the frame it is shown, the video pays only once
    // CanGetReward is set, possibly many frames later.
    if (RA && RA->CanGetReward) {
      DM->EventUpload("#WatchAd", kRewardEvent);
      // Added to the tier's 25, making 35 starlight.
      PD->AdExp.Add("10");
      LoadTime = 0;
      GetReward();
    }
  }
}

void RegisterManager::DoClose() {
  Rt().Destroy(Object());
}
