#pragma once
// The advertising initialiser on the main scene's ad object: sets the network up with the
// application id and the conversion attribution at creation, and holds the ads-off switch.
// The placements on the same object (or below it) read TestMode before every request.

#include "platform/engine.h"

class AdIni : public eng::Component {
 public:
  bool TestMode = false;  // advertising off: no banner, interstitial or video is ever requested

  void Report();  // the attribution's start action and a test data event

  void OnCreate() override;
};
