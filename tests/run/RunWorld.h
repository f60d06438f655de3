#pragma once
// A small main scene for run tests: "Canvas" at the screen centre carrying the data hub, the
// run templates, fake services, and throw-away stage and end screens that only count how
// often they were opened. No pictures are on disk; tests register the ones they need.

#include <string>
#include <vector>

#include "data/DataManager.h"
#include "run/GameControl.h"
#include "support/SignedInWorld.h"

struct RunWorld : SignedInWorld {
  int stageOpened = 0;
  int endOpened = 0;
  DataManager* DM = nullptr;
  eng::GameObject* canvas = nullptr;

  // `sprites` are registered before the hub starts (it discovers them at start-up).
  explicit RunWorld(const std::vector<std::string>& sprites = {});

  eng::Runtime& rt() { return h.rt; }
  // Steps until the hub reports DataIni (at most `frames` frames); true when it did.
  bool WaitForData(int frames = 30);
  // The start button's road: NewGame, Gaming, then a field under "Canvas".
  GameControl* StartField();
  // A further field of the same run (after a stage screen or a revive).
  GameControl* NextField();
  // The live field's controller, or nullptr.
  GameControl* Field() const;
  // Removes the spawner of the live field, so only what a test places is on the field.
  void RemoveSpawner();
  // Holds the pointer at a screen position (the piece follows, the game never pauses).
  void Hold(float x, float y) { h.Hold({x, y}); }
};
