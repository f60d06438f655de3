#pragma once
// Headless test harness: a Runtime driven with a fixed step and a scripted pointer.
//
//   Harness h;                         // empty runtime, 1/60 s steps, log echo off
//   Harness h(Harness::WithContent);   // with every template and scene of content/
//   h.rt.LoadSceneNow("MainScene");
//   h.Step(10);                        // ten frames
//   h.Press("StartButton");            // pointer down on its centre, a frame, up, a frame
//   h.HasText("开始");                  // some active, live label contains the fragment
//
// The assets folder is the repository's (SB_ASSETS_DIR) when the test target defines it.
// Call h.rt.Logger().SetEcho(true) to see the log while debugging a test.

#include <string>
#include <vector>

#include "platform/engine.h"

struct Harness {
  enum Options { Empty = 0, WithContent = 1 };

  static eng::RuntimeConfig DefaultConfig() {
    eng::RuntimeConfig c;
#ifdef SB_ASSETS_DIR
    c.assetsDir = SB_ASSETS_DIR;
#endif
    return c;
  }

  explicit Harness(Options o = Empty, eng::RuntimeConfig cfg = DefaultConfig());

  eng::Runtime rt;
  float step = 1.0f / 60.0f;  // seconds of real time per frame

  void Step(int frames = 1);
  void StepSeconds(float seconds);  // as many frames as make up that much real time

  // Scripted pointer: takes effect on the next Step.
  void Hold(eng::Vec2 pos);
  void Release();
  // A real click through the runtime on the object's centre: down, one frame, up, one frame.
  // True when the click reached this object's button.
  bool Press(eng::GameObject& o);
  bool Press(const std::string& name);  // false when no live object has that name

  // Labels of live, active objects (every root and the Overlay), in hierarchy order.
  std::vector<std::string> Texts() const;
  bool HasText(const std::string& fragment) const;
  // The object of the first such label containing the fragment, or nullptr.
  eng::GameObject* FindText(const std::string& fragment) const;
};
