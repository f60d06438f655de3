#pragma once
// A short message through the advertising network's toast (logged when there is no network).

#include <string>

#include "platform/engine.h"

void AdToast(eng::Runtime& rt, const std::string& text);
