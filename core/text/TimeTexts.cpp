#include "core/text/TimeTexts.h"

namespace qs {

namespace {
void appendTwoDigits(std::string& out, int64_t field)
{
    if (field < 10)
        out += '0';
    out += std::to_string(field);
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

} // namespace qs
