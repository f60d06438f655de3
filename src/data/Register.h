#pragma once
// The day's sign-in state (MyRegister).

#include "platform/clock.h"

class Register {
 public:
  int HasRegistered = 0;       // rewards taken today, 0..3
  eng::DateTime RegisterTime;  // the day HasRegistered belongs to
};
