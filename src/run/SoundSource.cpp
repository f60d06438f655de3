/*
 * Passes the attached clip to the device, if there is one.
 */
#include "run/SoundSource.h"

#include "platform/device.h"

void SoundSource::Play() {
  if (Clip) Rt().Dev().PlaySound(*Clip);
}
