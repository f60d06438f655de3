#include "content/Content.h"

void RegisterRunTemplates(eng::Runtime& rt) { (void)rt; }
