// Objects, lookups, frame order, creation and destruction.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/assert.h"
#include "platform/compat.h"
#include "platform/device.h"
#include "platform/ui.h"
#include "support/Harness.h"

using namespace eng;

namespace {

// Records every hook it receives as "<label>:<hook>" into a shared journal.
struct Probe : Component {
  Probe(std::vector<std::string>* j, std::string l) : journal(j), label(std::move(l)) {}
  std::vector<std::string>* journal;
  std::string label;
  void OnCreate() override { journal->push_back(label + ":create"); }
  void OnFirstFrame() override { journal->push_back(label + ":first"); }
  void OnFrame() override { journal->push_back(label + ":frame"); }
  void OnContact(GameObject& other) override {
    journal->push_back(label + ":contact:" + other.Name());
  }
};

struct Counted : Component {
  explicit Counted(int* d) : destroyed(d) {}
  ~Counted() override { ++*destroyed; }
  int* destroyed;
};

struct Marker : Component {};
struct Other : Component {};

}  // namespace

TEST(Objects, HierarchyLookupsAndWorldPositions) {
  Harness h;
  GameObject& root = h.rt.CreateRoot("Root");
  root.SetAnchoredPosition({540, 960});
  GameObject& a = root.AddChild("A");
  a.SetAnchoredPosition({10, -20});
  GameObject& a1 = a.AddChild("A1");
  a1.SetLocalPosition({1, 2, 3});
  GameObject& b = root.AddChild("B");
  auto& mRoot = root.Add<Marker>();
  auto& mA1 = a1.Add<Marker>();
  auto& mB = b.Add<Marker>();
  a.Add<Other>();

  EXPECT_FLOAT_EQ(a1.WorldPosition().x, 551);
  EXPECT_FLOAT_EQ(a1.WorldPosition().y, 942);
  a1.SetWorldPosition({0, 0, 0});
  EXPECT_FLOAT_EQ(a1.LocalPosition().x, -550);
  EXPECT_FLOAT_EQ(a1.WorldPosition().x, 0);

  EXPECT_EQ((root.GetAllInChildren<Marker>()), (std::vector<Marker*>{&mRoot, &mA1, &mB}));
  EXPECT_EQ(a1.GetInParents<Marker>(), &mA1);
  EXPECT_EQ(a.GetInParents<Marker>(), &mRoot);
  EXPECT_EQ(b.GetInParents<Other>(), nullptr);
  EXPECT_EQ(root.FindChild("A1"), &a1);
  EXPECT_EQ(root.FindChild("Root"), nullptr);
  EXPECT_EQ(h.rt.Find("B"), &b);
  EXPECT_EQ(h.rt.Find(a1.Id()), &a1);

  a.SetActive(false);
  EXPECT_FALSE(a1.Active());
  EXPECT_TRUE(a1.ActiveSelf());
  EXPECT_TRUE(b.Active());
}

TEST(Objects, FrameOrderAndLateComponents) {
  Harness h;
  std::vector<std::string> j;
  GameObject& root = h.rt.CreateRoot("Root");
  // A component that, on its first OnFrame, adds another component: that one waits a frame.
  struct Adder : Component {
    std::vector<std::string>* j;
    bool added = false;
    void OnFrame() override {
      if (added) return;
      added = true;
      Object().AddChild("Late").Add<Probe>(j, "late");
    }
  };
  root.Add<Probe>(&j, "a");
  root.AddChild("Child").Add<Probe>(&j, "b");
  root.Add<Adder>().j = &j;
  EXPECT_EQ(j, (std::vector<std::string>{"a:create", "b:create"}));  // outside a batch: at once
  j.clear();
  h.Step();
  // Adder sits after "a" on the root, so "late" is created between the two OnFrame calls.
  EXPECT_EQ(j,
            (std::vector<std::string>{"a:first", "b:first", "a:frame", "late:create", "b:frame"}));
  j.clear();
  h.Step();
  EXPECT_EQ(j, (std::vector<std::string>{"late:first", "a:frame", "b:frame", "late:frame"}));
}

TEST(Objects, InactiveObjectsGetNoHooksUntilActivated) {
  Harness h;
  std::vector<std::string> j;
  GameObject& root = h.rt.CreateRoot("Root");
  root.SetActive(false);
  root.AddChild("C").Add<Probe>(&j, "c");
  j.clear();
  h.Step(3);
  EXPECT_TRUE(j.empty());
  root.SetActive(true);
  h.Step();
  EXPECT_EQ(j, (std::vector<std::string>{"c:first", "c:frame"}));
}

// A freed object's memory is kept for the next objects; under AddressSanitizer it stays
// poisoned while it waits, so reading a freed object through a stale pointer is still caught.
TEST(Objects, AFreedObjectIsCaughtWhenReadUnderAddressSanitizer) {
#if !defined(SB_ADDRESS_SANITIZER)
  GTEST_SKIP() << "needs AddressSanitizer";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Harness h;
  GameObject* stale = &h.rt.CreateRoot("Gone");
  GameObject* kept = &h.rt.CreateRoot("Kept");
  h.rt.Destroy(*stale);
  h.Step();  // freed at the end of the frame, its memory kept for the next object
  EXPECT_DEATH(
      {
        volatile size_t n = stale->Name().size();
        (void)n;
      },
      "use-after-(poison|free)");
  GameObject& next = h.rt.CreateRoot("Next");  // takes the kept memory back, unpoisoned
  EXPECT_EQ(next.Name(), "Next");
  EXPECT_EQ(kept->Name(), "Kept");
#endif
}

// A class with only one of the two frame hooks still waits for its object to be active and
// gets that hook, beside one with neither (which never needs starting).
TEST(Objects, AComponentWithOneFrameHookGetsItOnceItsObjectIsActive) {
  struct FirstOnly : Component {
    std::vector<std::string>* j = nullptr;
    void OnFirstFrame() override { j->push_back("first-only:first"); }
  };
  struct FrameOnly : Component {
    std::vector<std::string>* j = nullptr;
    void OnFrame() override { j->push_back("frame-only:frame"); }
  };
  Harness h;
  std::vector<std::string> j;
  GameObject& root = h.rt.CreateRoot("Root");
  root.SetActive(false);
  GameObject& o = root.AddChild("O");
  o.Add<Marker>();
  o.Add<FirstOnly>().j = &j;
  o.Add<Marker>();
  o.Add<FrameOnly>().j = &j;
  h.Step(2);
  EXPECT_TRUE(j.empty());
  root.SetActive(true);
  h.Step(2);
  EXPECT_EQ(j,
            (std::vector<std::string>{"first-only:first", "frame-only:frame", "frame-only:frame"}));
}

TEST(Objects, SpawnRunsOnCreateInHierarchyOrderAfterWiringAndAppliesRootSprite) {
  Harness h;
  std::vector<std::string> j;
  h.rt.RegisterSprite("Pic/Robot/3", 64, 32);
  h.rt.RegisterTemplate("Prefabs/Inner", [&](GameObject& r) { r.Add<Probe>(&j, "inner"); });
  // OnCreate of the outer root spawns another template: that one is created inside it.
  struct SpawnsOnCreate : Component {
    std::vector<std::string>* j;
    void OnCreate() override {
      j->push_back("root:create");
      Rt().Spawn(*Rt().LoadTemplate("Prefabs/Inner"), &Object());
      j->push_back("root:after-inner");
    }
  };
  h.rt.RegisterTemplate("Prefabs/Outer", [&](GameObject& r) {
    r.Add<Image>();
    r.Add<SpawnsOnCreate>().j = &j;
    GameObject& c = r.AddChild("C");
    c.Add<Probe>(&j, "c");
    j.push_back("built");  // no OnCreate may have run yet
  });
  Template* t = h.rt.LoadTemplate("Prefabs/Outer");
  ASSERT_NE(t, nullptr);
  t->SetRootSprite(h.rt.LoadSprite("Pic/Robot/3"));
  GameObject* o = h.rt.Spawn(*t, nullptr);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->Name(), "Outer");
  EXPECT_EQ(j, (std::vector<std::string>{"built", "root:create", "inner:create", "root:after-inner",
                                         "c:create"}));
  EXPECT_EQ(o->Get<Image>()->sprite, h.rt.LoadSprite("Pic/Robot/3"));
  // The override persists on the template for later spawns.
  EXPECT_EQ(h.rt.Spawn(*t, nullptr)->Get<Image>()->sprite->width, 64);
}

TEST(Objects, DestroyedObjectIsDeadAtOnceAndFreedAtTheEndOfTheFrame) {
  Harness h;
  std::vector<std::string> j;
  int freed = 0;
  GameObject& root = h.rt.CreateRoot("Root");
  // First component destroys its own object during OnFrame; the second must not run.
  bool aliveAfter = true;
  int freedDuringFrame = -1;
  struct SelfDestroy : Component {
    int* freed;
    bool* aliveAfter;
    int* freedDuringFrame;
    void OnFrame() override {
      Rt().Destroy(Object());
      *aliveAfter = Object().IsAlive();  // still safe to touch our own object
      *freedDuringFrame = *freed;        // nothing freed yet
    }
  };
  GameObject& victim = root.AddChild("Victim");
  auto& sd = victim.Add<SelfDestroy>();
  sd.freed = &freed;
  sd.aliveAfter = &aliveAfter;
  sd.freedDuringFrame = &freedDuringFrame;
  victim.Add<Probe>(&j, "victim");
  victim.AddChild("Kid").Add<Counted>(&freed);
  victim.Add<Counted>(&freed);
  const ObjectId vid = victim.Id(), kidId = victim.Children()[0]->Id();
  Weak<SelfDestroy> weak(&sd);
  j.clear();
  h.Step();
  EXPECT_FALSE(aliveAfter);
  EXPECT_EQ(freedDuringFrame, 0);
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(j, (std::vector<std::string>{"victim:first"}));
  EXPECT_EQ(h.rt.Find(vid), nullptr);
  EXPECT_EQ(h.rt.Find(kidId), nullptr);
  EXPECT_EQ(h.rt.Find("Kid"), nullptr);
  EXPECT_EQ(weak.Get(), nullptr);
  EXPECT_TRUE(root.Children().empty());
  // A fresh object may take the slot but never the id.
  GameObject& fresh = root.AddChild("Fresh");
  EXPECT_NE(fresh.Id(), vid);
  EXPECT_NE(fresh.Id(), kidId);
  EXPECT_EQ(h.rt.Find(vid), nullptr);
}

TEST(Objects, DestroyOutsideAFrameFreesAtTheEndOfTheNextFrame) {
  Harness h;
  int freed = 0;
  GameObject& o = h.rt.CreateRoot("X");
  o.Add<Counted>(&freed);
  h.rt.Destroy(o);
  EXPECT_FALSE(o.IsAlive());
  EXPECT_EQ(h.rt.Find("X"), nullptr);
  EXPECT_EQ(freed, 0);
  h.Step();
  EXPECT_EQ(freed, 1);
  EXPECT_TRUE(h.rt.Roots().empty());
}

TEST(Objects, DelayedDestructionCountsScaledTime) {
  Harness h;
  GameObject& o = h.rt.CreateRoot("X");
  h.rt.Destroy(o, 0.5f);
  h.Step(20);
  EXPECT_TRUE(o.IsAlive());
  h.rt.SetTimeScale(0);
  h.Step(600);  // ten seconds frozen
  EXPECT_NE(h.rt.Find("X"), nullptr);
  EXPECT_FLOAT_EQ(h.rt.DeltaTime(), 0);
  h.rt.SetTimeScale(1);
  h.Step(9);
  EXPECT_NE(h.rt.Find("X"), nullptr);
  h.Step(1);  // the 30th scaled frame: 0.5 s
  EXPECT_EQ(h.rt.Find("X"), nullptr);

  // Several waiting: each goes when its own time comes, whichever was asked first.
  GameObject& late = h.rt.CreateRoot("Late");
  GameObject& early = h.rt.CreateRoot("Early");
  h.rt.Destroy(late, 1.0f);
  h.rt.Destroy(early, 0.25f);
  h.Step(16);
  EXPECT_EQ(h.rt.Find("Early"), nullptr);
  EXPECT_NE(h.rt.Find("Late"), nullptr);
  h.Step(45);
  EXPECT_EQ(h.rt.Find("Late"), nullptr);
}

TEST(Objects, ExceptionInAHookIsLoggedWithTheObjectNameAndTheFrameGoesOn) {
  Harness h;
  std::vector<std::string> j;
  struct Thrower : Component {
    void OnFrame() override { throw std::runtime_error("boom"); }
  };
  GameObject& r = h.rt.CreateRoot("Bad");
  r.Add<Thrower>();
  r.Add<Probe>(&j, "after");
  h.Step(2);
  EXPECT_EQ(h.rt.FrameCount(), 2u);
  EXPECT_TRUE(h.rt.Logger().Contains("OnFrame of Bad: boom"));
  EXPECT_EQ(std::count(j.begin(), j.end(), "after:frame"), 2);
}

TEST(Scenes, LoadSceneIsDeferredAndKeepsTheOverlay) {
  Harness h;
  int freed = 0;
  h.rt.RegisterScene("One", [&](Runtime& rt) { rt.CreateRoot("Canvas").Add<Counted>(&freed); });
  std::vector<std::string> j;
  h.rt.RegisterScene("Two", [&](Runtime& rt) {
    rt.CreateRoot("First").Add<Probe>(&j, "first");
    rt.CreateRoot("Second").AddChild("Inner").Add<Probe>(&j, "inner");
    j.push_back("built");
  });
  h.rt.LoadSceneNow("One");
  h.rt.Overlay().AddChild("Panel");
  ASSERT_NE(h.rt.Find("Canvas"), nullptr);
  struct Switcher : Component {
    void OnFrame() override {
      Rt().LoadScene("Two");
      stillThere = Rt().Find("Canvas") != nullptr;
    }
    bool stillThere = false;
  };
  auto& sw = h.rt.Find("Canvas")->Add<Switcher>();
  h.Step();
  EXPECT_EQ(freed, 1);
  (void)sw;
  EXPECT_EQ(h.rt.SceneName(), "Two");
  EXPECT_EQ(h.rt.Find("Canvas"), nullptr);
  EXPECT_NE(h.rt.Find("Panel"), nullptr);
  ASSERT_EQ(h.rt.Roots().size(), 2u);
  EXPECT_EQ(h.rt.Roots()[0]->Name(), "First");
  EXPECT_EQ(j, (std::vector<std::string>{"built", "first:create", "inner:create"}));
  h.rt.LoadSceneNow("Missing");  // logged, nothing changes
  EXPECT_EQ(h.rt.SceneName(), "Two");
  EXPECT_TRUE(h.rt.Logger().Contains("Unknown scene Missing"));
}

TEST(Runtime, TwoRuntimesAreIndependent) {
  Harness a, b;
  struct Counter {
    int n = 0;
  };
  a.rt.Shared<Counter>().n = 5;
  EXPECT_EQ(b.rt.Shared<Counter>().n, 0);
  a.rt.CreateRoot("OnlyInA");
  EXPECT_EQ(b.rt.Find("OnlyInA"), nullptr);
  a.rt.SetTimeScale(0);
  b.Step();
  EXPECT_GT(b.rt.DeltaTime(), 0);
  // Same seed, same draws; draws in one do not move the other.
  for (int i = 0; i < 5; ++i) a.rt.RandomInt(0, 100);
  Harness c;
  for (int i = 0; i < 5; ++i) c.rt.RandomInt(0, 100);
  EXPECT_EQ(a.rt.RandomInt(0, 1000000), c.rt.RandomInt(0, 1000000));
}

TEST(Runtime, LogKeepsTheLastLinesAndDeviceHasASilentDefault) {
  Harness h;
  std::vector<std::string> sunk;
  h.rt.Logger().SetSink([&](LogLevel, const std::string& t) { sunk.push_back(t); });
  for (int i = 0; i < 2500; ++i) h.rt.Logger().Info("line " + std::to_string(i));
  EXPECT_EQ(h.rt.Logger().Lines().size(), 2000u);
  EXPECT_EQ(h.rt.Logger().Lines().front(), "line 500");
  EXPECT_FALSE(h.rt.Logger().Contains("line 499"));
  EXPECT_EQ(sunk.size(), 2500u);

  Device& d = h.rt.Dev();
  EXPECT_TRUE(d.HasPermission("android.permission.CAMERA"));
  Device mine;
  h.rt.Svc().device = &mine;
  EXPECT_EQ(&h.rt.Dev(), &mine);
}

// A call the runtime's contract forbids aborts at the check in debug and sanitizer builds; a
// release build logs it, ignores the call and goes on.
TEST(Runtime, ProgrammerErrorsAbortOrAreLoggedAndIgnored) {
  struct NestedStep : Component {
    void OnFrame() override { Rt().Step(1 / 60.0f); }
  };
  struct Case {
    const char* name;
    std::function<void(Harness&)> misuse;
    const char* logged;
    std::function<bool(Harness&)> recovered;
  };
  const auto overlayAlive = [](Harness& h) { return h.rt.Overlay().IsAlive(); };
  const Case cases[] = {
      {"destroying the Overlay",
       [](Harness& h) {
         h.rt.Destroy(h.rt.Overlay());
         h.Step();
       },
       "The Overlay root cannot be destroyed", overlayAlive},
      {"destroying the Overlay later",
       [](Harness& h) {
         h.rt.Destroy(h.rt.Overlay(), 0.05f);
         h.Step(10);
       },
       "The Overlay root cannot be destroyed", overlayAlive},
      {"Step from inside a frame",
       [](Harness& h) {
         h.rt.CreateRoot("Nested").Add<NestedStep>();
         h.Step();
       },
       "Step called from inside a frame",
       [](Harness& h) { return h.rt.FrameCount() == 1; }},  // the nested Step did not run
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
#if GTEST_HAS_DEATH_TEST  // not under node
    if constexpr (kAssertAborts) {
      EXPECT_DEATH(
          {
            Harness h;
            c.misuse(h);
          },
          c.logged);
    } else
#endif
    {
      Harness h;
      c.misuse(h);
      EXPECT_TRUE(h.rt.Logger().Contains(c.logged));
      EXPECT_TRUE(c.recovered(h));
      const uint64_t frames = h.rt.FrameCount();
      h.Step();  // the runtime goes on
      EXPECT_EQ(h.rt.FrameCount(), frames + 1);
    }
  }
}

TEST(Objects, TreeAndSubtreeVersionsChangeWithWhatAWalkCouldFindAndNothingElse) {
  Harness h;
  GameObject& root = h.rt.CreateRoot("Root");
  GameObject& a = root.AddChild("A");
  GameObject& beside = root.AddChild("Beside");
  h.Step();
  struct Change {
    const char* what;
    std::function<void()> apply;
    bool counts;
  };
  const std::vector<Change> changes = {
      {"move",
       [&] {
         a.SetAnchoredPosition({5, 5});
       },
       false},
      {"resize",
       [&] {
         a.SetSize({3, 3});
       },
       false},
      {"a frame", [&] { h.Step(); }, false},
      {"text of a label", [&] { a.Add<Text>(); }, true},
      {"rename", [&] { a.SetName("B"); }, true},
      {"re-tag", [&] { a.SetTag("Obstacle"); }, true},
      {"switch off", [&] { a.SetActive(false); }, true},
      {"switch off again", [&] { a.SetActive(false); }, false},
      {"switch on", [&] { a.SetActive(true); }, true},
      {"new child", [&] { a.AddChild("C"); }, true},
      {"destroy", [&] { h.rt.Destroy(*a.Children().front()); }, true},
      {"free at the frame's end", [&] { h.Step(); }, true},
  };
  for (const Change& c : changes) {
    const uint64_t before = h.rt.TreeVersion();
    const uint64_t rootBefore = root.SubtreeVersion(), aBefore = a.SubtreeVersion();
    const uint64_t besideBefore = beside.SubtreeVersion();
    c.apply();
    EXPECT_EQ(h.rt.TreeVersion() != before, c.counts) << c.what;
    // Every change here is in A's tree (A or its child), so in Root's, and never beside it.
    EXPECT_EQ(a.SubtreeVersion() != aBefore, c.counts) << c.what;
    EXPECT_EQ(root.SubtreeVersion() != rootBefore, c.counts) << c.what;
    EXPECT_EQ(beside.SubtreeVersion(), besideBefore) << c.what;
  }
}

// The frame order is kept up to date in place as objects are made, get components and are
// freed. Random changes between frames, and after each frame the OnFrame calls must follow a
// fresh walk of the hierarchy: roots in the order made, then the Overlay; on each object its
// components in the order added, then its children.
TEST(Objects, FrameOrderFollowsTheHierarchyThroughEveryChange) {
  Harness h;
  std::vector<std::string> journal;
  std::mt19937 rng(7);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  int labels = 0;
  auto probe = [&](GameObject& o) { o.Add<Probe>(&journal, std::to_string(++labels)); };

  auto expected = [&] {
    std::vector<std::string> out;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
      if (!o.IsAlive()) return;
      for (const auto& c : o.Components())
        if (auto* p = dynamic_cast<Probe*>(c.get())) out.push_back(p->label + ":frame");
      for (const GameObject* child : o.Children()) walk(*child);
    };
    for (const GameObject* r : h.rt.Roots()) walk(*r);
    walk(h.rt.Overlay());
    return out;
  };
  auto live = [&] {
    std::vector<GameObject*> out;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
      if (!o.IsAlive()) return;
      out.push_back(&o);
      for (GameObject* child : o.Children()) walk(*child);
    };
    for (GameObject* r : h.rt.Roots()) walk(*r);
    walk(h.rt.Overlay());
    return out;
  };

  probe(h.rt.CreateRoot("Root"));
  for (int round = 0; round < 300; ++round) {
    for (int change = 0; change < 6; ++change) {
      std::vector<GameObject*> all = live();
      GameObject& o = *all[pick(all.size())];
      switch (pick(9)) {
        case 0:
        case 1:
        case 2: {  // a child, last among its siblings, often with a probe
          GameObject& c = o.AddChild("C");
          if (pick(3) != 0) probe(c);
          break;
        }
        case 3:  // a component on an object that may already have children
          probe(o);
          if (pick(2) == 0) o.Add<Marker>();  // no OnFrame: not in the order
          break;
        case 4:
          probe(h.rt.CreateRoot("R"));
          break;
        case 5:  // a probe on an object destroyed before the frame
          if (&o == &h.rt.Overlay()) break;
          probe(o);
          h.rt.Destroy(o);
          break;
        case 6:  // a descendant destroyed before its ancestor, both freed at the frame's end
          if (o.Parent() && o.Parent() != &h.rt.Overlay()) {
            h.rt.Destroy(o);
            h.rt.Destroy(*o.Parent());
          }
          break;
        case 7:
        case 8:
          if (&o != &h.rt.Overlay() && all.size() > 12) h.rt.Destroy(o);
          break;
      }
    }
    if (round % 50 == 49) {  // now and then a big tree at once
      GameObject& big = h.rt.CreateRoot("Big");
      for (int i = 0; i < 100; ++i) probe(big.AddChild("B"));
    }
    const std::vector<std::string> want = expected();
    journal.clear();
    h.Step();
    std::erase_if(journal, [](const std::string& s) { return !s.ends_with(":frame"); });
    ASSERT_EQ(journal, want) << "round " << round;
  }
}
