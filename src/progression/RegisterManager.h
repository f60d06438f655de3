#pragma once
// The daily sign-in screen ("Prefabs/RegisterShow"). Three rewards a calendar day, in order:
// free (30 × r souls), after an interstitial (120 × r souls, 3 starlight) and after a rewarded
// video (900 × r souls, 25 starlight), with r = level^2.8 rounded. The claim button is the
// first button of the screen.

#include <string>

#include "bignum/MyNumber.h"
#include "data/DataManager.h"
#include "platform/engine.h"
#include "platform/ui.h"

class InterstitialAd;
class RewardAd;

class RegisterManager : public eng::Component {
 public:
  std::string ss;  // the reward text being built
  DataManager* DM = nullptr;
  Register* MyRegister = nullptr;
  PlayerData* PD = nullptr;
  eng::Button* B = nullptr;         // the claim button
  eng::Text* RewardText = nullptr;  // set in the template
  eng::Text* DateText = nullptr;    // set in the template
  bool IsIni = false;
  bool StartRegister = false;  // a tier 2 or 3 claim waits for its advertisement
  bool StartShow = false;      // that advertisement has been shown
  int LoadTime = 0;            // claim presses since the last reward, on this screen
  MyNumber Money;              // souls of the current tier
  MyNumber AdExp;              // starlight of the current tier
  RewardAd* RA = nullptr;
  InterstitialAd* IA = nullptr;
  bool TestMode = false;  // advertising off (copied from the ad initialiser)

  void DoRegister();
  void DoClose();

  void OnCreate() override;
  void OnFrame() override;

 private:
  void UpdateButton();
  void GetReward();
};
