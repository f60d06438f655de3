#include "content/Content.h"

void RegisterFlowTemplates(eng::Runtime& rt) { (void)rt; }
