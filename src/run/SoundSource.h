#pragma once
// A sound attached to an object (the field's hit sound), played through the device.

#include "platform/engine.h"

class SoundSource : public eng::Component {
 public:
  const eng::Sound* Clip = nullptr;  // nullptr: silent
  void Play();
};
