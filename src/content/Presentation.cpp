/*
 * Per-frame components that turn records into what the screens show. The animated ones (PopIn,
 * EndScreenShow, Spinner) add up real time and derive scale, opacity or text from the elapsed
 * share; MenuShow and TalentCardShow instead count a timer down and rewrite their labels when it
 * runs out. EndScreenShow copies the texts found on its first frame, so they must be written by
 * then. Target pointers are checked before use, so a template may leave out a label or badge.
 */
#include "content/Presentation.h"

#include <algorithm>
#include <cmath>

#include "ads/AdIni.h"
#include "flow/GameEnd.h"
#include "flow/GameStage.h"
#include "frontend/MainSceneUI.h"
#include "platform/format.h"
#include "progression/TalentFormula.h"
#include "progression/TalentModel.h"

namespace menu {

namespace {

// Cubic ease-out: fast at first, slow at the end. Half the time gives 1 - 0.5³ = 0.875; input
// outside 0..1 is clamped.
float EaseOut(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return 1 - (1 - t) * (1 - t) * (1 - t);
}

}  // namespace

// ---------------------------------------------------------------- pop-in

void PopIn::OnCreate() {
  // Shares a Presentation already on the object instead of adding a second one. The start values
  // are set here, so the panel is transparent before its first OnFrame.
  P = Object().Get<eng::Presentation>();
  if (!P) P = &Object().Add<eng::Presentation>();
  P->scale = StartScale;
  P->alpha = 0;
  P->popOut = true;  // and shrinks and fades out when its screen closes (drawn by the front end)
}

void PopIn::OnFrame() {
  if (!P || Elapsed >= Duration) return;
  // The cap makes the last step land on a share of exactly 1. Halfway, at 0.09 s, k is 0.875,
  // which gives scale 0.99 and alpha 0.875.
  Elapsed = std::min(Duration, Elapsed + Rt().RealDeltaTime());
  const float k = EaseOut(Elapsed / Duration);
  P->scale = StartScale + (1 - StartScale) * k;
  P->alpha = k;
}

// ---------------------------------------------------------------- end screen

std::string EndScreenShow::TextAt(const CountedText& c, float f) {
  // The end returns the saved text itself, so rounding in the scaled digits cannot change the
  // final figure.
  if (f >= 1) return c.Final;
  MyNumber n;
  // Missing digits count as zero. The multiplication below works on a copy, so the target stays
  // whole for the next frame.
  n.Value = c.Target.Value.empty() ? "0" : c.Target.Value;
  n.Multiple(eng::FormatFixed(std::clamp(f, 0.0f, 1.0f), 4));
  return c.BigForm ? n.Show() : n.Value;
}

void EndScreenShow::OnFirstFrame() {
  const GameEnd* end = Object().Get<GameEnd>();
  // Without the records there is nothing to count: Done keeps OnFrame idle and the screen's own
  // texts stay visible.
  if (!end || !end->DM || !end->GS) {
    Done = true;
    return;
  }
  const GameStat& gs = *end->GS;
  // HighestScore must still hold the previous best at this point; a score already stored there
  // would be compared with itself.
  if (NewBest) NewBest->SetActive(gs.Score.Compare(end->DM->PD->HighestScore));

  auto count = [this](eng::Text* booked, const std::string& digits, bool big) {
    if (!booked) return;
    CountedText c;
    c.Booked = booked;
    c.Target.Value = digits;
    c.BigForm = big;
    c.Final = booked->text;
    // The counting label takes the booked text's place and look; the booked text is hidden.
    eng::GameObject& o = booked->Object();
    // A sibling of the booked text, so the same anchored position puts it in the same place.
    eng::GameObject& shown = o.Parent()->AddChild(o.Name() + "Count");
    shown.SetAnchoredPosition(o.AnchoredPosition());
    shown.SetSize(o.Size());
    eng::Text& t = shown.Add<eng::Text>();
    t.fontSize = booked->fontSize;
    t.color = booked->color;
    t.align = booked->align;
    t.bold = booked->bold;
    t.outline = booked->outline;
    t.outlineColor = booked->outlineColor;
    c.Shown = &t;
    t.text = TextAt(c, 0);
    eng::Presentation* hide = o.Get<eng::Presentation>();
    if (!hide) hide = &o.Add<eng::Presentation>();
    // Hidden through alpha, not SetActive: the object stays active with its text intact, and
    // OnFrame sets alpha back to 1 when the count ends.
    hide->alpha = 0;
    Counts.push_back(c);
  };
  count(end->Score, gs.Score.Value, true);
  count(end->Exp, std::to_string(end->ExpValue), false);
  count(end->Money, gs.Money.Value, true);
}

void EndScreenShow::OnFrame() {
  if (Done) return;
  Elapsed += Rt().RealDeltaTime();
  const float f = Elapsed >= Duration ? 1.0f : EaseOut(Elapsed / Duration);
  for (CountedText& c : Counts) {
    if (!c.Shown) continue;
    c.Shown->text = TextAt(c, f);
    // Copied each frame, so a colour change on the booked text during the count also reaches the
    // visible label.
    c.Shown->color = c.Booked->color;
  }
  if (f < 1) return;
  // The count ends on the booked texts themselves.
  for (CountedText& c : Counts) {
    if (c.Shown) c.Shown->Object().SetActive(false);
    if (auto* p = c.Booked->Object().Get<eng::Presentation>()) p->alpha = 1;
  }
  Done = true;
}

// ---------------------------------------------------------------- stage screen

void StageScreenShow::OnCreate() {
  GS = Object().Get<GameStage>();
  // The end screen creates this screen in its revive, before it removes itself.
  const eng::GameObject* end = Rt().Find("GameEnd");
  // Decided once, at creation, while the end screen still exists; its later removal does not
  // change the title.
  AfterRevive = end && end->IsAlive() && end->Get<GameEnd>();
  if (Title) Title->text = AfterRevive ? "复活成功！" : "达成目标！";
}

void StageScreenShow::OnFrame() {
  // ChooseId counts from 1, so 0 (also used when there is no GameStage) leaves all three badges
  // off.
  const int chosen = GS ? GS->ChooseId : 0;
  for (int i = 0; i < 3; ++i)
    if (Chosen[i]) Chosen[i]->SetActive(chosen == i + 1);
}

// ---------------------------------------------------------------- main menu

bool MenuShow::SignInReady(const Register& r, const eng::DateTime& now, bool adsOff) {
  const eng::DateTime& last = r.RegisterTime;
  // All three parts are needed: 5 May and 5 June share a day number and differ only in month.
  if (now.day != last.day || now.month != last.month || now.year != last.year) return true;
  // Same day with one claim made: still ready with ads, not ready with ads off.
  return adsOff ? r.HasRegistered == 0 : r.HasRegistered < 3;
}

bool MenuShow::TalentAffordable(const PlayerData& pd, int totalTalent) {
  // Talents start at index 1. The cap keeps the loop inside the list: 10 talents announced with 8
  // slots stops at 7, and an empty list gives -1, so nothing is read.
  const int n = std::min<int>(totalTalent, static_cast<int>(pd.T.size()) - 1);
  for (int i = 1; i <= n; ++i) {
    if (pd.T[i].Level >= 20) continue;
    Talent copy = pd.T[i];  // the price formula writes into its record: use a copy
    const MyNumber& need = TalentFormula::UpgradeNeed(copy);
    // The equality test makes a balance of exactly the price count as affordable.
    if (pd.Money.Compare(need) || pd.Money.Value == need.Value) return true;
  }
  return false;
}

std::string MenuShow::Short(const MyNumber& n) {
  // The reference keeps the temporary string alive until the return. Empty digits read as "0";
  // 9999999 stays whole, while 10000000 goes to Show().
  const std::string& v = n.Value.empty() ? std::string("0") : n.Value;
  return v.size() <= 7 ? v : n.Show();
}

void MenuShow::OnFrame() {
  DataManager* DM = UI ? UI->DM : nullptr;
  // These returns come before the timer moves, so it stands still during a run. It starts at 0, so
  // the first live frame refreshes at once.
  if (!DM || !DM->DataIni || DM->Gaming || !DM->PD) return;
  Timer -= Rt().RealDeltaTime();
  if (Timer > 0) return;
  Timer = RefreshTime;
  Refresh();
}

void MenuShow::Refresh() {
  DataManager* DM = UI ? UI->DM : nullptr;
  if (!DM || !DM->PD) return;
  PlayerData& PD = *DM->PD;
  if (Souls) Souls->text = PD.Money.Show();
  if (Starlight) Starlight->text = PD.AdExp.Show();
  if (ExpNeed) ExpNeed->text = Short(PD.Exp) + " / " + Short(PD.NeedExp());
  if (RegisterDot && DM->MyRegister) {
    // With no AdIni among the parents, ads count as on and all three tiers apply.
    const AdIni* ads = Object().GetInParents<AdIni>();
    RegisterDot->SetActive(SignInReady(*DM->MyRegister, eng::LocalNow(Rt()), ads && ads->TestMode));
  }
  if (TalentDot) TalentDot->SetActive(TalentAffordable(PD, DM->TotalTalent));
}

// ---------------------------------------------------------------- talent cards

std::string TalentCardShow::EffectLine(const Talent& t) {
  // The effect is a fraction: 0.125 is written as 12.5%.
  return TalentFormula::EffectName(t) + " " +
         eng::FormatFixed(TalentFormula::EffectValue(t) * 100, 1) + "%";
}

std::string TalentCardShow::PriceLine(const Talent& t) {
  if (t.Level >= 20) return "已满级";
  Talent copy = t;  // the price formula writes into its record: use a copy
  return "下一级：" + TalentFormula::UpgradeNeed(copy).Show();
}

void TalentCardShow::OnFrame() {
  Timer -= Rt().RealDeltaTime();
  if (Timer > 0) return;
  // Reset before the talent is looked up, so a card without one tries again after 0.25 s rather
  // than every frame.
  Timer = RefreshTime;
  const TalentModel* model = Object().Get<TalentModel>();
  if (!model || !model->MyT) return;
  if (Effect) Effect->text = EffectLine(*model->MyT);
  if (Price) Price->text = PriceLine(*model->MyT);
}

// ---------------------------------------------------------------- loading spinner

void Spinner::OnFrame() {
  // A failed load waits for the player, not for the network: no spinning then.
  const DataManager* dm = Object().GetInParents<DataManager>();
  if (dm && dm->PlayerLoadFailed) {
    for (eng::Image* d : Dot)
      if (d) d->color.a = 0;
    // Elapsed is kept, so a retry continues the turn from where it stopped and the code below sets
    // the opacities again.
    return;
  }
  Elapsed = std::fmod(Elapsed + Rt().RealDeltaTime(), Period);
  const float head = Elapsed / Period * Dots;
  for (int i = 0; i < static_cast<int>(Dot.size()); ++i) {
    // Brightest at the head, fading over the dots behind it.
    const float behind = std::fmod(head - static_cast<float>(i) + Dots, static_cast<float>(Dots));
    // Adding Dots before fmod keeps the distance positive: head 1 and dot 3 give 6 behind, so
    // alpha is 0.2 + 0.8 × 0.25 = 0.4. The dot at the head gets 1, and none falls below 0.2.
    if (Dot[i]) Dot[i]->color.a = 0.2f + 0.8f * (1 - behind / Dots);
  }
}

// ---------------------------------------------------------------- readable labels

eng::Color ContrastOutline::RimFor(eng::Color c) {
  // Perceived brightness, with green weighing most. kInk comes to about 0.18 and gets the white
  // rim; kGold, about 0.81, gets the dark one. The text's alpha plays no part.
  const float l = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  return l < 0.5f ? eng::Color{1, 1, 1, 1} : eng::Color{0.08f, 0.08f, 0.12f, 1};
}

void ContrastOutline::OnFrame() {
  if (eng::Text* t = Object().Get<eng::Text>()) {
    t->outline = true;
    t->outlineColor = RimFor(t->color);
  }
}

}  // namespace menu
