// "LoginScene": the root UI object "Canvas" with Login and PermissionRequest, the cover
// picture and logo, the status panel, the login, verification-retry and quit buttons, and the
// permission prompt above everything with its privacy-contract link and its two answers.
#include "content/Content.h"
#include "content/MenuWidgets.h"
#include "frontend/Login.h"
#include "frontend/PermissionRequest.h"
#include "platform/settings.h"

using menu::kInk;
using menu::kWhite;

namespace {

constexpr eng::Color kLink{0.12f, 0.42f, 0.95f, 1};

// The cover, the logo and the game's name.
void BuildBackground(eng::GameObject& c) {
  eng::Image& cover =
      menu::AddPicture(c, {.path = "Pic/UI/Cover", .fallback = eng::Color{0.55f, 0.6f, 0.95f, 1}});
  // The picture goes on the canvas object itself, whose corners are the screen's corners, so they
  // have to be square.
  cover.cornerRadius = 0;
  eng::GameObject& logo = menu::Node(c, "Logo", {0, 560}, {460, 460});
  eng::Image& img =
      menu::AddPicture(logo, {.path = "Pic/UI/Logo", .fallback = eng::Color{1, 0.82f, 0.25f, 1}});
  img.preserveAspect = true;
  img.raycastTarget = false;
  menu::Label(
      c, "Title", {0, 265}, {900, 140},
      {.text = "灵魂爆破", .fontSize = 110, .color = kWhite, .bold = true, .outline = true});
}

// The status panel with the label, and the three buttons below it.
void BuildLoginControls(eng::GameObject& c, Login& login) {
  // The column is laid out by hand from top to bottom: the panel spans 130 to -250, the login
  // button -305 to -475, the retry button -515 to -665, quit -710 to -840 and the advice -852 to
  // -932, just above the canvas edge at -960. Making one piece taller means moving the pieces
  // below it.
  eng::GameObject& status = menu::Panel(c, "StatusPanel", {0, -60}, {940, 380});
  login.Label =
      &menu::Label(status, "LoginLabel", {0, 0}, {860, 320}, {.fontSize = 48, .bold = true});
  // This button and the next get no handler here; Login receives their pointers. Quit is the one
  // wired in this builder.
  login.LoginButton =
      &menu::TextButton(c, "LoginButton", {0, -390}, {620, 170},
                        {.picture = "Pic/UI/ButtonGreen", .label = "登录", .fontSize = 64});
  login.FCMButton =
      &menu::TextButton(c, "FCMButton", {0, -590}, {620, 150},
                        {.picture = "Pic/UI/ButtonOrange", .label = "重新认证", .fontSize = 56});
  eng::Button& quit =
      menu::TextButton(c, "QuitButton", {0, -775}, {440, 130},
                       {.picture = "Pic/UI/ButtonRed", .label = "退出游戏", .fontSize = 48});
  // Capturing the reference parameter binds the handler to the component itself, so it stays valid
  // after this function returns, for as long as Login exists.
  quit.onClick = [&login] { login.DoQuit(); };
  menu::Label(c, "HealthAdvice", {0, -892}, {1040, 80},
              {.text = "抵制不良游戏，拒绝盗版游戏。注意自我保护，谨防受骗上当。\n"
                       "适度游戏益脑，沉迷游戏伤身。合理安排时间，享受健康生活。",
               .fontSize = 28,
               .color = kWhite,
               .outline = true});
}

// The permission prompt: a dimming layer that swallows clicks, and its panel.
eng::GameObject& BuildPrompt(eng::GameObject& c, PermissionRequest& pr) {
  eng::GameObject& prompt = menu::Node(c, "PermissionPrompt", {0, 0}, {1080, 1920});
  // The image fills the whole canvas and keeps its raycast, which is what stops clicks from
  // reaching the login buttons underneath.
  eng::Image& dim = prompt.Add<eng::Image>();
  dim.color = menu::kDim;
  eng::GameObject& panel = menu::Panel(prompt, "PromptPanel", {0, 0}, {960, 1240});
  menu::Label(panel, "PromptTitle", {0, 515}, {860, 90},
              {.text = "用户协议与隐私政策", .fontSize = 60, .bold = true});
  menu::Label(panel, "PromptBody", {0, 165}, {860, 560},
              {.text = "欢迎来到灵魂爆破！\n\n"
                       "为了保存你的游戏进度、显示每日排行榜\n"
                       "和播放广告，游戏需要使用网络、存储、\n"
                       "设备状态等权限。\n\n"
                       "请阅读《隐私政策》，了解我们如何\n"
                       "收集、使用和保护你的信息。",
               .fontSize = 40});

  eng::GameObject& link = menu::Node(panel, "ContractLink", {0, -170}, {520, 90});
  eng::Text& linkText = link.Add<eng::Text>();
  linkText.text = "《隐私政策》";
  linkText.fontSize = 48;
  linkText.color = kLink;
  linkText.bold = true;
  // Text and button share one object, so the click area is the node's 520 by 90 units, not the
  // outline of the letters.
  link.Add<eng::Button>().onClick = [&pr] { pr.OpenContract(); };

  // The hint quotes the label of AgreeButton, so the two strings have to change together.
  menu::Label(panel, "PromptHint", {0, -275}, {880, 60},
              {.text = "点击“同意并进入”即表示你已阅读并同意上述内容", .fontSize = 32});
  menu::TextButton(panel, "RequestButton", {-220, -465}, {400, 150},
                   {.picture = "Pic/UI/ButtonBlue", .label = "授予权限", .fontSize = 52})
      .onClick = [&pr] { pr.RequestPermission(); };
  menu::TextButton(panel, "AgreeButton", {220, -465}, {400, 150},
                   {.picture = "Pic/UI/ButtonGreen", .label = "同意并进入", .fontSize = 52})
      .onClick = [&pr] { pr.CheckPermission(); };
  return prompt;
}

}  // namespace

// Registering builds nothing yet; the objects are created when the runtime runs the callback.
void RegisterLoginScene(eng::Runtime& rt) {
  rt.RegisterScene("LoginScene", [](eng::Runtime& r) {
    eng::GameObject& c = r.CreateRoot("Canvas");
    // With the canvas centred on the screen, child positions count from the middle: {0, 0} is the
    // centre and y grows upwards.
    c.SetAnchoredPosition({r.ScreenWidth() / 2.0f, r.ScreenHeight() / 2.0f});
    c.SetSize({1080, 1920});
    Login& login = c.Add<Login>();
    login.TestMode = r.Shared<eng::Settings>().loginTestMode;
    PermissionRequest& pr = c.Add<PermissionRequest>();
    AddMusic(c);

    BuildBackground(c);
    BuildLoginControls(c, login);
    // Built last so that it lies over the other pieces. PermissionRequest keeps the prompt's id,
    // not a pointer to it.
    pr.Request = BuildPrompt(c, pr).Id();
  });
}
