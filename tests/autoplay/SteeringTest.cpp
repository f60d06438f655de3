// Steering on a small hand-built field: the piece at the bottom, blocks and items above it.
#include <gtest/gtest.h>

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

  // A strong block passing at the piece's height in column 3 bars the way to column 4.
  Field g;
  g.Item(4, 900);
  g.Block(3, -60, "999\nE9");
  autoplay::Steering t;
  EXPECT_NE(g.Settle(t), 4);
}

TEST(Steering, ReadsLabelsAndPlacesAgainWhenNothingElseChanged) {
  // Between these frames no object is made, renamed or switched: what the steering found
  // last time is read again, and must show the block's new label and position.
  Field f;
  f.Block(2, 900, "1\nE0");
  autoplay::Steering s;
  EXPECT_EQ(f.Settle(s), 2);
  eng::GameObject* block = f.root->FindChild("Block");
  block->FindChild("Text")->Get<eng::Text>()->text = "999\nE9";
  EXPECT_NE(f.Settle(s), 2) << "a block too strong to destroy in time";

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
