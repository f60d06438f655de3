/*
 * Writes a web address to the log instead of opening it.
 */
#include "desktop/WindowlessDevice.h"

namespace desk {

void WindowlessDevice::OpenUrl(const std::string& url) {
  log_.Info("device: would open " + url + " (no window)");
}

}  // namespace desk
