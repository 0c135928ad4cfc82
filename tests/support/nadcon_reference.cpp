// Reference paths of the datum shift (nadcon_reference.h).  The grid
// layout is that of src/nadcon/nadcon.cpp: records of 4 * (columnCount + 1)
// bytes, record r holding grid row r after 4 unused bytes, little-endian
// float32 values.
#include "nadcon_reference.h"

#include <bit>
#include <climits>

namespace zonvert {
namespace {

constexpr std::uint64_t kValueBytes = 4;  // one float32 shift
constexpr std::uint64_t kPairBytes = 8;   // two neighbouring shifts of one row

float LoadFloat32(const unsigned char* bytes) {
  const std::uint32_t bits = static_cast<std::uint32_t>(bytes[0]) |
                             (static_cast<std::uint32_t>(bytes[1]) << 8) |
                             (static_cast<std::uint32_t>(bytes[2]) << 16) |
                             (static_cast<std::uint32_t>(bytes[3]) << 24);
  return std::bit_cast<float>(bits);
}

}  // namespace

bool NadconInterpolateBySeek(std::FILE* file, int32_t columnCount, int row, int col, double rowF,
                             double colF, double* shift) {
  if (file == nullptr || columnCount < 1 || row < 0 || col < 0 || col >= columnCount) return false;
  const std::uint64_t recordLength = kValueBytes * (static_cast<std::uint64_t>(columnCount) + 1);
  const std::uint64_t nextRow = static_cast<std::uint64_t>(row) + 1;
  const std::uint64_t longMax = static_cast<std::uint64_t>(LONG_MAX);
  if (nextRow > (longMax - kValueBytes * col) / recordLength) return false;  // offset fits a long
  const std::uint64_t lowerOffset = static_cast<std::uint64_t>(row) * recordLength + kValueBytes * col;
  unsigned char lower[kPairBytes];
  unsigned char upper[kPairBytes];
  if (std::fseek(file, static_cast<long>(lowerOffset), SEEK_SET) != 0 ||
      std::fread(lower, 1, sizeof lower, file) != sizeof lower ||
      std::fseek(file, static_cast<long>(lowerOffset + recordLength), SEEK_SET) != 0 ||
      std::fread(upper, 1, sizeof upper, file) != sizeof upper) {
    return false;
  }
  *shift = NadconBilinear(LoadFloat32(lower), LoadFloat32(lower + kValueBytes), LoadFloat32(upper),
                          LoadFloat32(upper + kValueBytes), colF - col, rowF - row);
  return true;
}

NadconStep NadconShift(const NadconGrids& grids, bool toNad83, double lon, double lat) {
  auto pairOf = [&grids](int area) { return grids.nodes[area].get(); };
  return toNad83 ? NadconForward(grids.table, pairOf, lon, lat)
                 : NadconInverse(grids.table, pairOf, lon, lat);
}

}  // namespace zonvert
