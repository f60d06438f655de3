#include "content/Content.h"

void RegisterMenuTemplates(eng::Runtime& rt) { (void)rt; }
