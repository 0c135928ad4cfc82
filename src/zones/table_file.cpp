// The shipped CSV tables' common reading: CRC-32, the CSV split and the
// closing line.
#include "zones/table_file.h"

#include <charconv>
#include <system_error>

namespace zonvert::table_file {
namespace {

constexpr std::uint32_t kCrc32Polynomial = 0xEDB88320u;

// Slicing-by-8 tables of the polynomial, worked out at compile time:
// entry[0] holds the remainders of the 256 byte values, entry[k] those of a
// byte followed by k zero bytes, so that the sum takes eight bytes a step.
struct Crc32Table {
  std::uint32_t entry[8][256];
  constexpr Crc32Table() : entry{} {
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      std::uint32_t crc = byte;
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (kCrc32Polynomial & (0u - (crc & 1u)));
      entry[0][byte] = crc;
    }
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
      for (int k = 1; k < 8; ++k) {
        const std::uint32_t previous = entry[k - 1][byte];
        entry[k][byte] = (previous >> 8) ^ entry[0][previous & 0xFFu];
      }
    }
  }
};
constexpr Crc32Table kCrc32Table;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes) {
  const auto& t = kCrc32Table.entry;
  const auto at = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
  crc = ~crc;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    const std::uint32_t low = crc ^ (at(i) | at(i + 1) << 8 | at(i + 2) << 16 | at(i + 3) << 24);
    crc = t[7][low & 0xFFu] ^ t[6][(low >> 8) & 0xFFu] ^ t[5][(low >> 16) & 0xFFu] ^ t[4][low >> 24] ^
          t[3][at(i + 4)] ^ t[2][at(i + 5)] ^ t[1][at(i + 6)] ^ t[0][at(i + 7)];
  }
  for (; i < bytes.size(); ++i) crc = (crc >> 8) ^ t[0][(crc ^ at(i)) & 0xFFu];
  return ~crc;
}

std::vector<std::string> SplitCsv(std::string_view line) {
  std::vector<std::string> fields;
  // Most lines quote nothing (and hold no CR): their fields are the text
  // between commas.
  if (line.find_first_of("\"\r") == std::string_view::npos) {
    fields.reserve(32);
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = line.find(',', start);
      if (comma == std::string_view::npos) {
        fields.emplace_back(line.substr(start));
        return fields;
      }
      fields.emplace_back(line.substr(start, comma - start));
      start = comma + 1;
    }
  }
  fields.emplace_back();
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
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
