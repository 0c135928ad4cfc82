#include "text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace zonvert_cli {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Takes one of `markers` off the front of *text; true when one was there.
bool TakeMarker(std::string_view* text, std::initializer_list<std::string_view> markers) {
  for (std::string_view marker : markers) {
    if (StartsWith(*text, marker)) {
      text->remove_prefix(marker.size());
      *text = Trim(*text);
      return true;
    }
  }
  return false;
}

// Takes an unsigned decimal number (digits, at most one separator) off the
// front of *text.
bool TakeUnsigned(std::string_view* text, bool decimal_comma, double* value, bool* fraction) {
  const char separator = decimal_comma ? ',' : '.';
  std::size_t n = 0;
  bool digits = false;
  *fraction = false;
  while (n < text->size()) {
    const char c = (*text)[n];
    if (IsDigit(c)) {
      digits = true;
    } else if (c == separator && !*fraction) {
      *fraction = true;
    } else {
      break;
    }
    ++n;
  }
  if (!digits || !ParseNumber(text->substr(0, n), decimal_comma, value)) return false;
  text->remove_prefix(n);
  return true;
}

// 10^0 .. 10^19.
constexpr uint64_t kPowersOfTenInt[] = {1u,
                                        10u,
                                        100u,
                                        1000u,
                                        10000u,
                                        100000u,
                                        1000000u,
                                        10000000u,
                                        100000000u,
                                        1000000000u,
                                        10000000000u,
                                        100000000000u,
                                        1000000000000u,
                                        10000000000000u,
                                        100000000000000u,
                                        1000000000000000u,
                                        10000000000000000u,
                                        100000000000000000u,
                                        1000000000000000000u,
                                        10000000000000000000u};

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes n / 10^decimals with `decimals` digits after the separator (none
// and no separator for 0) and returns the end: two digits at a time from
// the last one.
char* WriteScaledByPairs(char* out, uint64_t n, int decimals, char separator) {
  const int bits = 64 - std::countl_zero(n | 1);
  int length = (bits * 1233) >> 12;  // the digits of n: bits times log10(2), then one compare
  if (n >= kPowersOfTenInt[length]) ++length;
  if (length < decimals + 1) length = decimals + 1;
  char* const end = out + length + (decimals > 0 ? 1 : 0);
  char* p = end;
  int k = decimals;
  for (; k >= 2; k -= 2) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (k == 1) {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  if (decimals > 0) *--p = separator;
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    std::memcpy(p - 2, kPairs + 2 * n, 2);
  } else {
    p[-1] = static_cast<char>('0' + n);
  }
  return end;
}

// n / 10^D and n % 10^D, divided by a constant.
template <int D>
inline void SplitAt(uint64_t n, uint64_t* whole, uint32_t* fraction) {
  *whole = n / kPowersOfTenInt[D];
  *fraction = static_cast<uint32_t>(n % kPowersOfTenInt[D]);
}

// Writes n / 10^decimals as WriteScaledByPairs does, decimals 0 to 9, and
// returns the end; may write up to 8 bytes past the end.  An integer part
// below 10^8 is written in one go without a branch on its length (lengths
// vary from line to line and a wrong guess costs more than the digits).
char* WriteScaled(char* out, uint64_t n, int decimals, char separator) {
  if constexpr (std::endian::native != std::endian::little) {
    return WriteScaledByPairs(out, n, decimals, separator);
  }
  uint64_t whole = n;
  uint32_t fraction = 0;
  switch (decimals) {
    case 1: SplitAt<1>(n, &whole, &fraction); break;
    case 2: SplitAt<2>(n, &whole, &fraction); break;
    case 3: SplitAt<3>(n, &whole, &fraction); break;
    case 4: SplitAt<4>(n, &whole, &fraction); break;
    case 5: SplitAt<5>(n, &whole, &fraction); break;
    case 6: SplitAt<6>(n, &whole, &fraction); break;
    case 7: SplitAt<7>(n, &whole, &fraction); break;
    case 8: SplitAt<8>(n, &whole, &fraction); break;
    case 9: SplitAt<9>(n, &whole, &fraction); break;
    default: break;
  }
  if (whole >= 100000000u) return WriteScaledByPairs(out, n, decimals, separator);
  // The eight digits of the integer part as the values 0 to 9 in the bytes
  // of x, the first digit in the lowest byte: halves of four digits in
  // 32-bit lanes, split into pairs in 16-bit lanes, then into digits.
  // Multiplying by 10486 >> 20 divides by 100 below 43699, by 103 >> 10
  // divides by 10 below 179; no lane carries into the next.
  const auto v = static_cast<uint32_t>(whole);
  uint64_t x = (v / 10000) | (static_cast<uint64_t>(v % 10000) << 32);
  uint64_t t = ((x * 10486) >> 20) & 0x0000007F0000007Fu;
  x = t | ((x - 100 * t) << 16);
  t = ((x * 103) >> 10) & 0x000F000F000F000Fu;
  x = t | ((x - 10 * t) << 8);
  // Leading zeros are the low zero bytes; a 0 keeps its last digit.
  const int zeros = std::countr_zero(x | (uint64_t{1} << 56)) / 8;
  const uint64_t text = (x + 0x3030303030303030u) >> (8 * zeros);
  std::memcpy(out, &text, 8);
  char* p = out + 8 - zeros;
  if (decimals > 0) {
    *p = separator;
    p += 1 + decimals;
    char* q = p;
    int k = decimals;
    for (; k >= 2; k -= 2) {
      q -= 2;
      std::memcpy(q, kPairs + 2 * (fraction % 100), 2);
      fraction /= 100;
    }
    if (k == 1) q[-1] = static_cast<char>('0' + fraction);
  }
  return p;
}

}  // namespace

bool ScaleWideMantissa(uint64_t m, int power, double* magnitude) {
#if defined(__SIZEOF_INT128__)
  using Wide = unsigned __int128;
  // 5^0 .. 5^22, all below 2^52.
  static constexpr uint64_t kPowersOfFive[] = {
      1u,           5u,           25u,           125u,           625u,
      3125u,        15625u,       78125u,        390625u,        1953125u,
      9765625u,     48828125u,    244140625u,    1220703125u,    6103515625u,
      30517578125u, 152587890625u, 762939453125u, 3814697265625u, 19073486328125u,
      95367431640625u, 476837158203125u, 2384185791015625u};
  // The value is q * 2^scale exactly, or lies above it by less than 2^scale
  // when `inexact`.
  Wide q = 0;
  int scale = 0;
  bool inexact = false;
  if (power >= 0) {
    if (power > 19) return false;
    q = static_cast<Wide>(m) * kPowersOfTenInt[power];  // below 2^64 * 10^19 < 2^128
  } else {
    // m / 10^p = (m * 2^64 / 5^p) * 2^(-64-p); with m above 2^53 and 5^p
    // below 2^52 the quotient has more than 65 bits.
    const int p = -power;
    const Wide n = static_cast<Wide>(m) << 64;
    q = n / kPowersOfFive[p];
    inexact = n % kPowersOfFive[p] != 0;
    scale = -64 - p;
  }
  const auto high = static_cast<uint64_t>(q >> 64);
  const int bits = high != 0 ? 128 - std::countl_zero(high)
                             : 64 - std::countl_zero(static_cast<uint64_t>(q));
  const int drop = bits - 53;  // at least 1: q is above 2^53
  auto kept = static_cast<uint64_t>(q >> drop);
  const Wide rest = q & ((static_cast<Wide>(1) << drop) - 1);
  const Wide half = static_cast<Wide>(1) << (drop - 1);
  if (rest > half || (rest == half && (inexact || (kept & 1) != 0))) ++kept;  // 2^53 is exact too
  // Far inside the normal range (above 1e-7, below 1e39): the scaling is exact.
  *magnitude = std::ldexp(static_cast<double>(kept), drop + scale);
  return true;
#else
  (void)m;
  (void)power;
  (void)magnitude;
  return false;
#endif
}

const char* TakeExponent(const char* p, const char* end, int* power) {
  const char* q = p + 1;
  bool negative = false;
  if (q != end && (*q == '-' || *q == '+')) negative = *q++ == '-';
  if (q == end || static_cast<unsigned char>(*q - '0') >= 10) return p;
  int exponent = 0;
  for (; q != end && static_cast<unsigned char>(*q - '0') < 10; ++q) {
    if (exponent < 100000) exponent = exponent * 10 + (*q - '0');
  }
  *power += negative ? -exponent : exponent;
  return q;
}

bool ParseNumber(std::string_view text, bool decimal_comma, double* value) {
  const char separator = decimal_comma ? ',' : '.';
  {
    const char* const end = text.data() + text.size();
    double plain = 0.0;
    if (ReadPlainDecimal(text.data(), end, separator, &plain) == end) {
      *value = plain;
      return true;
    }
  }
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
  }
  if (text.empty() || text.size() > 400) return false;
  // Only digits, one separator, sign and exponent: from_chars would also
  // read "inf", "nan" and, as a prefix, other text.
  char buffer[401];
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == separator) {
      c = '.';
    } else if (!IsDigit(c) && c != '-' && c != '+' && c != 'e' && c != 'E') {
      return false;
    }
    buffer[i] = c;
  }
  const char* end = buffer + text.size();
  double result = 0.0;
  const auto [ptr, ec] = std::from_chars(buffer, end, result);
  if (ec != std::errc() || ptr != end || !std::isfinite(result)) return false;
  *value = result;
  return true;
}

namespace {

// Why a field is no angle: the first fault ReadAngle meets.
enum class AngleFault {
  kNone,
  kEmpty,
  kOtherAxisLetter,  // E or W on a latitude, N or S on a longitude
  kSignAndLetter,    // "-34N"
  kPartAfterFraction,
  kFourParts,
  kNotANumber,       // a part that is no number, or a character out of place
  kNoMarker,         // a number followed by a character that marks no part
  kUnmarked,         // "34 03" : numbers without marks or a letter
  kColonAlone,       // "34:"
  kMinutes,          // minutes 60 or more
  kSeconds,          // seconds 60 or more
  kNotFinite,
};

struct AngleReading {
  AngleFault fault = AngleFault::kNone;
  char letter = 0;          // kOtherAxisLetter: the letter
  double part = 0.0;        // kMinutes, kSeconds: the value
  std::string_view rest;    // kNotANumber, kNoMarker: the text from the fault on
};

// Reads degrees, minutes and seconds with a sign or a hemisphere letter
// (see ParseAngle), recording the first fault met in *reading.
bool ReadAngle(std::string_view text, Axis axis, bool decimal_comma, double* degrees,
               AngleReading* reading) {
  text = Trim(text);
  if (text.empty()) {
    reading->fault = AngleFault::kEmpty;
    return false;
  }

  // A hemisphere letter before or after the numbers.
  const auto letter_sign = [axis](char c, int* sign) {
    switch (c) {
      case 'N': case 'n': *sign = 1; return axis == Axis::kLatitude;
      case 'S': case 's': *sign = -1; return axis == Axis::kLatitude;
      case 'E': case 'e': *sign = 1; return axis == Axis::kLongitude;
      case 'W': case 'w': *sign = -1; return axis == Axis::kLongitude;
      default: return false;
    }
  };
  const auto is_letter = [](char c) { return std::strchr("NSEWnsew", c) != nullptr && c != '\0'; };
  const auto other_axis = [&](char c) {
    reading->fault = AngleFault::kOtherAxisLetter;
    reading->letter = c;
    return false;
  };
  int sign = 1;
  bool lettered = false;
  if (is_letter(text.front())) {
    if (!letter_sign(text.front(), &sign)) return other_axis(text.front());
    text.remove_prefix(1);
    lettered = true;
  } else if (is_letter(text.back())) {
    // A final s after a digit is the seconds of 34d03m13.3s, not south.
    const bool seconds = (text.back() == 's' || text.back() == 'S') && text.size() >= 2 &&
                         IsDigit(text[text.size() - 2]) &&
                         text.find_first_of("mM") != std::string_view::npos;
    if (!seconds) {
      if (!letter_sign(text.back(), &sign)) return other_axis(text.back());
      text.remove_suffix(1);
      lettered = true;
    }
  }
  text = Trim(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    if (lettered) {  // "-34N" says two things
      reading->fault = AngleFault::kSignAndLetter;
      return false;
    }
    if (text.front() == '-') sign = -sign;
    text.remove_prefix(1);
  }

  double parts[3] = {0.0, 0.0, 0.0};
  bool fraction = false;
  int count = 0;
  bool colon = false;
  bool marked = false;
  while (!text.empty()) {
    if (count == 3 || fraction) {  // a part after a fraction or a fourth part
      reading->fault = fraction ? AngleFault::kPartAfterFraction : AngleFault::kFourParts;
      return false;
    }
    if (!TakeUnsigned(&text, decimal_comma, &parts[count], &fraction)) {
      reading->fault = AngleFault::kNotANumber;
      reading->rest = text;
      return false;
    }
    ++count;
    if (text.empty()) break;
    bool took = false;
    if (count == 1) {
      // °, º (often typed for it), d, or a colon; ° and º also as the
      // single Windows-1252 bytes a file saved as "ANSI" holds (bytes that
      // cannot stand alone in UTF-8, so never part of another character).
      took = TakeMarker(&text, {"\xC2\xB0", "\xC2\xBA", "\xB0", "\xBA", "d", "D"});
      if (!took && TakeMarker(&text, {":"})) took = colon = true;
    } else if (count == 2) {
      took = colon ? TakeMarker(&text, {":"})
                   : TakeMarker(&text, {"'", "\xE2\x80\xB2", "\xE2\x80\x99", "\x92", "m", "M"});
    } else {
      took = !colon &&
             TakeMarker(&text, {"''", "\"", "\xE2\x80\xB3", "\xE2\x80\x9D", "\x94", "s", "S"});
    }
    if (!took) {
      reading->fault = AngleFault::kNoMarker;
      reading->rest = text;
      return false;
    }
    marked = true;
  }
  if (count == 0 || (!marked && !lettered)) {
    reading->fault = count == 0 ? AngleFault::kEmpty : AngleFault::kUnmarked;
    return false;
  }
  if (colon && count == 1) {
    reading->fault = AngleFault::kColonAlone;
    return false;
  }
  for (int k : {1, 2}) {
    if (parts[k] >= 60.0) {
      reading->fault = k == 1 ? AngleFault::kMinutes : AngleFault::kSeconds;
      reading->part = parts[k];
      return false;
    }
  }
  *degrees = sign * (parts[0] + parts[1] / 60.0 + parts[2] / 3600.0);
  if (!std::isfinite(*degrees)) {
    reading->fault = AngleFault::kNotFinite;
    return false;
  }
  return true;
}

// The bytes of the UTF-8 character that starts `text` (1 for a byte that
// starts none).
std::size_t CharacterLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  return n <= text.size() ? n : 1;
}

// A part of an angle as written in a message: 61, 60.5.
std::string PartText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

}  // namespace

bool ParseAngle(std::string_view text, Axis axis, bool decimal_comma, double* degrees) {
  text = Trim(text);
  if (ParseNumber(text, decimal_comma, degrees)) return true;
  AngleReading reading;
  return ReadAngle(text, axis, decimal_comma, degrees, &reading);
}

bool LooksLikeAngle(std::string_view text) {
  // Digits with the marks of degrees, minutes and seconds, a colon, or a
  // hemisphere letter: 30°16'61"N, W97d44m, 34:03:13.
  // An e alone at the end is the exponent of a number cut short ("45.5e").
  text = Trim(text);
  bool digit = false, mark = false;
  std::size_t letters = 0;
  const bool exponent_typo =
      !text.empty() && (text.back() == 'e' || text.back() == 'E') &&
      text.find_first_of("NSWnsw") == std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (IsDigit(c)) {
      digit = true;
    } else if (std::strchr("NSEWnsew", c) != nullptr && c != '\0') {
      ++letters;
    } else if (std::strchr("'\":dDmM", c) != nullptr && c != '\0') {
      mark = true;
    } else if (byte >= 0x80) {
      // °, º, ′, ″, ’, ”: UTF-8 sequences of two or three bytes; °, º, ’
      // and ” as Windows-1252 bytes.
      const std::string_view rest = text.substr(i);
      bool known = false;
      for (std::string_view m : {"\xC2\xB0", "\xC2\xBA", "\xE2\x80\xB2", "\xE2\x80\xB3",
                                 "\xE2\x80\x99", "\xE2\x80\x9D", "\xB0", "\xBA", "\x92",
                                 "\x94"}) {
        if (StartsWith(rest, m)) {
          i += m.size() - 1;
          known = true;
          break;
        }
      }
      if (!known) return false;
      mark = true;
    } else if (!(IsBlank(c) || c == '.' || c == ',' || c == '-' || c == '+')) {
      return false;
    }
  }
  return digit && (mark || (letters >= 1 && letters <= 2 && !exponent_typo));
}

std::string AngleProblem(std::string_view text, Axis axis, bool decimal_comma) {
  double degrees = 0.0;
  if (ParseNumber(Trim(text), decimal_comma, &degrees)) return "";
  AngleReading reading;
  if (ReadAngle(text, axis, decimal_comma, &degrees, &reading)) return "";
  const char* const other = axis == Axis::kLatitude ? "longitude" : "latitude";
  switch (reading.fault) {
    case AngleFault::kNone:
    case AngleFault::kEmpty: return "no value";
    case AngleFault::kOtherAxisLetter:
      return std::string(1, reading.letter) + " is the hemisphere letter of a " + other;
    case AngleFault::kSignAndLetter: return "a sign and a hemisphere letter together";
    case AngleFault::kPartAfterFraction:
      return "a part after one with decimals (only the last part may have decimals)";
    case AngleFault::kFourParts: return "more parts than degrees, minutes and seconds";
    case AngleFault::kNotANumber:
    case AngleFault::kNoMarker:
      if (reading.rest.empty()) return "not an angle";
      return "unexpected " + Quote(reading.rest.substr(0, CharacterLength(reading.rest))) +
             " in " + Quote(text);
    case AngleFault::kUnmarked: return "numbers without the marks of degrees, minutes, seconds";
    case AngleFault::kColonAlone: return "degrees followed by a colon and nothing else";
    case AngleFault::kMinutes: return "minutes " + PartText(reading.part) + " are 60 or more";
    case AngleFault::kSeconds: return "seconds " + PartText(reading.part) + " are 60 or more";
    case AngleFault::kNotFinite: return "too large";
  }
  return "not an angle";
}

bool IsNumberAsWritten(std::string_view text) {
  // JSON's grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?, the exponent left out.
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  const std::size_t integer = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  if (i == integer || (text[integer] == '0' && i - integer > 1)) return false;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == fraction) return false;
  }
  if (i != text.size() || text.size() > 40) return false;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return written.ec == std::errc() &&
         std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)) == text;
}

namespace {

// FormatFixed for any decimals: the product below, or to_chars.
char* FormatFixedAnyDecimals(char* out, double value, int decimals, bool decimal_comma) {
  // value * 10^decimals, rounded to the nearest integer: the product in
  // doubles is within half an ulp of the exact one, so unless its fraction
  // lies that close to one half the integer is the one "%.*f" rounds the
  // exact value to.  Other values go through to_chars.
  if (decimals <= 9 && std::isfinite(value)) {
    const double product = std::fabs(value) * kExactPowersOfTen[decimals];
    if (product < 4.5e15) {
      // Truncation is the floor here, and product - whole is exact.
      // Below 4.5e15 a signed conversion is exact and one instruction each
      // way (an unsigned one checks for 2^63 first).
      const auto whole = static_cast<int64_t>(product);
      const double fraction = product - static_cast<double>(whole);
      if (std::fabs(fraction - 0.5) > product * 4.5e-16) {
        const auto n = static_cast<uint64_t>(whole + (fraction > 0.5 ? 1 : 0));
        if (std::signbit(value)) *out++ = '-';
        return WriteScaled(out, n, decimals, decimal_comma ? ',' : '.');
      }
    }
  }
  const auto [end, ec] =
      std::to_chars(out, out + kMaxFixedWidth, value, std::chars_format::fixed, decimals);
  if (ec != std::errc()) {
    std::memcpy(out, "*", 1);
    return out + 1;
  }
  if (decimal_comma) {
    for (char* p = out; p != end; ++p) {
      if (*p == '.') *p = ',';
    }
  }
  return end;
}

// The values 0 to 9 of the eight decimal digits of v < 10^8 in the bytes
// of the result, the first digit in the lowest byte: halves of four
// digits in 32-bit lanes, split into pairs in 16-bit lanes, then into
// digits.  Multiplying by 10486 >> 20 divides by 100 below 43699, by
// 103 >> 10 divides by 10 below 179; no lane carries into the next.
inline uint64_t EightDigits(uint32_t v) {
  uint64_t x = (v / 10000) | (static_cast<uint64_t>(v % 10000) << 32);
  uint64_t t = ((x * 10486) >> 20) & 0x0000007F0000007Fu;
  x = t | ((x - 100 * t) << 16);
  t = ((x * 103) >> 10) & 0x000F000F000F000Fu;
  return t | ((x - 10 * t) << 8);
}

constexpr uint64_t kAsciiZeros = 0x3030303030303030u;

// "000" to "999", four bytes each (the fourth is written past the end and
// overwritten or left beyond it).
struct Triples {
  char text[1000][4];
};
constexpr Triples MakeTriples() {
  Triples triples{};
  for (int i = 0; i < 1000; ++i) {
    triples.text[i][0] = static_cast<char>('0' + i / 100);
    triples.text[i][1] = static_cast<char>('0' + i / 10 % 10);
    triples.text[i][2] = static_cast<char>('0' + i % 10);
  }
  return triples;
}
constexpr Triples kTriples = MakeTriples();

// FormatFixed with D decimals known when compiled: the division by 10^D is
// a multiplication, the fraction a lookup (D <= 3) or eight digits at once,
// and an integer part below 10^8 is written without a branch on its
// length.  The rounding is FormatFixedAnyDecimals' own (the same integer
// n); anything else goes there.  May write up to 8 bytes past the end.
template <int D>
char* FormatFixedQuick(char* out, double value, char separator) {
  if constexpr (std::endian::native == std::endian::little) {
    const double product = std::fabs(value) * kExactPowersOfTen[D];
    if (product < 4.5e15) {  // false for NaN and infinities
      const auto whole = static_cast<int64_t>(product);
      const double fraction = product - static_cast<double>(whole);
      if (std::fabs(fraction - 0.5) > product * 4.5e-16) {
        const auto n = static_cast<uint64_t>(whole + (fraction > 0.5 ? 1 : 0));
        const uint64_t integer = n / kPowersOfTenInt[D];
        const auto decimals = static_cast<uint32_t>(n % kPowersOfTenInt[D]);
        if (integer < 100000000u) {
          *out = '-';
          out += std::signbit(value) ? 1 : 0;
          // Leading zeros are the low zero bytes; a 0 keeps its last digit.
          const uint64_t x = EightDigits(static_cast<uint32_t>(integer));
          const int zeros = std::countr_zero(x | (uint64_t{1} << 56)) / 8;
          const uint64_t text = (x + kAsciiZeros) >> (8 * zeros);
          std::memcpy(out, &text, 8);
          char* const p = out + 8 - zeros;
          if constexpr (D == 0) {
            return p;
          } else {
            *p = separator;
            if constexpr (D <= 3) {
              std::memcpy(p + 1, kTriples.text[decimals] + (3 - D), 4);
            } else if constexpr (D <= 8) {
              const uint64_t digits = (EightDigits(decimals) + kAsciiZeros) >> (8 * (8 - D));
              std::memcpy(p + 1, &digits, 8);
            } else {
              p[1] = static_cast<char>('0' + decimals / 100000000u);
              const uint64_t digits = EightDigits(decimals % 100000000u) + kAsciiZeros;
              std::memcpy(p + 2, &digits, 8);
            }
            return p + 1 + D;
          }
        }
      }
    }
  }
  return FormatFixedAnyDecimals(out, value, D, separator == ',');
}

}  // namespace

char* FormatFixed(char* out, double value, int decimals, bool decimal_comma) {
  const char separator = decimal_comma ? ',' : '.';
  switch (decimals) {
    case 0: return FormatFixedQuick<0>(out, value, separator);
    case 1: return FormatFixedQuick<1>(out, value, separator);
    case 2: return FormatFixedQuick<2>(out, value, separator);
    case 3: return FormatFixedQuick<3>(out, value, separator);
    case 4: return FormatFixedQuick<4>(out, value, separator);
    case 5: return FormatFixedQuick<5>(out, value, separator);
    case 6: return FormatFixedQuick<6>(out, value, separator);
    case 7: return FormatFixedQuick<7>(out, value, separator);
    case 8: return FormatFixedQuick<8>(out, value, separator);
    case 9: return FormatFixedQuick<9>(out, value, separator);
    default: return FormatFixedAnyDecimals(out, value, decimals, decimal_comma);
  }
}

char* FormatDms(char* out, double degrees, Axis axis, int decimals) {
  if (!std::isfinite(degrees) || std::fabs(degrees) > 1000.0) {
    *out = '*';
    return out + 1;
  }
  const bool negative = std::signbit(degrees);
  // Whole units of the last decimal of the seconds, rounded once, so that
  // 59.9999996" written with 6 decimals carries into the minutes.
  const double scale = std::pow(10.0, decimals);
  const double units = std::round(std::fabs(degrees) * 3600.0 * scale);
  const double per_minute = 60.0 * scale;
  const double per_degree = 3600.0 * scale;
  const double whole_degrees = std::floor(units / per_degree);
  const double rest = units - whole_degrees * per_degree;
  const double minutes = std::floor(rest / per_minute);
  const double seconds = (rest - minutes * per_minute) / scale;
  char* p = out;
  const auto [d_end, d_ec] = std::to_chars(p, p + 8, static_cast<int>(whole_degrees));
  (void)d_ec;
  p = d_end;
  std::memcpy(p, "\xC2\xB0", 2);
  p += 2;
  const int m = static_cast<int>(minutes);
  *p++ = static_cast<char>('0' + m / 10);
  *p++ = static_cast<char>('0' + m % 10);
  *p++ = '\'';
  if (seconds < 10.0) *p++ = '0';
  // FormatFixed may write past its text up to kMaxFixedWidth: not in `out`.
  char seconds_text[kMaxFixedWidth];
  const std::size_t seconds_length =
      static_cast<std::size_t>(FormatFixed(seconds_text, seconds, decimals) - seconds_text);
  std::memcpy(p, seconds_text, seconds_length);
  p += seconds_length;
  *p++ = '"';
  *p++ = axis == Axis::kLatitude ? (negative ? 'S' : 'N') : (negative ? 'W' : 'E');
  return p;
}

namespace {

// Appends `text` with every byte that could move a terminal escaped:
// control bytes, bytes that are not UTF-8 and the C1 controls as \xNN (\t,
// \r, \n as such); with `quoting` a quote and a backslash escaped too.
void AppendEscaped(std::string_view text, bool quoting, std::string* out) {
  static const char kHex[] = "0123456789abcdef";
  const auto hex = [out](unsigned char c) {
    *out += "\\x";
    *out += kHex[c >> 4];
    *out += kHex[c & 15];
  };
  const std::size_t shown = text.size();
  std::size_t i = 0;
  while (i < shown) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') { *out += "\\t"; ++i; continue; }
    if (c == '\r') { *out += "\\r"; ++i; continue; }
    if (c == '\n') { *out += "\\n"; ++i; continue; }
    if (quoting && c == '\\') { *out += "\\\\"; ++i; continue; }
    if (quoting && c == '\'') { *out += "\\'"; ++i; continue; }
    if (c < 0x20 || c == 0x7f) { hex(c); ++i; continue; }
    if (c < 0x80) { *out += static_cast<char>(c); ++i; continue; }
    // A whole, shortest-form UTF-8 sequence outside the C1 controls is kept.
    const std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    bool valid = length != 0 && i + length <= shown;
    uint32_t code = length == 2 ? c & 0x1Fu : length == 3 ? c & 0x0Fu : c & 0x07u;
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3Fu);
    }
    if (valid) {
      valid = !(code >= 0x80 && code < 0xA0) && !(length == 3 && code < 0x800) &&
              !(length == 4 && (code < 0x10000 || code > 0x10FFFF)) &&
              !(code >= 0xD800 && code < 0xE000);
    }
    if (!valid) { hex(c); ++i; continue; }
    out->append(text.substr(i, length));
    i += length;
  }
}

}  // namespace

std::string Quote(std::string_view text, std::size_t limit) {
  std::string out = "'";
  AppendEscaped(text.substr(0, limit), true, &out);
  if (limit < text.size()) out += "...";
  out += '\'';
  return out;
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendEscaped(text, false, &out);
  return out;
}

}  // namespace zonvert_cli
