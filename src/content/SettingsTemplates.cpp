// The settings panel ("Prefabs/SettingsShow"), the gear that opens it from the main menu, and
// the music of the scenes.
#include "content/Content.h"
#include "content/MenuWidgets.h"
#include "frontend/MusicControl.h"
#include "frontend/SettingsPanel.h"

namespace {

using menu::kInk;

// One row of the panel: its name on the left, its control on the right.
eng::Text& Switch(eng::GameObject& panel, SettingsPanel& p, const std::string& name,
                  const std::string& label, float y, void (SettingsPanel::*toggle)()) {
  menu::Label(panel, name + "Name", {-200, y}, {300, 90},
              {.text = label, .fontSize = 56, .bold = true});
  eng::Button& b = menu::TextButton(panel, name, {170, y}, {260, 120},
                                    {.picture = "Pic/UI/ButtonGreen", .fontSize = 52});
  // The handler holds a reference to the panel component and its own copy of the member pointer,
  // so one helper serves all three toggles. The component must live as long as the button.
  b.onClick = [&p, toggle] { (p.*toggle)(); };
  // The button gets no label here, so its text is left to SettingsPanel, which receives it through
  // this reference. front() needs the button to have at least one Text in its children.
  return *b.Object().GetAllInChildren<eng::Text>().front();
}

// The SettingsPanel component must be added before the rows, because their handlers capture it and
// its text pointers are filled as the rows are made.
void BuildSettingsShow(eng::GameObject& root) {
  menu::DimRoot(root);
  SettingsPanel& p = root.Add<SettingsPanel>();
  eng::GameObject& panel = menu::Panel(root, "Panel", {0, 60}, {860, 1060});
  menu::Label(panel, "Title", {0, 420}, {600, 110}, {.text = "设置", .fontSize = 72, .bold = true});
  // The rows step down by 150: 250, 100, -50, then the volume row at -200.
  p.SoundText = &Switch(panel, p, "Sound", "音效", 250, &SettingsPanel::ToggleSound);
  p.MusicText = &Switch(panel, p, "Music", "音乐", 100, &SettingsPanel::ToggleMusic);
  p.VibrateText = &Switch(panel, p, "Vibrate", "振动", -50, &SettingsPanel::ToggleVibrate);
  menu::Label(panel, "VolumeName", {-200, -200}, {300, 90},
              {.text = "音量", .fontSize = 56, .bold = true});
  menu::TextButton(panel, "VolumeDown", {20, -200}, {110, 110},
                   {.picture = "Pic/UI/ButtonBlue", .label = "-", .fontSize = 64})
      .onClick = [&p] { p.VolumeDown(); };
  p.VolumeText =
      &menu::Label(panel, "Volume", {160, -200}, {170, 90}, {.fontSize = 52, .bold = true});
  menu::TextButton(panel, "VolumeUp", {300, -200}, {110, 110},
                   {.picture = "Pic/UI/ButtonBlue", .label = "+", .fontSize = 64})
      .onClick = [&p] { p.VolumeUp(); };
  menu::TextButton(panel, "CloseSettings", {0, -400}, {360, 130},
                   {.picture = "Pic/UI/ButtonRed", .label = "关闭", .fontSize = 56})
      .onClick = [&p] { p.DoClose(); };
}

}  // namespace

void RegisterSettingsTemplates(eng::Runtime& rt) {
  rt.RegisterTemplate("Prefabs/SettingsShow", BuildSettingsShow);
}

void AddSettingsButton(eng::GameObject& menuObject) {
  // A gear on a dark disc in the top-right corner: it reads on every background.
  eng::GameObject& o = menu::Node(menuObject, "OpenSettings", {455, 885}, {124, 124});
  eng::Image& disc = o.Add<eng::Image>();
  disc.color = {0.08f, 0.09f, 0.2f, 0.55f};
  // Half of the 124 side, which rounds the square into a full disc.
  disc.cornerRadius = 62;
  eng::Button& gear = o.Add<eng::Button>();
  // The picture takes no clicks of its own, leaving them to the button on the disc around it.
  menu::AddPicture(menu::Node(o, "Icon", {0, 0}, {96, 96}),
                   {.path = "Pic/UI/Gear", .fallback = menu::kWhite, .clicks = false})
      .preserveAspect = true;
  eng::GameObject* m = &menuObject;
  gear.onClick = [m] {
    eng::Runtime& rt = m->Rt();
    // The template is looked up at each press, so it only has to be registered before the first
    // one. Without it the press does nothing.
    if (eng::Template* t = rt.LoadTemplate("Prefabs/SettingsShow")) rt.Spawn(*t, m);
  };
}

void AddMusic(eng::GameObject& canvas) {
  // Both tracks are loaded and handed over here; starting them is left to MusicControl.
  MusicControl& music = canvas.Add<MusicControl>();
  music.MenuMusic = canvas.Rt().LoadSound("Sound/Music/Menu");
  music.RunMusic = canvas.Rt().LoadSound("Sound/Music/Run");
}
