/*
 * Formats times for display and reads typed or filed times. The writers build each field with
 * appends or snprintf. The readers share allDigits and digitsValue, and each caps its digit counts
 * so that digitsValue stays within 64 bits. durationOf reads only colon forms and underlies
 * durationSeconds and sleeveLengthSeconds, which falls back to plain seconds. clockTime reads its
 * last field with decimal, so that field may have a fraction.
 */
#include "core/text/TimeTexts.h"

#include "core/text/Blanks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace qs {

namespace {

void appendTwoDigits(std::string& out, int64_t field)
{
    // Only one zero is added, and only under 10, so hours past 99 stay whole: 100 hours gives
    // "100".
    if (field < 10)
        out += '0';
    out += std::to_string(field);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The seconds of "m:ss", "mm:ss" or "h:mm:ss" (the first field up to three
// digits, the others two and below 60); nothing for any other text.
std::optional<double> durationOf(std::string_view s)
{
    // The fields accumulate in base 60: "1:02:03" gives 1, then 62, then 3723.
    int parts = 0;
    double seconds = 0;
    while (true) {
        const size_t colon = s.find(':');
        const std::string_view part = s.substr(0, colon);
        if (!allDigits(part) || part.size() > 3 || (parts > 0 && part.size() != 2))
            return std::nullopt;
        const auto value = static_cast<int>(digitsValue(part));
        // Only the fields after the first are capped at 59: "0:75" fails, while "125:00" is 7500.
        if (parts > 0 && value >= 60)
            return std::nullopt;
        seconds = seconds * 60 + value;
        ++parts;
        if (colon == std::string_view::npos)
            break;
        s.remove_prefix(colon + 1);
    }
    // One field ("225") or four fields make no duration here.
    if (parts != 2 && parts != 3)
        return std::nullopt;
    return seconds;
}

} // namespace

std::string timeText(int32_t seconds)
{
    // Widened first: the magnitude of INT32_MIN does not fit 32 bits.
    int64_t n = seconds;
    std::string out;
    if (n < 0) {
        out += '-';
        n = -n;
    }
    // Example: -3725 becomes 3725 after its sign, then "01", "02" and "05", giving "-01:02:05".
    appendTwoDigits(out, n / 3600);
    out += ':';
    appendTwoDigits(out, (n / 60) % 60);
    out += ':';
    appendTwoDigits(out, n % 60);
    return out;
}

std::string digitText(int32_t value)
{
    return std::to_string(value);
}

std::string lengthText(double seconds)
{
    // The magnitude is rounded first, and the sign is written only when that rounds to a second:
    // -0.4 gives "0:00", 59.6 gives "1:00" and 3725.4 gives "1:02:05".
    const long s = std::lround(std::fabs(seconds));
    char text[40];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%s%ld:%02ld:%02ld", seconds < 0 && s > 0 ? "-" : "", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%s%ld:%02ld", seconds < 0 && s > 0 ? "-" : "", s / 60, s % 60);
    return text;
}

std::string minutesMsText(int64_t ms)
{
    // Negative counts are clamped to 0. Example: 75400 ms is under an hour, giving "1:15.400".
    const auto n = static_cast<long long>(std::max<int64_t>(ms, 0));
    char text[48];
    if (n >= 3600000)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", n / 3600000, n / 60000 % 60, n / 1000 % 60,
                      n % 1000);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", n / 60000, n / 1000 % 60, n % 1000);
    return text;
}

std::string hoursMsText(int64_t ms)
{
    const auto n = static_cast<long long>(std::max<int64_t>(ms, 0));
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%03lld", n / 3600000, n / 60000 % 60, n / 1000 % 60, n % 1000);
    return text;
}

std::string fixedSeconds(int64_t units, int decimals)
{
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // The sign once, in front: a remainder of its own would read "-1.-500".
    const auto magnitude = static_cast<unsigned long long>(units < 0 ? -(units + 1) : units) + (units < 0 ? 1 : 0);
    char text[48];
    // %0*llu pads the remainder to the number of decimals: with 3 decimals, -1500 gives "1" and
    // "500", so "-1.500", and 5 gives "0.005".
    std::snprintf(text, sizeof text, "%s%llu.%0*llu", units < 0 ? "-" : "", magnitude / static_cast<unsigned long long>(scale),
                  decimals, magnitude % static_cast<unsigned long long>(scale));
    return text;
}

std::string decimalSeconds(double t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", t);
    return text;
}

std::string secondsText(double t)
{
    return decimalSeconds(t) + " s";
}

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

int64_t digitsValue(std::string_view s)
{
    int64_t v = 0;
    // No checks are made here: callers pass only allDigits text and cap its length (nine digits,
    // six for hours), so the value fits.
    for (const char c : s)
        v = v * 10 + (c - '0');
    return v;
}

std::optional<Decimal> decimal(std::string_view s)
{
    // Only the first '.' or ',' splits the text; a second one lands in the fraction and fails
    // allDigits, as does a mark with nothing after it ("12,").
    const size_t mark = s.find_first_of(".,");
    const std::string_view whole = s.substr(0, mark);
    const std::string_view fraction = mark == std::string_view::npos ? std::string_view() : s.substr(mark + 1);
    if (!allDigits(whole) || whole.size() > 9)
        return std::nullopt;
    if (mark != std::string_view::npos && (!allDigits(fraction) || fraction.size() > 9))
        return std::nullopt;
    double scale = 1.0;
    for (size_t i = 0; i < fraction.size(); ++i)
        scale *= 10.0;
    const double value = static_cast<double>(digitsValue(whole)) +
                         (fraction.empty() ? 0.0 : static_cast<double>(digitsValue(fraction)) / scale);
    // wholeDigits lets clockTime require two digits of seconds after a colon.
    return Decimal{value, whole.size()};
}

std::optional<double> clockTime(std::string_view s)
{
    std::vector<std::string_view> parts;
    // Splits at every colon: "1:02:05.4" gives "1", "02" and "05.4", so 3600 + 120 + 5.4 = 3725.4.
    for (size_t colon; (colon = s.find(':')) != std::string_view::npos; s.remove_prefix(colon + 1))
        parts.push_back(s.substr(0, colon));
    parts.push_back(s);
    if (parts.size() > 3)
        return std::nullopt;
    const auto sec = decimal(parts.back());
    if (!sec)
        return std::nullopt;
    if (parts.size() == 1)
        return sec->value;
    // After a colon, "1:5.0" (one digit) and "1:60" are refused.
    if (sec->wholeDigits != 2 || sec->value >= 60.0)
        return std::nullopt;
    const std::string_view minutes = parts[parts.size() - 2];
    if (!allDigits(minutes) || minutes.size() > 9)
        return std::nullopt;
    if (parts.size() == 2)
        return static_cast<double>(digitsValue(minutes)) * 60.0 + sec->value;
    const std::string_view hours = parts[0];
    // Minutes must be two digits below 60 only when hours are given; m:ss allows up to nine digits
    // of minutes, so "90:00" is 5400.
    if (minutes.size() != 2 || digitsValue(minutes) >= 60 || !allDigits(hours) || hours.size() > 6)
        return std::nullopt;
    return static_cast<double>(digitsValue(hours) * 3600 + digitsValue(minutes) * 60) + sec->value;
}

std::optional<double> durationSeconds(std::string_view text) { return durationOf(trimmed(text)); }

std::optional<double> sleeveLengthSeconds(std::string_view text)
{
    text = trimmed(text);
    if (const auto duration = durationOf(text))
        return *duration;
    // Plain decimal seconds only: strtod's signs, exponents, hex, "nan" and
    // "inf" are no lengths anyone writes on a sleeve.
    const size_t point = text.find('.');
    // A comma gives no length: "250,5" fails allDigits, and so do ".5" and "250.".
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!allDigits(whole) || whole.size() > 9 || (point != std::string_view::npos && fraction.empty()))
        return std::nullopt;
    auto seconds = static_cast<double>(digitsValue(whole));
    double scale = 0.1;
    // Each fraction digit is weighted a tenth of the one before: "250.5" is 250 + 0.5, and a
    // second '.' fails isDigit.
    for (const char c : fraction) {
        if (!isDigit(c))
            return std::nullopt;
        seconds += (c - '0') * scale;
        scale /= 10;
    }
    return seconds;
}

} // namespace qs
