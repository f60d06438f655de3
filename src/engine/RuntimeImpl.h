#pragma once
// The runtime's private state (src/engine only): the object table, the frame's lists, scenes,
// templates, resources, contacts, input and tasks.

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/AssetIndex.h"
#include "engine/ContactSolver.h"
#include "engine/PointerRouter.h"
#include "engine/Rng.h"
#include "platform/clock.h"
#include "platform/device.h"
#include "platform/engine.h"
#include "platform/task.h"

namespace eng {

struct Runtime::Impl {
  explicit Impl(Runtime& r, RuntimeConfig c);
  ~Impl();

  // A component with its object's id: the id is checked before the pointer is followed.
  struct Ref {
    Component* c;
    ObjectId id;
  };
  struct Slot {
    GameObject* obj = nullptr;  // made by MakeObject, given back by RecycleObject
    uint32_t generation = 1;
    uint64_t born = 0;   // creation count: siblings are kept in the order they were made
    uint32_t depth = 0;  // ancestors above the object
  };
  struct Delayed {
    ObjectId id;
    double due;  // scaled seconds since start
  };
  // One creation batch (Spawn or scene build): OnCreate waits until the tree is wired.
  struct Batch {
    std::vector<GameObject*> roots;
    std::vector<Ref> added;
  };
  struct TaskRec {
    Task::Handle h;
    std::shared_ptr<TaskLife> life;
    ObjectId owner;
  };

  Runtime& rt;
  RuntimeConfig cfg;

  // objects
  // Freed objects' memory, kept for the next objects (a run makes and frees tens of thousands,
  // a few at a time); poisoned for AddressSanitizer while it waits, so a stale pointer is still
  // caught.
  std::vector<void*> spareObjects;
  std::vector<Slot> slots;  // slot 0 stays empty (index 0 = no object)
  std::vector<uint32_t> freeSlots;
  std::vector<GameObject*> roots;
  uint64_t births = 0;
  GameObject* overlay = nullptr;
  std::vector<ObjectId> destroyed;  // subtree roots to free at the end of the frame
  std::vector<Delayed> delayed;
  // No delayed destruction is due before this (a bound: frees may have removed the first).
  double delayedFirst = std::numeric_limits<double>::infinity();
  bool freedSome = false;

  // frame
  bool inFrame = false;
  uint64_t frame = 0;
  float realDt = 0, timeScale = 1;  // the scaled step is Runtime::dt_
  double scaledTime = 0;

  // hooks
  std::vector<Ref> unstarted, unstartedScratch;
  // Components with an OnFrame, in hierarchy order. Kept up to date in place: components
  // attached since the last frame wait in orderAdded and are merged in when the next frame
  // begins; a freed subtree's components are cut out before it is freed. A dead object's
  // components stay until it is freed (the frame loop skips them).
  std::vector<Ref> order, orderScratch;
  std::vector<Ref> orderAdded;
  bool orderDirty = true;  // rebuild from the tree instead (at the start, or after big changes)
  struct Placed {
    size_t at;  // index in order before which it goes
    Ref r;
  };
  std::vector<Placed> orderPlaced;
  std::vector<std::pair<size_t, size_t>> orderCuts;
  std::deque<Batch> batches;
  std::vector<Batch> spareBatches;                    // closed batches' lists, kept for reuse
  std::vector<std::vector<GameObject*>> spareStacks;  // CloseBatch's walks, the same
  std::vector<GameObject*> walk, markScratch, freeScratch;

  // scenes, templates, resources
  std::unordered_map<std::string, SceneBuilder> scenes;
  std::string sceneName;
  std::string pendingScene;
  bool hasPendingScene = false;
  bool replacingScene = false;  // SwitchScene is destroying the old scene's roots
  std::unordered_map<std::string, std::unique_ptr<Template>> templates;
  AssetIndex assets;

  ContactSolver contacts;
  std::vector<ContactSolver::Pair> began;
  PointerRouter pointer;

  std::shared_ptr<TaskQueue> queue = std::make_shared<TaskQueue>();
  std::vector<TaskRec> tasks;

  Rng rng;
  std::function<DateTime()> clockSource;
  Device silentDevice;
  std::string clickSound;  // played on every delivered click

  // object table
  GameObject& NewObject(std::string name, GameObject* parent);
  GameObject* MakeObject(ObjectId id, std::string name, GameObject* parent);
  void RecycleObject(GameObject* o);
  bool Holds(ObjectId id) const;  // the slot still holds this object (live or dead)
  void MarkDead(GameObject& o);
  void FreeDestroyed();
  void FreeSubtree(GameObject* o);
  void DropOwnedTasks();

  // creation
  void Attached(Component& c);
  void OpenBatch();
  void CloseBatch();
  void Create(Component& c);

  // frame steps
  void RunFirstFrames();
  void RunContacts();
  void RunFrames();
  void RunDelayed();
  void EndFrame();
  void RebuildOrder();
  void MergeAdded();
  void CutFromOrder(const std::vector<ObjectId>& roots);
  bool Precedes(const GameObject* a, const GameObject* b) const;  // in hierarchy order
  void SweepTasks();
  void SwitchScene(const std::string& name);

  // hooks run guarded: an exception is logged with the object's name and the frame goes on
  template <class Fn>
  void Guard(Component& c, const char* hook, Fn&& fn);
  [[gnu::cold]] void HookFailed(Component& c, const char* hook);  // in a catch block: logs it
  void Shutdown();
};

}  // namespace eng
