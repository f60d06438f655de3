#pragma once
// Unguessable identifiers: 128 bits from the system's CSPRNG, as 32 lower-case hex digits.
#include <string>

namespace services {
std::string RandomId128();
}
