// soulblast in the browser: the runtime, the services and the content as on the desktop, driven
// by the page's animation frames (requestAnimationFrame), drawn on its canvas.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "content/Content.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "services/LocalPublisher.h"
#include "services/SimulatedAds.h"
#include "web/BrowserStore.h"
#include "web/CanvasRenderer.h"
#include "web/PageCalls.h"
#include "web/WebCloud.h"
#include "web/WebDevice.h"
#include "web/WebPointer.h"

namespace web {
namespace {

constexpr char kFirstScene[] = "LoginScene";
constexpr char kDataDir[] = "/data";  // the local account's files, kept in localStorage by the page

// The settings of the browser build: the defaults, with the page's query (?name=...) for the
// sign-in panel's display name and the server's app credentials when the page has them.
services::ProgramSettings WebSettings(bool& online) {
  services::ProgramSettings s;
  s.dataDir = kDataDir;
  char id[256] = {0}, token[256] = {0};
  online = sb_cloud_settings(id, sizeof id, token, sizeof token) == 1;
  if (online) {
    s.cloudBackend = "http";
    for (eng::CloudCredentials* c : {&s.testCredentials, &s.releaseCredentials}) {
      c->clientId = id;
      c->clientToken = token;
      c->serverUrl = "";  // the page's own server
    }
  }
  char name[256] = {0};
  sb_page_name(name, sizeof name);
  s.localAccount.displayName = name;
  return s;
}

class Program {
 public:
  Program() {
    eng::RuntimeConfig cfg;
    cfg.seed = uint64_t(emscripten_get_now() * 1000.0) | 1u;
    cfg.assetsDir = "/assets";
    rt_ = std::make_unique<eng::Runtime>(cfg);
    bool online = false;
    settings_ = WebSettings(online);
    rt_->Shared<eng::Settings>() = settings_;
    eng::Runtime& rt = *rt_;
    device_ = std::make_unique<WebDevice>(rt.Logger(), settings_.muted);
    rt.Svc().device = device_.get();
    device_->SetOptions(eng::OptionsOf(settings_));

    publisher_ = std::make_unique<services::LocalPublisher>(rt, settings_.localAccount, kDataDir);
    ads_ = std::make_unique<services::SimulatedAds>(rt, settings_.simulatedAds);
    services::LocalPublisher* platform = publisher_.get();
    // A cloud log-out ends the platform session too, on the main thread between frames.
    auto signOut = [queue = rt.Tasks().weak_from_this(), platform,
                    life = std::weak_ptr<int>(life_)] {
      if (auto q = queue.lock())
        q->Post([platform, life] {
          if (life.lock()) platform->LogOutAccount();
        });
    };
    if (online) {
      auto http =
          std::make_unique<WebCloud>(rt.Logger(), settings_.Credentials(settings_.loginTestMode));
      http->SetAccountTokenSource([platform] {
        auto account = platform->CurrentAccount();
        return account ? account->token : std::string();
      });
      http->SetLogOutHook(signOut);
      cloud_ = std::move(http);
    } else {
      char* snapshot = sb_idb_snapshot();
      auto local = std::make_unique<BrowserStore>(
          rt.Logger(), snapshot ? snapshot : "", [&rt] { return eng::LocalNow(rt).DayNumber(); },
          [](const std::string& text) { sb_idb_put(text.c_str()); });
      free(snapshot);
      local->SetLogOutHook(signOut);
      cloud_ = std::move(local);
    }
    // The cloud user follows the platform account.
    eng::Cloud* store = cloud_.get();
    publisher_->SetSignInHook([store](const eng::PlatformProfile& p) {
      store->LoginWithAccount(p.unionId, p.displayName);
    });
    if (auto p = publisher_->CurrentProfile()) store->LoginWithAccount(p->unionId, p->displayName);
    rt.Svc().cloud = store;
    rt.Svc().publisher = publisher_.get();
    rt.Svc().ads = ads_.get();
    renderer_ = std::make_unique<CanvasRenderer>(rt.Logger());
    RegisterContent(rt);
    rt.Logger().Info(
        std::string("web: starting in ") + kFirstScene +
        (online ? ", cloud on the page's server" : ", cloud in the browser (offline)"));
    rt.LoadSceneNow(kFirstScene);
    lastMs_ = emscripten_get_now();
  }

  // The runtime goes first: nothing it frees may reach a service or device already gone.
  ~Program() {
    life_.reset();
    eng::Services& svc = rt_->Svc();
    svc.cloud = nullptr;
    svc.publisher = nullptr;
    svc.ads = nullptr;
    ads_.reset();
    publisher_.reset();
    cloud_.reset();
    renderer_.reset();
    rt_.reset();
    device_.reset();
  }

  void Frame() {
    eng::Runtime& rt = *rt_;
    int wh[2] = {1, 1};
    sb_view_size(wh);
    draw::ViewMapping view(rt.ScreenWidth(), rt.ScreenHeight(), wh[0], wh[1]);
    float ev[4 * 64];
    int n = sb_pointer_events(ev, 64);
    for (int i = 0; i < n; ++i) {
      const float* e = ev + 4 * i;
      eng::Vec2 px{e[1], e[2]};
      if (e[0] == 1) pointer_.Press(px);
      if (e[0] == 2) pointer_.Move(px);
      if (e[0] == 3) pointer_.Release(px);
      if (e[0] == 4) rt.ScrollWheel(view.ToLayout(px), WebPointer::kWheelStep * e[3]);
    }
    const double now = emscripten_get_now();
    const float dt = float((now - lastMs_) / 1000.0);
    lastMs_ = now;
    pointer_.Apply(rt, view);
    rt.Step(dt);
    if (device_->QuitRequested()) {
      emscripten_cancel_main_loop();
      return;
    }
    eng::Vec2 shake = device_->ShakeOffset(now);
    renderer_->Draw(rt, view, {shake.x * view.Scale(), shake.y * view.Scale()});
    lastView_ = view;
  }

  eng::Runtime& Rt() { return *rt_; }
  const draw::ViewMapping& LastView() const { return lastView_; }

 private:
  std::unique_ptr<eng::Runtime> rt_;
  services::ProgramSettings settings_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  std::unique_ptr<WebDevice> device_;
  std::unique_ptr<eng::Cloud> cloud_;
  std::unique_ptr<services::LocalPublisher> publisher_;
  std::unique_ptr<services::SimulatedAds> ads_;
  std::unique_ptr<CanvasRenderer> renderer_;
  WebPointer pointer_;
  double lastMs_ = 0;
  draw::ViewMapping lastView_;
};

Program* g_program = nullptr;  // the page has one game; only the page's calls below use it

}  // namespace
}  // namespace web

// ---- for the page and its tests: where an object is on the canvas, what the screen says
extern "C" {

// The canvas rectangle (pixels: x, y, w, h) of the live, active object named `name`; 0 when
// there is none.
EMSCRIPTEN_KEEPALIVE int sb_where(const char* name, float* out) {
  if (!web::g_program) return 0;
  eng::GameObject* o = web::g_program->Rt().Find(name);
  if (!o || !o->Active()) return 0;
  eng::Vec3 c = o->WorldPosition();
  draw::PixelRect r = web::g_program->LastView().RectToPixels({c.x, c.y}, o->Size());
  out[0] = r.x;
  out[1] = r.y;
  out[2] = r.w;
  out[3] = r.h;
  return 1;
}

// Every text on screen (live, active objects), one a line, in drawing order; the caller frees
// the copy it gets.
EMSCRIPTEN_KEEPALIVE char* sb_screen_texts() {
  std::string out;
  if (!web::g_program) return strdup("");
  eng::Runtime& rt = web::g_program->Rt();
  std::function<void(const eng::GameObject&)> walk = [&](const eng::GameObject& o) {
    if (!o.IsAlive() || !o.ActiveSelf()) return;
    if (const auto* t = o.Get<eng::Text>(); t && !t->text.empty()) out += t->text + "\n";
    for (const eng::GameObject* c : o.Children())
      if (c) walk(*c);
  };
  for (eng::GameObject* root : rt.Roots())
    if (root) walk(*root);
  walk(rt.Overlay());
  return strdup(out.c_str());
}

}  // extern "C"

int main() {
  web::g_program = new web::Program();
  emscripten_set_main_loop_arg([](void* p) { static_cast<web::Program*>(p)->Frame(); },
                               web::g_program, 0, 0);
  return 0;
}
