/*
 * Carries the block logic on the fields of whichever component is passed in. AtCreation and then
 * Ini prepare a block; for each hit BlockControl asks TakesHits, fetches a factor text and calls
 * ApplyHit, which wounds or destroys. Payments go into the run's Score and Money, after which the
 * field refreshes its labels. The shared instance caches factor and wound texts, so repeated equal
 * hits skip that arithmetic.
 */
#include "run/BlockRules.h"

#include <array>
#include <charconv>
#include <string_view>

#include "platform/compat.h"
#include "platform/format.h"
#include "platform/ui.h"
#include "run/BlockControl.h"
#include "run/GameControl.h"
#include "run/SuperBlockControl.h"

std::string BlockRules::ScoreFactor(const TalentEffect& TE, const Difficulty& D, bool Super) {
  // With a talent rate of 0.5 and a ScoreMultiple of 0.25 the factor is 1.75, or 5.25 for a super
  // block.
  float f = (TE.ScoreMultipleRate + 1) + D.ScoreMultiple();
  if (Super) f = f * 3;
  return eng::FormatFixed(f, 3);
}

int BlockRules::Souls(int StageTimes) {
  const float s = static_cast<float>(StageTimes);
  // StageTimes 3 gives 1.3 x 4 = 5.2, so 5 souls; StageTimes 0 still pays 1.
  const float souls = (s / 10.0f + 1.0f) * (s + 1.0f);
  return static_cast<int>(souls);
}

eng::Color BlockRules::PickColor(int pick) {
  switch (pick) {
    case 1:
      return {1, 0, 0, 1};
    case 2:
      return {0, 0, 0, 1};
    case 3:
      return {0, 0, 1, 1};
    default:
      return {0, 1, 0, 1};
  }
}

// Stores the text together with the four bit patterns CurrentScoreFactor compares. A further input
// to the formula needs a key in both places, or a stale factor would go on paying.
void BlockRules::WriteScoreFactor(FactorText& cached, const TalentEffect& TE, const Difficulty& D,
                                  bool Super) {
  cached.text = ScoreFactor(TE, D, Super);
  cached.rate = eng::BitCast<uint32_t>(TE.ScoreMultipleRate);
  cached.spawn = eng::BitCast<uint32_t>(D.BlockSpawnRate);
  cached.multipleRate = eng::BitCast<uint32_t>(D.BlockMultipleRate);
  cached.ini = eng::BitCast<uint32_t>(D.BlockIni);
  cached.written = true;
}

const std::string& BlockRules::WoundScore(const std::string& Damage, const std::string& f) {
  for (const ScoreText& s : scores_) {
    if (s.written && s.damage == Damage && s.factor == f) return s.score;
  }
  // The two entries are replaced in turn. The returned reference points into an entry, so a later
  // call with a new pair can overwrite the text behind it.
  ScoreText& s = scores_[nextScore_];
  nextScore_ = (nextScore_ + 1) % 2;
  scratch_.Value = Damage;
  scratch_.Multiple(f);
  s.score = scratch_.Value;
  s.damage = Damage;
  s.factor = f;
  s.written = true;
  return s.score;
}

template <class Block>
void BlockRules::AtCreation(Block& b) {
  auto texts = b.Object().template GetAllInChildren<eng::Text>();
  b.T = texts.empty() ? nullptr : texts.front();
  b.Rules = &b.Rt().template Shared<BlockRules>();
  b.Temp = MyNumber{};
  b.width = static_cast<float>(b.Rt().ScreenWidth());
  b.height = static_cast<float>(b.Rt().ScreenHeight());
}

template <class Block>
void BlockRules::Ini(Block& b, const std::string& _Durability, GameControl* _GC) {
  // 1. Links.
  b.GC = _GC;
  b.GS = b.GC ? b.GC->GS : nullptr;
  // 2. Durability.
  b.Durability = MyNumber{};
  b.Durability.Value = _Durability;
  b.OriginalDurability = MyNumber{};
  b.OriginalDurability.Value = _Durability;
  // 3. Colour.
  b.MyColor = PickColor(b.Rt().RandomInt(1, 5));
  if (auto* image = b.Object().template Get<eng::Image>()) image->color = b.MyColor;
  // 4. Ready.
  b.UpdateText();
  // Without a field or its run state the block stays unready, and TakesHits then turns hits away
  // before ApplyHit dereferences GS and GC.
  b.IsIni = b.GC != nullptr && b.GS != nullptr;
}

namespace {

// Whether a label reads main + "\nE" + sub, for sub of one or two digits, compared in place
// (no text is built: most hits leave the label as it was).
bool LabelReads(const std::string& label, const std::string& main, int32_t sub) {
  const size_t m = main.size();
  // The length test comes first, which keeps every index below inside the label: "\nE" plus one
  // digit is 3 characters, plus two digits 4.
  if (label.size() != m + (sub < 10 ? 3 : 4)) return false;
  for (size_t k = 0; k < m; ++k) {
    if (label[k] != main[k]) return false;
  }
  if (label[m] != '\n' || label[m + 1] != 'E') return false;
  if (sub < 10) return label[m + 2] == static_cast<char>('0' + sub);
  return label[m + 2] == static_cast<char>('0' + sub / 10) &&
         label[m + 3] == static_cast<char>('0' + sub % 10);
}

}  // namespace

template <class Block>
void BlockRules::UpdateText(Block& b) {
  // Check runs before Main and Sub are read for the label, and it runs even for a block that has
  // no label.
  b.Durability.Check(3);
  if (!b.T) return;
  // Main + "\nE" + Sub, written into the label only when it reads differently.
  const std::string& main = b.Durability.Main;
  const int32_t sub = b.Durability.Sub;
  if (sub >= 0 && sub < 100 && LabelReads(b.T->text, main, sub)) return;
  std::array<char, 32> label;
  // Room for Main, the two characters "\nE" and up to 11 for a 32-bit integer with its sign; a
  // Main longer than 19 characters takes the string route instead.
  if (main.size() + 2 + 11 > label.size()) {
    b.T->text.assign(main).append("\nE").append(std::to_string(sub));
    return;
  }
  char* end = label.data();
  for (char ch : main) *end++ = ch;
  *end++ = '\n';
  *end++ = 'E';
  end = std::to_chars(end, label.data() + label.size(), sub).ptr;
  const std::string_view text(label.data(), static_cast<size_t>(end - label.data()));
  if (b.T->text != text) b.T->text.assign(text);
}

template <class Block>
bool BlockRules::TakesHits(const Block& b) {
  return b.IsIni && b.Durability.Value != "0";
}

// Call only after TakesHits has returned true, since GS and GC are used unchecked.
template <class Block>
void BlockRules::ApplyHit(Block& b, const std::string& Damage, const std::string& f) {
  GameStat& GS = *b.GS;
  // Compare holds only while durability exceeds the damage, so a hit exactly equal to what is left
  // destroys the block.
  if (b.Durability.Compare(Damage)) {
    // 3. A wound: score for the damage, a shorter bar.
    b.Durability.Minus(Damage);
    BlockRules& rules = b.Rules ? *b.Rules : b.Rt().template Shared<BlockRules>();
    GS.Score.Add(rules.WoundScore(Damage, f));
    // The bar: durability x 190 / original, read as a number (its text only when the leading
    // digits cannot tell).
    uint64_t length = 0;
    // Half the durability left gives length 95: the fill is then centred at -47.5 and 95 wide, so
    // its left end stays at -95 while the right end recedes.
    if (MyNumber::ShortRatio(b.Durability.Value, 190, b.OriginalDurability.Value, length)) {
      b.CurLength = static_cast<float>(length);
    } else {
      b.Temp.Value = b.Durability.Value;
      b.Temp.MultipleDevide("190", b.OriginalDurability.Value);
      b.CurLength = eng::ParseFloat(b.Temp.Value).value_or(0);
    }
    if (b.ChangeTrans) {
      b.ChangeTrans->SetAnchoredPosition({b.CurLength * 0.5f - 95, 0});
      b.ChangeTrans->SetSize({b.CurLength, 130});
    }
    b.UpdateText();
    b.GC->BigScoreText();
    return;
  }
  // 4. The hit destroys the block: score for the rest, souls, debris.
  b.Temp.Value = b.Durability.Value;
  b.Temp.Multiple(f);
  GS.Score.Add(b.Temp.Value);
  GS.Money.Add(std::to_string(Souls(GS.StageTimes)));
  b.GC->BreakBlock(b.Object().WorldPosition(), b.MyColor);
  b.Rt().PlaySound("Sound/Break");
  // Marks the block as dead for TakesHits, so another projectile touching it in the same frame
  // cannot collect score and souls again.
  b.Durability.Value = "0";
  b.GC->BigScoreText();
  b.Rt().Destroy(b.Object());
}

// The template bodies live in this source file, so other files can link only against the instances
// listed here; a new block kind needs its own five lines.
template void BlockRules::AtCreation(BlockControl&);
template void BlockRules::AtCreation(SuperBlockControl&);
template void BlockRules::Ini(BlockControl&, const std::string&, GameControl*);
template void BlockRules::Ini(SuperBlockControl&, const std::string&, GameControl*);
template void BlockRules::UpdateText(BlockControl&);
template void BlockRules::UpdateText(SuperBlockControl&);
template bool BlockRules::TakesHits(const BlockControl&);
template bool BlockRules::TakesHits(const SuperBlockControl&);
template void BlockRules::ApplyHit(BlockControl&, const std::string&, const std::string&);
template void BlockRules::ApplyHit(SuperBlockControl&, const std::string&, const std::string&);
