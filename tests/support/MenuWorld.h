#pragma once
// A small main scene for the menu's and the progression screens' tests: "Canvas" at the screen
// centre with the data hub and the three list owners, an empty "Menu" object under it, fake
// services answering at once, and in-memory pictures (robots 1..robots, badges 1..7, talents
// and characters 1..9). The profile is a new player's unless the test changes it.
//
//   MenuWorld w;            // builds the scene; w.Ready() steps until DataIni
//   MenuWorld m{{.mainScene = true}};  // the real "MainScene" (menu = its "Menu" object)
//   w.Ready();
//   eng::GameObject* s = w.Open("Prefabs/TalentShow");  // spawned under "Menu"
//   w.h.Press(*w.Find(s, "Close"));

#include <string>

#include "data/DataManager.h"
#include "support/SignedInWorld.h"

struct MenuWorld : SignedInWorld {
  struct Options {
    int robots = 7;
    bool ads = false;  // put the ad placements on "Canvas" too
    bool adsTestMode = false;
    bool mainScene = false;   // load the game's own "MainScene" instead
    bool realAssets = false;  // the repository's pictures instead of in-memory ones
  };

  explicit MenuWorld(Options o);
  MenuWorld() : MenuWorld(Options{}) {}

  eng::GameObject* canvas = nullptr;
  eng::GameObject* menu = nullptr;
  DataManager* DM = nullptr;

  // Steps until the hub reports DataIni (fails the test after 300 frames), then one frame
  // more so the list owners have made their first pass.
  void Ready();
  PlayerData& PD() { return *DM->PD; }
  eng::GameObject* Open(const std::string& templatePath);
  // A live object by name under `root` (depth-first), or nullptr.
  static eng::GameObject* Find(eng::GameObject* root, const std::string& name);
  // The label of a button's object (its first text).
  static std::string LabelOf(eng::GameObject& button);
};
