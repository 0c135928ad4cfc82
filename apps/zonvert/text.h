// Numbers, angles and quoted text of the zonvert tool: what one field of a
// survey file may hold, read and written without locale and without
// allocation.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zonvert_cli {

// 1e0 .. 1e22, every one exact in a double.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// 10^0 .. 10^8.
inline constexpr uint32_t kSmallPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                 100000, 1000000, 10000000, 100000000};

// Takes the digits at the front of [p, end) into *mantissa (times ten per
// digit) and *count, and returns where they end.  Eight bytes are looked at
// at once where there are eight: the digits among them are found and
// turned into a number together.
inline const char* TakeDigits(const char* p, const char* end, uint64_t* mantissa, int* count) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      uint64_t eight;
      std::memcpy(&eight, p, 8);
      // The high bit of every byte that is not a digit.  Below the first
      // such byte nothing carries or borrows, so that byte is found
      // exactly (what lies above it does not matter).
      const uint64_t others =
          ((eight + 0x4646464646464646u) | (eight - 0x3030303030303030u)) & 0x8080808080808080u;
      const int digits = others != 0 ? std::countr_zero(others) / 8 : 8;
      if (digits == 0) return p;
      // The digits moved to the top bytes, zeros (leading zeros) below.
      eight = (eight - 0x3030303030303030u) << (8 * (8 - digits));
      eight = eight * 10 + (eight >> 8);
      eight = (((eight & 0x000000FF000000FFu) * 0x000F424000000064u) +
               (((eight >> 16) & 0x000000FF000000FFu) * 0x0000271000000001u)) >>
              32;
      *mantissa = *mantissa * kSmallPowersOfTen[digits] + static_cast<uint32_t>(eight);
      *count += digits;
      p += digits;
      if (digits < 8) return p;
    }
  }
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
    *mantissa = *mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    ++*count;
  }
  return p;
}

// Reads the exponent of a number, (e|E)[+-]digits, at p (on the 'e') and
// adds it to *power; returns its end, or p when no digit follows.  An
// exponent beyond any double's counts as 100000.  Out of line: most numbers
// have none.
const char* TakeExponent(const char* p, const char* end, int* power);

// m * 10^power correctly rounded for m above 2^53 (not exact in a double)
// and power in -22..22, in exact integer arithmetic: the product, or the
// quotient by 5^-power of m * 2^64 with its remainder, rounded once to 53
// bits (half to even).  False where there are no 128-bit integers.
bool ScaleWideMantissa(uint64_t m, int power, double* magnitude);

// The largest integer below which every integer is exact in a double: 2^53.
inline constexpr uint64_t kExactIntegerBound = uint64_t{1} << 53;

// Reads a plain decimal number, [+-]digits[separator digits][(e|E)[+-]digits],
// at the front of [p, end) and returns the end of what it read, or nullptr
// when the text there is not such a number or is one this quick way cannot
// read exactly.  It reads numbers of up to 19 significant digits (leading
// zeros are not) whose power of ten, the exponent less the decimals, is
// within -22..22.  When their integer m, the digits without the separator,
// is at most 2^53, m and 10^k are both exact in doubles, so one division
// (or multiplication) gives the correctly rounded value, as
// std::from_chars does; a larger m goes to ScaleWideMantissa.  An 'e' not followed by the exponent's digits is
// left unread.  ParseNumber reads every number this way first, so a field
// it reads whole gets the value ParseNumber gives.
inline const char* ReadPlainDecimal(const char* p, const char* end, char separator,
                                    double* value) {
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  const char* const start = p;
  while (p != end && *p == '0') ++p;  // leading zeros
  uint64_t mantissa = 0;  // wraps past 19 digits, which are refused
  int count = 0;          // significant digits read
  int decimals = 0;       // digits after the separator
  p = TakeDigits(p, end, &mantissa, &count);
  bool digits = p != start;
  if (p != end && *p == separator) {
    ++p;
    const char* const fraction = p;
    if (count == 0) {
      while (p != end && *p == '0') ++p;  // zeros before the first significant digit
    }
    p = TakeDigits(p, end, &mantissa, &count);
    decimals = static_cast<int>(p - fraction);
    digits = digits || p != fraction;
  }
  if (!digits || count > 19) return nullptr;
  int power = -decimals;
  if (p != end && (*p == 'e' || *p == 'E')) p = TakeExponent(p, end, &power);
  if (power < -22 || power > 22) return nullptr;
  double magnitude = 0.0;
  if (mantissa <= kExactIntegerBound) {
    const double m = static_cast<double>(mantissa);
    magnitude = power < 0 ? m / kExactPowersOfTen[-power] : m * kExactPowersOfTen[power];
  } else if (!ScaleWideMantissa(mantissa, power, &magnitude)) {
    return nullptr;
  }
  *value = negative ? -magnitude : magnitude;
  return p;
}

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

// Whether `text` looks like an angle written with degrees, minutes and
// seconds: digits with their marks (° ' " d m s :) or a hemisphere letter,
// and nothing else ("30°16'61\"N", "97d44m35sW").  A value mistyped so,
// on the command line, is a bad value, not the name of a file.
bool LooksLikeAngle(std::string_view text);

// What is wrong with `text` as an angle of that axis, in a few words for
// a message ("seconds 61 are 60 or more", "E is the hemisphere letter of
// a longitude"); "" when ParseAngle reads it.
std::string AngleProblem(std::string_view text, Axis axis, bool decimal_comma);

// Widest text FormatFixed writes: sign, 309 integer digits, point, decimals.
constexpr int kMaxDecimals = 17;
constexpr std::size_t kMaxFixedWidth = 1 + 309 + 1 + kMaxDecimals;
// Widest text FormatDms writes.
constexpr std::size_t kMaxDmsWidth = 3 + 2 + 2 + 3 + 2 + 1 + kMaxDecimals + 2 + 1 + 4;

// Writes `value` with `decimals` digits after the point, as "%.*f" does in
// the C locale, and returns the end; `out` has room for kMaxFixedWidth, and
// bytes after the end, within that room, may be overwritten.  With
// `decimal_comma` the separator written is a comma.
char* FormatFixed(char* out, double value, int decimals, bool decimal_comma = false);

// Writes degrees as 34°03'13.30000"N (the seconds with `decimals` digits,
// carried into minutes and degrees when they round to 60) and returns the
// end; `out` has room for kMaxDmsWidth.
char* FormatDms(char* out, double degrees, Axis axis, int decimals);

// Whether `text` is a number a JSON reader gives back as written: plain
// JSON syntax without an exponent ("101", "-0.25"), and the shortest
// decimal text of its double, so that reading and writing it again keeps
// every digit ("1.50", "007", "1E5", "+3" and 17-digit integers are not).
bool IsNumberAsWritten(std::string_view text);

// `text` quoted for a message: control bytes, bytes that are not UTF-8 and
// the C1 controls written as \xNN (\t, \r, \n as such), a quote as \',
// and at most `limit` bytes of the input shown (then "...").
std::string Quote(std::string_view text, std::size_t limit = 60);

// `text` as it is, but with the bytes Quote escapes other than the quote and
// the backslash escaped: for names and messages that go to a terminal
// without quotes around them (the file name before "FILE:LINE:").
std::string Printable(std::string_view text);

}  // namespace zonvert_cli
