/*
 * Looks the network up on every call and falls back to the info log.
 */
#include "ads/AdToast.h"

#include "platform/ads.h"

void AdToast(eng::Runtime& rt, const std::string& text) {
  if (eng::Ads* ads = rt.Svc().ads)
    ads->Toast(text);
  else
    rt.Logger().Info("Ad toast: " + text);
}
