#pragma once
// Every time a person reads or writes as text, in one place: the forms the
// grids, messages, finder, break point files and dialogs write, and the three
// readings of typed or filed times. The only time forms kept elsewhere are
// the cue sheet's INDEX in CD frames (mm:ss:ff, CueSheet.h) and the waveform
// ruler's tenths to thousandths after timeText. Written (examples for
// 3725.4 s, or 3725400 ms):
//
//   timeText(3725)          "01:02:05"      grids and labels: whole seconds
//   lengthText(3725.4)      "1:02:05"       lengths, rounded ("1:15" under an hour)
//   minutesMsText(3725400)  "1:02:05.400"   ("1:15.400" under an hour)
//   hoursMsText(3725400)    "1:02:05.400"   always with hours ("0:01:15.400")
//   fixedSeconds(3725400, 3) "3725.400"     whole units of 10^-3 (or 10^-6) s
//   decimalSeconds(3725.4)  "3725.400"      a double to three decimals
//   secondsText(3725.4)     "3725.400 s"
//
// Read: clockTime (a cut's time in a break point file), durationSeconds (a
// sleeve's "3:45") and sleeveLengthSeconds (that, or plain seconds).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qs {

// Seconds as hours:minutes:seconds, each field at least two digits, the hours
// unbounded ("100:00:00"); a negative input gets one leading "-".
std::string timeText(int32_t seconds);

// Decimal digits without leading zeros, "-" in front of a negative value, "0"
// for 0. Values beyond four digits are written in full.
std::string digitText(int32_t value);

// "m:ss" (or "h:mm:ss" from an hour on) of a length in seconds, rounded to
// the second; "-" in front of a negative length that rounds to a second.
std::string lengthText(double seconds);

// Whole milliseconds as "m:ss.sss", or "h:mm:ss.sss" from an hour on.
// Negative: "0:00.000".
std::string minutesMsText(int64_t ms);

// Whole milliseconds as "h:mm:ss.sss", hours always written. Negative:
// "0:00:00.000".
std::string hoursMsText(int64_t ms);

// A count of 10^-decimals seconds as seconds with that many decimals:
// fixedSeconds(1500, 3) is "1.500", fixedSeconds(-1500, 3) is "-1.500".
std::string fixedSeconds(int64_t units, int decimals);

// Seconds to three decimals, as printf's "%.3f" rounds them.
std::string decimalSeconds(double t);
// "12.500 s".
std::string secondsText(double t);

// Digits only, at least one.
bool allDigits(std::string_view s);
// The value of allDigits text of at most 18 digits.
int64_t digitsValue(std::string_view s);

struct Decimal {
    double value = 0.0;
    size_t wholeDigits = 0;
};
// Digits, optionally a '.' or ',' and more digits; no sign, no exponent. At
// most nine digits either side, so no value loses a millisecond to a double.
std::optional<Decimal> decimal(std::string_view s);

// A cut's time as a break point file writes it: h:mm:ss.sss, m:ss.sss or
// seconds, with a decimal point or comma; minutes and seconds after a colon
// have two digits and stay under 60. Seconds alone have at most nine digits,
// the minutes of m:ss at most nine and the hours at most six: every value is
// exact to the millisecond in a double, and none overflows.
std::optional<double> clockTime(std::string_view s);

// "3:45", "03:45" or "1:02:03" in seconds (blanks around it aside): the
// first field up to three digits, the others two and below 60 ("0:75" is no
// time), no fraction; nothing for any other text.
std::optional<double> durationSeconds(std::string_view text);

// A sleeve length as a command line gives it: what durationSeconds reads, or
// decimal seconds with a point ("250", "250.5"): never a comma, which
// separates the lengths of a list; nothing for any other text (signs,
// exponents, hex, "nan", "inf").
std::optional<double> sleeveLengthSeconds(std::string_view text);

} // namespace qs
