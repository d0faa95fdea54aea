/*
 * Converts between doubles and decimal text with the standard charconv functions, which ignore the
 * locale.
 */
#include "platform/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vl {

CString formatFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point; with sign and point that leaves room for
    // 89 decimals. Text that does not fit comes back empty.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return CString();
    return CString(std::string(buffer, result.ptr));
}

bool parseReal(const CString& text, double& value)
{
    std::string_view s(text.c_str());
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    // from_chars takes no plus sign.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    double parsed = 0;
    const auto result = std::from_chars(s.data(), s.data() + s.size(), parsed, std::chars_format::fixed);
    // Parsing must reach the end: "1e5" stops at the "e" and is refused. The finite test turns
    // away "inf" and "nan", which from_chars accepts.
    if (s.empty() || result.ec != std::errc() || result.ptr != s.data() + s.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

} // namespace vl
