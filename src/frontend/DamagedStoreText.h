#pragma once
// What the player reads when the save file on this computer is damaged: that it is, where it
// is, and that it was left as it is (the login scene and the main menu's cover show it).

#include <string>

inline std::string DamagedStoreText(const std::string& path) {
  return "本机存档文件已损坏\n" + path + "\n文件已原样保留\n请修复或移走后重启游戏";
}
