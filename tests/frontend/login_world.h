#pragma once
// "LoginScene" with fake services that answer at once, a recording headless device and two
// distinct credential sets. The player is signed in (platform account and cloud user) unless
// the test says otherwise.
//
//   LoginWorld w;               // or LoginWorld w{{.signedIn = false, .testMode = true}}
//   w.Answer();                 // presses the prompt's "同意并进入"
//   w.h.Step(3);
//   EXPECT_EQ(w.LabelText(), "已登录,正在跳转......");

#include <string>

#include "frontend/Login.h"
#include "frontend/PermissionRequest.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "services/HeadlessDevice.h"
#include "support/SignedInWorld.h"

struct LoginWorld : SignedInWorld {
  struct Options {
    bool signedIn = true;
    bool testMode = false;
  };

  static eng::Settings TwoSets() {
    eng::Settings s;
    s.testCredentials = {"TestClientAbCdEf01", "TestTokenAbCdEfGhIjKlMnOpQrStUvWxYz012345",
                         "https://test-abc.cloud.example"};
    s.releaseCredentials = {"RelClientZyXwVu987", "RelTokenZyXwVuTsRqPoNmLkJiHgFeDcBa9876543",
                            "https://rel-xyz.cloud.example"};
    s.privacyContractUrl = "https://example.org/privacy.html";
    return s;
  }

  explicit LoginWorld(Options o, eng::Settings settings = TwoSets())
      : SignedInWorld({.content = Harness::WithContent, .signedIn = o.signedIn}) {
    eng::Runtime& rt = h.rt;
    rt.Svc().device = &device;
    if (o.testMode) settings.loginTestMode = true;
    rt.Shared<eng::Settings>() = settings;
    rt.LoadSceneNow("LoginScene");
    Bind();
  }
  LoginWorld() : LoginWorld(Options{}) {}
  ~LoginWorld() { h.rt.Svc().device = nullptr; }

  // The scene's Login and prompt (again after the scene was loaded anew).
  void Bind() {
    eng::GameObject* canvas = h.rt.Find("Canvas");
    login = canvas ? canvas->Get<Login>() : nullptr;
    prompt = canvas ? canvas->Get<PermissionRequest>() : nullptr;
  }

  bool Answer() { return h.Press("AgreeButton"); }
  std::string LabelText() const { return login && login->Label ? login->Label->text : "?"; }
  bool PromptShown() const { return h.rt.Find("PermissionPrompt") != nullptr; }
  bool InScene(const std::string& name) const { return h.rt.SceneName() == name; }

  // Steps until `done` holds (at most `frames` frames); true when it does.
  template <class F>
  bool StepUntil(F done, int frames = 300) {
    for (int i = 0; i < frames && !done(); ++i) h.Step();
    return done();
  }

  services::HeadlessDevice device;
  Login* login = nullptr;
  PermissionRequest* prompt = nullptr;
};
