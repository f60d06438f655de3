// Trigger contacts between colliders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "platform/contacts.h"
#include "support/Harness.h"

using namespace eng;

namespace {

struct Journal {
  std::vector<std::string> lines;
};

struct Hits : Component {
  explicit Hits(Journal* j) : journal(j) {}
  Journal* journal;
  bool destroyOther = false;
  void OnContact(GameObject& other) override {
    // A side destroyed earlier in the step is marked: no lookup finds it any more.
    const bool found = Rt().Find(other.Id()) == &other && Rt().Find(other.Name()) == &other;
    journal->lines.push_back(Object().Name() + ">" + other.Name() + (found ? "" : " (dead)"));
    if (!destroyOther) return;
    Rt().Destroy(other);
    other.Add<Hits>(journal);  // added to a dead object: never created, so it hears nothing
  }
};

GameObject& Box(Runtime& rt, const std::string& name, Vec2 pos, Journal* j, Vec2 size = {10, 10}) {
  GameObject& o = rt.CreateRoot(name);
  o.SetAnchoredPosition(pos);
  o.SetSize(size);
  o.Add<Collider>();
  o.Add<Hits>(j);
  return o;
}

}  // namespace

TEST(Contacts, BeginOnceReachBothSidesAndBeginAgainAfterSeparating) {
  Harness h;
  Journal j;
  GameObject& a = Box(h.rt, "A", {0, 0}, &j);
  GameObject& b = Box(h.rt, "B", {100, 0}, &j);
  h.Step();
  EXPECT_TRUE(j.lines.empty());
  b.SetAnchoredPosition({5, 5});
  h.Step(3);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"A>B", "B>A"}));
  j.lines.clear();
  b.SetAnchoredPosition({10, 0});  // edges touching is not an overlap
  h.Step();
  b.SetAnchoredPosition({9, 0});
  h.Step();
  EXPECT_EQ(j.lines, (std::vector<std::string>{"A>B", "B>A"}));
  (void)a;
}

TEST(Contacts, ColliderScaleParentOffsetAndInactiveSides) {
  Harness h;
  Journal j;
  GameObject& parent = h.rt.CreateRoot("P");
  parent.SetAnchoredPosition({200, 0});
  GameObject& a = Box(h.rt, "A", {0, 0}, &j);
  GameObject& b = parent.AddChild("B");
  b.SetAnchoredPosition({-186, 0});  // world x 14: only a doubled collider reaches it
  b.SetSize({10, 10});
  b.Add<Collider>();
  b.Add<Hits>(&j);
  h.Step();
  EXPECT_TRUE(j.lines.empty());
  a.Get<Collider>()->scale = {2, 2};
  parent.SetActive(false);  // an inactive side takes no part
  h.Step();
  EXPECT_TRUE(j.lines.empty());
  parent.SetActive(true);
  h.Step();
  EXPECT_EQ(j.lines, (std::vector<std::string>{"A>B", "B>A"}));
  (void)a;
}

TEST(Contacts, ASideDestroyedInTheStepStillMeetsEveryPairTheStepFound) {
  Harness h;
  Journal j;
  // C destroys what it touches (and gives it a new listener); D overlaps C and E; E overlaps F,
  // which is destroyed before the step. Ids follow creation, so the pair C-D is delivered first.
  Box(h.rt, "C", {500, 500}, &j).Get<Hits>()->destroyOther = true;
  Box(h.rt, "D", {505, 500}, &j);
  Box(h.rt, "E", {512, 500}, &j);
  GameObject& f = Box(h.rt, "F", {519, 500}, &j);
  h.rt.Destroy(f);
  h.Step();
  EXPECT_EQ(j.lines, (std::vector<std::string>{"C>D", "D>C", "D>E", "E>D (dead)"}))
      << "the broken side meets the rest of the step; a side dead before it meets nothing";
  j.lines.clear();
  h.Step(2);
  EXPECT_TRUE(j.lines.empty()) << "freed at the end of the frame, never found again";
  EXPECT_EQ(h.rt.Find("D"), nullptr);
}

TEST(Contacts, ManyOverlapsMatchABruteForceCount) {
  Harness h;
  Journal j;
  // A grid of boxes where each overlaps exactly its right and upper neighbours.
  const int n = 12;
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y)
      Box(h.rt, std::to_string(x) + "," + std::to_string(y), {x * 8.0f, y * 8.0f}, &j);
  h.Step();
  const size_t pairs = 2 * n * (n - 1) + 2 * (n - 1) * (n - 1);  // sides and diagonals
  EXPECT_EQ(j.lines.size(), 2 * pairs);
  j.lines.clear();
  h.Step();
  EXPECT_TRUE(j.lines.empty());
}

TEST(Contacts, RandomLayoutsFindExactlyTheOverlappingPairs) {
  // Sparse fields like a run's (checked by sweeping), and crowds that share heights (handed to
  // the grid): both must find every overlapping pair once, and nothing else.
  struct Layout {
    int boxes;
    float width, height, maxSize;
  };
  for (const Layout& l : {Layout{60, 1080, 1920, 60}, Layout{300, 1080, 1920, 90},
                          Layout{200, 1080, 40, 50}, Layout{150, 200, 200, 120}}) {
    Harness h;
    Journal j;
    std::vector<GameObject*> boxes;
    for (int i = 0; i < l.boxes; ++i) {
      const Vec2 size{h.rt.RandomFloat(4, l.maxSize), h.rt.RandomFloat(4, l.maxSize)};
      const Vec2 pos{h.rt.RandomFloat(0, l.width), h.rt.RandomFloat(0, l.height)};
      boxes.push_back(&Box(h.rt, std::to_string(i), pos, &j, size));
    }
    h.Step();
    std::vector<std::string> expected;
    for (GameObject* a : boxes)
      for (GameObject* b : boxes) {
        if (a == b) continue;
        const Vec3 pa = a->WorldPosition(), pb = b->WorldPosition();
        const Vec2 sa = a->Size(), sb = b->Size();
        if (std::abs(pa.x - pb.x) < (sa.x + sb.x) / 2 && std::abs(pa.y - pb.y) < (sa.y + sb.y) / 2)
          expected.push_back(a->Name() + ">" + b->Name());
      }
    std::sort(expected.begin(), expected.end());
    std::sort(j.lines.begin(), j.lines.end());
    EXPECT_EQ(j.lines, expected) << l.boxes << " boxes in " << l.width << " x " << l.height;
    EXPECT_FALSE(expected.empty());
  }
}

TEST(Contacts, MovingBoxesMeetExactlyWhenTheyBeginToOverlap) {
  // Boxes cross each other every few steps, so their order by height keeps changing; some are
  // switched off, destroyed or made between steps, and one jumps across the field. Each step
  // must report exactly the pairs overlapping now that did not overlap at the last step.
  Harness h;
  Journal j;
  struct Mover {
    GameObject* o;
    Vec2 velocity;
  };
  std::vector<Mover> movers;
  int made = 0;
  auto make = [&] {
    const Vec2 size{h.rt.RandomFloat(10, 70), h.rt.RandomFloat(10, 70)};
    const Vec2 pos{h.rt.RandomFloat(0, 400), h.rt.RandomFloat(0, 1200)};
    movers.push_back({&Box(h.rt, std::to_string(made++), pos, &j, size),
                      {h.rt.RandomFloat(-20, 20), h.rt.RandomFloat(-60, 60)}});
  };
  for (int i = 0; i < 80; ++i) make();
  auto overlapping = [&] {
    std::vector<std::string> pairs;
    for (const Mover& a : movers)
      for (const Mover& b : movers) {
        if (a.o == b.o || !a.o->Active() || !b.o->Active()) continue;
        const Vec3 pa = a.o->WorldPosition(), pb = b.o->WorldPosition();
        const Vec2 sa = a.o->Size(), sb = b.o->Size();
        if (std::abs(pa.x - pb.x) < (sa.x + sb.x) / 2 && std::abs(pa.y - pb.y) < (sa.y + sb.y) / 2)
          pairs.push_back(a.o->Name() + ">" + b.o->Name());
      }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  };
  std::vector<std::string> before;
  size_t began = 0;
  ObjectId off;
  for (int step = 0; step < 60; ++step) {
    for (Mover& m : movers) {
      const Vec2 p = m.o->AnchoredPosition();
      m.o->SetAnchoredPosition({p.x + m.velocity.x, p.y + m.velocity.y});
    }
    if (step % 7 == 3) {
      off = movers[static_cast<size_t>(step) % movers.size()].o->Id();
      h.rt.Find(off)->SetActive(false);
    }
    if (step % 7 == 5)
      if (GameObject* o = h.rt.Find(off)) o->SetActive(true);  // back where it has moved to
    if (step % 9 == 4) {
      h.rt.Destroy(*movers.front().o);
      movers.erase(movers.begin());
      make();
    }
    if (step == 30) movers[10].o->SetAnchoredPosition({200, -500});
    j.lines.clear();
    h.Step();
    const std::vector<std::string> now = overlapping();
    std::vector<std::string> expected;
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                        std::back_inserter(expected));
    std::sort(j.lines.begin(), j.lines.end());
    EXPECT_EQ(j.lines, expected) << "step " << step;
    began += expected.size();
    before = now;
  }
  EXPECT_GT(began, 40u) << "the layout makes many new contacts";
}
