// Catalogue text for the engine's fixtures: closed by the line the
// generator writes (row count and CRC-32 of everything before it), as the
// loader requires.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zv_test {

// CRC-32 (zlib's polynomial, reflected).
inline uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = ~0u;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// `body` (the header and `rows` rows) with its closing line.
inline std::string Closed(const std::string& body, size_t rows) {
  char closing[64];
  std::snprintf(closing, sizeof closing, "# zones.csv: %zu rows, CRC-32 %08x\n", rows,
                static_cast<unsigned>(Crc32(body)));
  return body + closing;
}

}  // namespace zv_test
