#pragma once
// The settings struct (platform/settings.h) and where it comes from (SettingsFile.h).
#include "platform/settings.h"
#include "services/SettingsFile.h"
