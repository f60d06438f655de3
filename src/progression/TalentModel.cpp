/*
 * Keeps one talent cell in step with its record by rewriting picture and label on every frame, and
 * passes clicks on to the screen; before Ini supplies the links, frames and clicks do nothing.
 */
#include "progression/TalentModel.h"

#include "progression/CreateTalentModel.h"
#include "progression/TalentFormula.h"

void TalentModel::OnCreate() {
  B = Object().Get<eng::Button>();
  if (B) B->onClick = [this] { OpenIntro(); };
  T = Object().GetAllInChildren<eng::Text>();
  I = Object().GetAllInChildren<eng::Image>();
}

void TalentModel::Ini(Talent& t, CreateTalentModel& screen) {
  MyT = &t;
  CTM = &screen;
}

void TalentModel::OpenIntro() {
  if (CTM && MyT) CTM->OpenIntro(*MyT);
}

void TalentModel::OnFrame() {
  if (!MyT) return;
  if (I.size() > 1) I[1]->sprite = MyT->Spr;
  if (!T.empty()) T[0]->text = "Lv." + std::to_string(MyT->Level) + " " + TalentFormula::Name(*MyT);
}
