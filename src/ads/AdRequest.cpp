/*
 * Decides whether a placement may request an ad now. The silent refusals come first, so ads-off
 * mode never logs a missing network.
 */
#include "ads/AdRequest.h"

#include "ads/AdIni.h"

eng::Ads* AdNetworkForRequest(const eng::Component& placement, bool inFlight,
                              const std::string& noNetworkError) {
  const AdIni* ini = placement.Object().GetInParents<AdIni>();
  if ((ini && ini->TestMode) || inFlight) return nullptr;
  eng::Runtime& rt = placement.Rt();
  eng::Ads* ads = rt.Svc().ads;
  if (!ads) rt.Logger().Error(noNetworkError);
  return ads;
}
