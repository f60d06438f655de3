/*
 * Logs the link OpenUrl is given instead of opening it.
 */
#include "desktop/HeadlessDevice.h"

namespace desk {

void HeadlessDevice::OpenUrl(const std::string& url) {
  log_.Info("device: would open " + url + " (no window)");
}

}  // namespace desk
