#include "content/Content.h"

void RegisterContent(eng::Runtime& rt) {
  RegisterRunTemplates(rt);
  RegisterFlowTemplates(rt);
  RegisterMenuTemplates(rt);
  RegisterMainScene(rt);
  RegisterLoginScene(rt);
}
