// Steering on a small hand-built field: the piece at the bottom, blocks and items above it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "autoplay/Steering.h"
#include "platform/ui.h"
#include "support/Harness.h"

namespace {

struct Field {
  Harness h;
  eng::GameObject* root;
  eng::GameObject* piece;
  Field() {
    root = &h.rt.CreateRoot("GameField");
    root->SetAnchoredPosition({540, 960});
    root->SetSize({1080, 1920});
    piece = &root->AddChild("Player");
    piece->SetAnchoredPosition({0, 240 - 960});  // column 2, 240 above the bottom
    piece->SetSize({90, 90});
    Label(*piece, "Damage", "1\nE0");
  }
  static void Label(eng::GameObject& parent, const std::string& name, const std::string& text) {
    parent.AddChild(name).Add<eng::Text>().text = text;
  }
  // A block in column c (0..4) with its bottom `height` above the piece's top.
  void Block(int c, float height, const std::string& durability) {
    eng::GameObject& b = root->AddChild("Block");
    b.SetTag("Obstacle");
    b.SetSize({190, 130});
    b.SetAnchoredPosition({108 + 216.0f * c - 540, 240 + 45 + height + 65 - 960});
    Label(b, "Text", durability);
  }
  void Item(int c, float y) {
    eng::GameObject& i = root->AddChild("Item");
    i.SetSize({110, 110});
    i.SetAnchoredPosition({108 + 216.0f * c - 540, y - 960});
  }
  // Steps the steering until the pointer settles; returns the chosen column.
  int Settle(autoplay::Steering& s) {
    for (int i = 0; i < 10; ++i) s.Next(*root, 1.0f / 60, false);
    return s.Column();
  }
};

TEST(Steering, LeavesAColumnWhoseBlockCannotBeDestroyedInTime) {
  Field f;
  f.Block(2, 400, "999\nE9");
  autoplay::Steering s;
  const int c = f.Settle(s);
  EXPECT_NE(c, 2);
  EXPECT_NEAR(s.Next(*f.root, 1.0f / 60, false).x, 108 + 216.0f * c, 0.5f);
}

TEST(Steering, StaysUnderABlockItCanDestroy) {
  Field f;
  f.Block(2, 900, "1\nE0");
  autoplay::Steering s;
  EXPECT_EQ(f.Settle(s), 2);
}

TEST(Steering, GoesForAnItemInASafeColumnButNotThroughABlock) {
  Field f;
  f.Item(4, 900);
  autoplay::Steering s;
  EXPECT_EQ(f.Settle(s), 4);

  // A strong block passing at the piece's height bars the way to the item beyond it, on
  // either side.
  for (const auto& [item, block] : {std::pair{4, 3}, std::pair{0, 1}}) {
    Field g;
    g.Item(item, 900);
    g.Block(block, -60, "999\nE9");
    autoplay::Steering t;
    EXPECT_NE(g.Settle(t), item) << "through column " << block;
  }

  // The item's column is worth most, but a block too strong to destroy comes down in it.
  Field k;
  k.Item(4, 900);
  k.Block(4, 400, "999\nE9");
  autoplay::Steering u;
  EXPECT_NE(k.Settle(u), 4);
}

TEST(Steering, ReadsLabelsAndPlacesAgainWhenNothingElseChanged) {
  // Between these frames no object is made, renamed or switched: what the steering found
  // last time is read again, and must show the block's new label and position. A label that
  // keeps its length and changes in one place makes the block too strong to destroy in time.
  const std::string zeros(16, '0');
  for (const auto& [before, after] : std::vector<std::pair<std::string, std::string>>{
           {"1\nE0", "999\nE9"},  // a longer label
           {"1\nE0", "1\nE9"},
           {"01\nE00", "01\nE09"},
           {"001\nE0000", "001\nE0009"},
           {"001\nE0000", "901\nE0000"},
           {"001\nE" + zeros, "001\nE9" + zeros.substr(1)}}) {
    Field f;
    f.Block(2, 900, before);
    autoplay::Steering s;
    EXPECT_EQ(f.Settle(s), 2) << before;
    eng::GameObject* block = f.root->FindChild("Block");
    block->FindChild("Text")->Get<eng::Text>()->text = after;
    EXPECT_NE(f.Settle(s), 2) << before << " -> " << after;
  }

  Field g;
  g.Block(2, 900, "999\nE9");
  autoplay::Steering t;
  EXPECT_NE(g.Settle(t), 2);
  g.root->FindChild("Block")->SetAnchoredPosition({108 + 216.0f * 2 - 540, 1800});
  EXPECT_EQ(g.Settle(t), 2) << "the block moved out of reach above the screen";
}

TEST(Steering, WalksAgainOnlyThePartOfTheFieldThatChangedAndReadsTheRestAgain) {
  // Blocks in a row of their own and an effects layer beside it, as on the game's field.
  struct Case {
    const char* what;
    bool addToRow;  // the change is a new block in the row; otherwise a new effect
  };
  for (const Case& k : {Case{"a strong block joins the row", true},
                        Case{"the row's block grows strong while an effect is made", false}}) {
    Field f;
    eng::GameObject& row = f.root->AddChild("Row");
    eng::GameObject& effects = f.root->AddChild("Effects");
    eng::GameObject& block = row.AddChild("Block");
    block.SetTag("Obstacle");
    block.SetSize({190, 130});
    block.SetAnchoredPosition({108 + 216.0f * 2 - 540, 240 + 45 + 900 + 65 - 960});
    Field::Label(block, "Text", "1\nE0");
    autoplay::Steering s;
    ASSERT_EQ(f.Settle(s), 2) << k.what;
    if (k.addToRow) {
      eng::GameObject& strong = row.AddChild("Block");
      strong.SetTag("Obstacle");
      strong.SetSize({190, 130});
      strong.SetAnchoredPosition({108 + 216.0f * 2 - 540, 240 + 45 + 400 + 65 - 960});
      Field::Label(strong, "Text", "999\nE9");
      EXPECT_NE(f.Settle(s), 2) << k.what;
    } else {
      // A new effect every frame: the field is walked every frame, the row never.
      block.FindChild("Text")->Get<eng::Text>()->text = "999\nE9";
      for (int i = 0; i < 10; ++i) {
        effects.AddChild("Spark");
        s.Next(*f.root, 1.0f / 60, false);
      }
      EXPECT_NE(s.Column(), 2) << k.what;
    }
  }
}

TEST(Steering, MeasuresHowFastABlockFallsWhetherItsRowIsWalkedAgainOrNot) {
  // A weak block falling at 3000 units a second: at the slowest rows' speed there would be
  // time to destroy it, at its own there is not.
  for (const bool walked : {false, true}) {
    Field f;
    eng::GameObject& row = f.root->AddChild("Row");
    eng::GameObject& block = row.AddChild("Block");
    block.SetTag("Obstacle");
    block.SetSize({190, 130});
    Field::Label(block, "Text", "1\nE0");
    float height = 1500;
    autoplay::Steering s;
    for (int frame = 0; frame < 12; ++frame) {
      block.SetAnchoredPosition({108 + 216.0f * 2 - 540, 240 + 45 + height + 65 - 960});
      if (walked) row.AddChild("Spark");  // the row's tree changes: it is walked again
      s.Next(*f.root, 1.0f / 60, false);
      height -= 50;
    }
    EXPECT_NE(s.Column(), 2) << (walked ? "the row walked every frame" : "the row read again");
  }
}

TEST(Steering, CountsEachNewProjectileOnceThroughDeathsAndOtherChanges) {
  // Projectiles in their own layer, as on the game's field; the rate the steering measures
  // must come out as the rate at which new ones were made, whichever die meanwhile.
  struct Case {
    const char* what;
    int period, made;  // `made` new ones every `period` frames
    bool killOldest, killMiddle;
    bool effect;          // an effect made every frame as well
    double rate;          // per second
    bool volley = false;  // each new one made with another inside a volley object beside it
  };
  for (const Case& k :
       {Case{"one a frame, the oldest gone", 1, 1, true, false, false, 60},
        Case{"two every third frame, one from the middle gone", 3, 2, false, true, false, 40},
        Case{"one every other frame, beside an effect a frame", 2, 1, true, true, true, 30},
        Case{"none, beside an effect a frame", 1, 0, false, false, true, 0},
        Case{"two a frame, one of them inside a volley", 1, 1, true, false, false, 120, true}}) {
    Field f;
    eng::GameObject& attacks = f.root->AddChild("Attacks");
    eng::GameObject& effects = f.root->AddChild("Effects");
    for (int i = 0; i < 6; ++i) attacks.AddChild("Attack");  // there before the first frame
    autoplay::Steering s;
    for (int frame = 0; frame < 900; ++frame) {
      if (frame % k.period == 0)
        for (int i = 0; i < k.made; ++i) {
          attacks.AddChild("Attack");
          if (k.volley) attacks.AddChild("Volley").AddChild("Attack");
        }
      const auto& shots = attacks.Children();
      if (k.killOldest && shots.size() > 8) f.h.rt.Destroy(*shots.front());
      if (k.killMiddle && shots.size() > 6) f.h.rt.Destroy(*shots[shots.size() / 2]);
      if (k.effect) effects.AddChild("Spark");
      s.Next(*f.root, 1.0f / 60, false);
      f.h.Step();  // frees the dead
    }
    EXPECT_NEAR(s.ShotsPerSecond(), k.rate, 2.0) << k.what;
  }
}

TEST(Steering, Log10OfLabel) {
  struct Case {
    const char* label;
    double log10;
  };
  for (const Case& k : {Case{"1\nE0", 0}, Case{"100\nE1", 3}, Case{"123\nE4", 6.0899},
                        Case{"5", 0.69897}, Case{"", -1}}) {
    EXPECT_NEAR(autoplay::Steering::Log10OfLabel(k.label, -1), k.log10, 1e-3) << k.label;
  }
}

}  // namespace
