// Numbers, angles and quoted text of the zonvert tool: what one field of a
// survey file may hold, read and written without locale and without
// allocation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zonvert_cli {

// Reads the whole of `text` as a decimal number ("12", "-7.5", "+3e2").  With
// `decimal_comma` the decimal separator is a comma ("34,05"); a point is
// then refused, so that "1.234,5" is never half read.  False for empty text,
// trailing characters, hexadecimal, "inf", "nan" or a value out of range.
bool ParseNumber(std::string_view text, bool decimal_comma, double* value);

// Which angle a field holds: a latitude accepts N and S, a longitude E and W.
enum class Axis { kLatitude, kLongitude };

// Reads an angle in degrees: a decimal number ("-118.2437"), or degrees,
// minutes and seconds with a sign or a hemisphere letter before or after
// them: 34°03'13.3"N, 34d03'13.3"N, -118:14:37.2, W118d14m37.2s, 34°03.5'N.
// Minutes and seconds are below 60, only the last part may have decimals,
// and a letter of the other axis (E on a latitude) is refused.
bool ParseAngle(std::string_view text, Axis axis, bool decimal_comma, double* degrees);

// Widest text FormatFixed writes: sign, 309 integer digits, point, decimals.
constexpr int kMaxDecimals = 17;
constexpr std::size_t kMaxFixedWidth = 1 + 309 + 1 + kMaxDecimals;
// Widest text FormatDms writes.
constexpr std::size_t kMaxDmsWidth = 3 + 2 + 2 + 3 + 2 + 1 + kMaxDecimals + 2 + 1 + 4;

// Writes `value` with `decimals` digits after the point, as "%.*f" does in
// the C locale, and returns the end; `out` has room for kMaxFixedWidth.  With
// `decimal_comma` the separator written is a comma.
char* FormatFixed(char* out, double value, int decimals, bool decimal_comma = false);

// Writes degrees as 34°03'13.30000"N (the seconds with `decimals` digits,
// carried into minutes and degrees when they round to 60) and returns the
// end; `out` has room for kMaxDmsWidth.
char* FormatDms(char* out, double degrees, Axis axis, int decimals);

// `text` quoted for a message: control bytes, bytes that are not UTF-8 and
// the C1 controls written as \xNN (\t, \r, \n as such), a quote as \',
// and at most `limit` bytes of the input shown (then "...").
std::string Quote(std::string_view text, std::size_t limit = 60);

}  // namespace zonvert_cli
