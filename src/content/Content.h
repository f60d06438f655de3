#pragma once
// The game's content: every "Prefabs/..." template and the two scenes, built in code.
#include "platform/engine.h"

// Registers everything below with the runtime.
void RegisterContent(eng::Runtime& rt);

void RegisterRunTemplates(eng::Runtime& rt);       // the game field and what lives in it
void RegisterFlowTemplates(eng::Runtime& rt);      // stage reward and end screens
void RegisterMenuTemplates(eng::Runtime& rt);      // difficulty, talents, robots, characters, ...
void RegisterMainScene(eng::Runtime& rt);          // "MainScene"
void RegisterLoginScene(eng::Runtime& rt);         // "LoginScene"
void RegisterSettingsTemplates(eng::Runtime& rt);  // the settings panel

// The gear at the main menu's top right that opens the settings panel.
void AddSettingsButton(eng::GameObject& menuObject);
// The scene's music (menu loop, run loop while the hub's Gaming flag is up).
void AddMusic(eng::GameObject& canvas);
