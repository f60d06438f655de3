#include "content/Content.h"

void RegisterLoginScene(eng::Runtime& rt) { (void)rt; }
