#pragma once
// Rules and steps shared by row blocks and super blocks: what a hit and a kill pay, the
// colours, and the set-up, label and hit steps both kinds run on their own fields.
//
// One instance lives in the runtime (Rt().Shared<BlockRules>()): it keeps the score factor text
// of each block kind with the exact inputs it was written from, and writes it again whenever
// one of them changes, so a hit reads the same text as if it were written for that hit.

#include <cstdint>
#include <string>

#include "bignum/MyNumber.h"
#include "data/Difficulty.h"
#include "data/TalentEffect.h"
#include "platform/compat.h"
#include "platform/engine.h"

class GameControl;

class BlockRules {
 public:
  // Score per point of damage, written "0.000": (ScoreMultipleRate + 1) + ScoreMultiple,
  // tripled for a super block.
  static std::string ScoreFactor(const TalentEffect& TE, const Difficulty& D, bool Super);
  // Souls for one kill: whole part of (StageTimes / 10 + 1) × (StageTimes + 1).
  static int Souls(int StageTimes);
  // The colour picked by a random integer 1..4: red, black, blue, green.
  static eng::Color PickColor(int pick);

  // ScoreFactor, written again only when its inputs differ from the last call for that kind.
  const std::string& CurrentScoreFactor(const TalentEffect& TE, const Difficulty& D, bool Super) {
    FactorText& cached = factors_[Super ? 1 : 0];
    if (!cached.written || cached.rate != eng::BitCast<uint32_t>(TE.ScoreMultipleRate) ||
        cached.spawn != eng::BitCast<uint32_t>(D.BlockSpawnRate) ||
        cached.multipleRate != eng::BitCast<uint32_t>(D.BlockMultipleRate) ||
        cached.ini != eng::BitCast<uint32_t>(D.BlockIni)) {
      WriteScoreFactor(cached, TE, D, Super);
    }
    return cached.text;
  }
  // What one wound of Damage pays at factor f (Damage Multiple f), worked out again only for a
  // pair of texts other than the last two (the projectiles of a run carry one damage text).
  const std::string& WoundScore(const std::string& Damage, const std::string& f);

  // The steps both block kinds share; Block is BlockControl or SuperBlockControl.
  // At creation: the label, the scratch number and the screen size.
  template <class Block>
  static void AtCreation(Block& b);
  template <class Block>
  static void Ini(Block& b, const std::string& _Durability, GameControl* _GC);
  template <class Block>
  static void UpdateText(Block& b);
  // Whether a hit counts at all: set up, and not destroyed earlier in this frame.
  template <class Block>
  static bool TakesHits(const Block& b);
  // The wound or the kill of one hit of Damage, paying f per point.
  template <class Block>
  static void ApplyHit(Block& b, const std::string& Damage, const std::string& f);

 private:
  struct FactorText {
    bool written = false;
    // Bit patterns of the float inputs: the talent rate and the three the difficulty's
    // ScoreMultiple is worked out from.
    uint32_t rate = 0, spawn = 0, multipleRate = 0, ini = 0;
    std::string text;
  };
  FactorText factors_[2];  // row block, super block
  static void WriteScoreFactor(FactorText& cached, const TalentEffect& TE, const Difficulty& D,
                               bool Super);
  struct ScoreText {
    bool written = false;
    std::string damage, factor, score;
  };
  ScoreText scores_[2];
  size_t nextScore_ = 0;  // the entry a new pair replaces
  MyNumber scratch_;
};
