#pragma once
// The two small text forms every time and track number on screen uses.

#include <cstdint>
#include <string>

namespace qs {

// Seconds as hours:minutes:seconds, each field at least two digits, the hours
// unbounded ("100:00:00"); a negative input gets one leading "-".
std::string timeText(int32_t seconds);

// Decimal digits without leading zeros, "-" in front of a negative value, "0"
// for 0. Values beyond four digits are written in full.
std::string digitText(int32_t value);

} // namespace qs
