#pragma once
// --tour DIR: plays through the screens and states a player meets and saves one picture of
// each into DIR (01-permission.png, ...), then DIR/index.html, a contact sheet naming each
// picture in Chinese and English. Each part of the tour is a headless session of the bot's
// kind (fixed step, simulated calendar, every cloud answer in before the next frame): the bot
// plays, and the tour holds it on each state it watches for, lets the screen settle, and
// draws it. Between runs the tour presses the menu's buttons itself, by object path.
#ifdef SB_HAVE_SDL

#include <string>

#include "services/Settings.h"

namespace desk {

// Returns 0 when every picture was saved; writes what it did to stderr.
int RunTour(const std::string& dir, const std::string& assetsDir,
            const services::ProgramSettings& settings);

}  // namespace desk

#endif
