#pragma once
// Fixed number and date texts, independent of the process locale ("." is the decimal point,
// no group separators). They match the mobile runtime the game's numbers were tuned on: a
// single-precision value is first taken to 7 significant decimal digits (a double to 15), then
// rounded half away from zero to the pattern's decimals.
//
//   FormatFixed(v, n)   patterns "0", "0.0", "0.00", "0.000", "0.0000" (n = 0..4 decimals)
//   FormatGeneral(v)    the general single-precision form, at most 7 significant digits
//   FormatDate(d)       "yyyy.MM.dd"
//   Parse*              locale-independent parsing; nullopt for a text that is not a number

#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace eng {

std::string FormatFixed(float v, int decimals);   // single precision input
std::string FormatFixed(double v, int decimals);  // double precision input
std::string FormatGeneral(float v);
std::string FormatInt(int64_t v);
std::string FormatDate(const DateTime& d);

std::optional<float> ParseFloat(const std::string& s);
std::optional<double> ParseDouble(const std::string& s);
std::optional<int32_t> ParseInt32(const std::string& s);  // whole text, in range, or nullopt

}  // namespace eng
