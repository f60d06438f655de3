/*
 * Sets the click sound, then passes one runtime through the template and scene registrars.
 */
#include "content/Content.h"

void RegisterContent(eng::Runtime& rt) {
  rt.SetClickSound("Sound/Click");
  RegisterRunTemplates(rt);
  RegisterFlowTemplates(rt);
  RegisterMenuTemplates(rt);
  RegisterSettingsTemplates(rt);
  RegisterMainScene(rt);
  RegisterLoginScene(rt);
}
