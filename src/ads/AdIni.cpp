/*
 * Sets the advertising network up from the shared settings and reports actions through it. Without
 * a network, OnCreate logs an error and Report returns silently, so the game runs on without ads.
 */
#include "ads/AdIni.h"

#include "platform/ads.h"
#include "platform/settings.h"

void AdIni::OnCreate() {
  eng::Runtime& rt = Rt();
  eng::Ads* ads = rt.Svc().ads;
  if (!ads) {
    rt.Logger().Error("AdIni: no advertising network; every placement stays empty");
    return;
  }
  const eng::Settings& s = rt.Shared<eng::Settings>();
  ads->Initialize(s.adAppId);
  ads->AttributionInitialize(s.attributionActionSetId, s.attributionSecretKey);
}

void AdIni::Report() {
  eng::Ads* ads = Rt().Svc().ads;
  if (!ads) return;
  ads->LogAction("START_APP");
  ads->ReportEvent("testEventName", {{"string", "string"}, {"int", "456"}});
}
