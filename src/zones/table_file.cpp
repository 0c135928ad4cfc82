// The shipped CSV tables' common reading: CRC-32, the CSV split and the
// closing line.
#include "zones/table_file.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define ZONVERT_TABLE_SSE2 1
#else
#define ZONVERT_TABLE_SSE2 0
#endif

namespace zonvert::table_file {
namespace {

constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320u;

// Slicing-by-16 tables of the polynomial, worked out at compile time:
// entry[0] holds the remainders of the 256 byte values, entry[k] those of a
// byte followed by k zero bytes, so that the sum takes sixteen bytes a step.
constexpr int kCrcSlices = 16;
struct Crc32Table {
  std::uint32_t entry[kCrcSlices][256];
  constexpr Crc32Table() : entry{} {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      std::uint32_t crc = byte;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kCrc32Polynomial & (0u - (crc & 1u)));
      entry[0][byte] = crc;
    }
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      for (int k = 1; k < kCrcSlices; ++k) {
        const std::uint32_t previous = entry[k - 1][byte];
        entry[k][byte] = (previous >> 8) ^ entry[0][previous & 0xFFu];
      }
    }
  }
};
constexpr Crc32Table kCrc32Table;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters that end a plain CSV field: the comma, and the quote and
// CR, after which the field is written out.
bool IsFieldBreak(char c) { return c == ',' || c == '"' || c == '\r'; }

// Eight bytes at a time: a word whose bytes are each `c`.
constexpr std::uint64_t kLowBits = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t Spread(char c) { return kLowBits * static_cast<unsigned char>(c); }

// The first field break at or after `at`, or `end`.  Eight bytes a step
// where the machine stores words lowest byte first (after the SSE2 steps,
// the rest of a line): (x - 0x01..) & ~x &
// 0x80.. marks the bytes of x that are zero, exactly up to the first one
// (a borrow can mark bytes after it only), so the lowest mark of the three
// tests is the first break.
const char* NextFieldBreak(const char* at, const char* end) {
#if ZONVERT_TABLE_SSE2
  // Sixteen bytes a step where SSE2 is there (every x86-64 machine).
  const __m128i comma = _mm_set1_epi8(',');
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; end - at >= 16; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i breaks = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, comma), _mm_cmpeq_epi8(bytes, quote)),
                                        _mm_cmpeq_epi8(bytes, cr));
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(breaks));
    if (marks != 0) return at + std::countr_zero(marks);
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; end - at >= 8; at += 8) {
      std::uint64_t word;
      std::memcpy(&word, at, sizeof word);
      const auto zeros = [](std::uint64_t x) { return (x - kLowBits) & ~x & kHighBits; };
      const std::uint64_t marks =
          zeros(word ^ Spread(',')) | zeros(word ^ Spread('"')) | zeros(word ^ Spread('\r'));
      if (marks != 0) return at + std::countr_zero(marks) / 8;
    }
  }
  while (at != end && !IsFieldBreak(*at)) ++at;
  return at;
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes) {
  const auto& t = kCrc32Table.entry;
  const auto at = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
  crc = ~crc;
  std::size_t i = 0;
  for (; i + 16 <= bytes.size(); i += 16) {
    const std::uint32_t low = crc ^ (at(i) | at(i + 1) << 8 | at(i + 2) << 16 | at(i + 3) << 24);
    crc = t[15][low & 0xFFu] ^ t[14][(low >> 8) & 0xFFu] ^ t[13][(low >> 16) & 0xFFu] ^ t[12][low >> 24] ^
          t[11][at(i + 4)] ^ t[10][at(i + 5)] ^ t[9][at(i + 6)] ^ t[8][at(i + 7)] ^
          t[7][at(i + 8)] ^ t[6][at(i + 9)] ^ t[5][at(i + 10)] ^ t[4][at(i + 11)] ^
          t[3][at(i + 12)] ^ t[2][at(i + 13)] ^ t[1][at(i + 14)] ^ t[0][at(i + 15)];
  }
  for (; i < bytes.size(); ++i) crc = (crc >> 8) ^ t[0][(crc ^ at(i)) & 0xFFu];
  return ~crc;
}

std::vector<std::string> SplitCsv(std::string_view line) {
  std::vector<std::string_view> views;
  std::string scratch;
  SplitCsvViews(line, &views, &scratch);
  return std::vector<std::string>(views.begin(), views.end());
}

void SplitCsvViews(std::string_view line, std::vector<std::string_view>* fields,
                   std::string* scratch) {
  // A field written out is never longer than its text: each is written out
  // over its own copy in *scratch, and every view is into *scratch.
  scratch->assign(line);
  SplitCsvInPlace(scratch->data(), scratch->size(), fields);
}

void SplitCsvInPlace(char* line, std::size_t size, std::vector<std::string_view>* fields) {
  fields->clear();
  char* const end = line + size;
  char* start = line;
  for (;;) {
    const char* at = NextFieldBreak(start, end);
    if (at == end || *at == ',') {  // a plain field: its text
      fields->emplace_back(start, static_cast<std::size_t>(at - start));
      char* const after = line + (at - line);
      *after = '\0';
      if (at == end) return;
      start = after + 1;
      continue;
    }
    // A quote or a CR: the field written out over its own text, which
    // stays ahead of what is written.  Inside quotes a comma and a CR are
    // kept, and "" stands for one quote; outside, a CR is dropped.
    char* written = line + (at - line);
    bool quoted = false;
    for (; at != end; ++at) {
      const char c = *at;
      if (quoted) {
        if (c == '"' && at + 1 != end && at[1] == '"') {
          *written++ = '"';
          ++at;
        } else if (c == '"') {
          quoted = false;
        } else {
          *written++ = c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        break;
      } else if (c != '\r') {
        *written++ = c;
      }
    }
    fields->emplace_back(start, static_cast<std::size_t>(written - start));
    *written = '\0';
    if (at == end) return;
    start = line + (at - line) + 1;
  }
}

std::size_t CountLineFeeds(std::string_view text) {
  std::size_t count = 0;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at != end) {
    const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    if (found == nullptr) break;
    ++count;
    at = static_cast<const char*>(found) + 1;
  }
  return count;
}

bool ReadDouble(std::string_view text, double* value) {
  // Clinger's fast path: a decimal of at most kExactDigits digits is an
  // integer below 2^53 over a power of ten below 10^23, both exact doubles,
  // and their quotient, rounded once, is the double nearest the decimal,
  // which is what from_chars gives.
  constexpr int kExactDigits = 15;
  static constexpr double kPowersOfTen[kExactDigits + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const char* at = text.data();
  const char* const end = at + text.size();
  const bool negative = at != end && *at == '-';
  if (negative) ++at;
  std::uint64_t mantissa = 0;  // wraps past 19 digits: used up to 15 only
  const char* const first = at;
  for (; at != end && IsDigit(*at); ++at) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*at - '0');
  const long whole = at - first;
  long fraction = 0;
  if (at != end && *at == '.' && at + 1 != end) {
    const char* const point = ++at;
    for (; at != end && IsDigit(*at); ++at) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*at - '0');
    fraction = at - point;
  }
  // [-]digits[.digits]: a point is followed by a digit, or `at` stops there.
  const bool plain = at == end && whole > 0;
  const long digits = whole + fraction;
  if (plain && digits <= kExactDigits) {
    const double magnitude = static_cast<double>(mantissa) / kPowersOfTen[fraction];
    *value = negative ? -magnitude : magnitude;
    return true;
  }
  const auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && next == text.data() + text.size();
}

bool ParseClosing(std::string_view rest, Closing* closing) {
  constexpr std::string_view kMiddle = " rows, CRC-32 ";
  constexpr std::size_t kHexDigits = 8;
  const std::size_t middle = rest.find(kMiddle);
  if (middle == std::string_view::npos || middle == 0) return false;
  const std::string_view count = rest.substr(0, middle);
  const std::string_view hex = rest.substr(middle + kMiddle.size());
  for (const char c : count) {
    if (!IsDigit(c)) return false;
  }
  if (hex.size() != kHexDigits) return false;
  for (const char c : hex) {
    if (!IsDigit(c) && !(c >= 'a' && c <= 'f')) return false;
  }
  const auto counted = std::from_chars(count.data(), count.data() + count.size(), closing->rows);
  const auto summed = std::from_chars(hex.data(), hex.data() + hex.size(), closing->crc, 16);
  return counted.ec == std::errc() && summed.ec == std::errc();
}

std::string ClosingProblem(const Closing& closing, std::size_t rows, std::uint32_t crc) {
  if (closing.rows != static_cast<long>(rows)) {
    return "the closing line counts " + std::to_string(closing.rows) + " rows, the file has " +
           std::to_string(rows);
  }
  if (closing.crc != crc) return "the rows do not match the checksum of the closing line";
  return "";
}

}  // namespace zonvert::table_file
