#include "content/Content.h"

void RegisterMainScene(eng::Runtime& rt) { (void)rt; }
