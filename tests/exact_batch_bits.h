// The bits of the exact method's batch conversions over a fixed set of
// points, as one FNV-1a hash: the engine's test (tests/engine) and the
// Windows host test (tests/windows/zv_host.cpp) both compare it with
// kExactBatchBits, so that every build and instruction set is held to the
// same bits.  After a deliberate change of the exact kernels the engine's
// test prints the new value.  The hash takes the Transverse Mercator and
// Mercator zones, whose prepared constants need no library function that
// may round differently on another system (their origins are on the
// equator); the constants of the Lambert, Cassini, Albers, Bonne, oblique
// Mercator and EOV zones come from the library's logarithm, exponential,
// sine, cosine and arctangent, so they are held to their round trips and to
// a point alone giving its batch's bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zv.h"

namespace zv_test {

inline constexpr uint64_t kExactBatchBits = 0x6e4f9cad11a29f01;

struct ExactBatch {
  uint64_t bits = 0;        // the hash; 0 when a zone does not open
  bool sameAlone = true;    // every seventh point alone gives the batch's bits
  double worstBackDeg = 0;  // the largest round-trip difference, degrees
};

// Transverse Mercator, Lambert, Mercator, Cassini-Soldner, Albers equal
// area, Bonne, Hotine Oblique Mercator (variants A and B) and EOV zones
// with the exact method:
// 2000 points within 3 degrees of each central meridian (latitudes 25 to
// 45) to the grid and back, in one batch.
inline ExactBatch ExactBatchBits(zv_context* context) {
  struct Zone {
    const char* name;
    double centralMeridian;
    bool hashed;
  };
  const Zone zones[] = {{"utm:grs80:33", 15.0, true},
                        {"spcs27:0405", -118.0, false},
                        {"merc:wgs84", 0.0, true},
                        {"soldner-berlin", 13.627, false},
                        {"epsg:3005", -126.0, false},
                        {"bonne-portugal", -8.132, false},
                        {"epsg:3078", -86.0, false},
                        {"epsg:2056", 7.4395833, false},
                        {"eov", 19.0485718, false}};
  ExactBatch result;
  uint64_t hash = 14695981039346656037ull;
  bool hashing = true;
  const auto mix = [&hash, &hashing](const void* data, size_t size) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; hashing && i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  };
  for (const Zone& z : zones) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.method = ZV_METHOD_EXACT;
    options.merc_lat_ts = 0.0;
    options.merc_central_meridian = 0.0;
    char error[256];
    zv_zone* zone = zv_zone_open(context, z.name, &options, error, sizeof error);
    if (zone == nullptr) return ExactBatch{};
    hashing = z.hashed;
    std::vector<double> lat, lon;
    for (int i = 0; i < 40; ++i) {
      for (int j = 0; j < 50; ++j) {
        lat.push_back(25.0 + i * 0.5 + j * 1e-3);
        lon.push_back(z.centralMeridian - 3.0 + j * 0.12 + i * 1e-4);
      }
    }
    const size_t n = lat.size();
    std::vector<double> x(n), y(n), lat2(n), lon2(n);
    std::vector<int> status(n), back(n);
    zv_to_grid(zone, n, lat.data(), lon.data(), x.data(), y.data(), status.data());
    zv_to_geo(zone, n, x.data(), y.data(), lat2.data(), lon2.data(), back.data());
    mix(x.data(), n * sizeof(double));
    mix(y.data(), n * sizeof(double));
    mix(lat2.data(), n * sizeof(double));
    mix(lon2.data(), n * sizeof(double));
    mix(status.data(), n * sizeof(int));
    mix(back.data(), n * sizeof(int));
    for (size_t i = 0; i < n; ++i) {
      const double d = std::fmax(std::fabs(lat2[i] - lat[i]), std::fabs(lon2[i] - lon[i]));
      if (!(d <= result.worstBackDeg)) result.worstBackDeg = d;  // not-a-number too
    }
    for (size_t i = 0; i < n; i += 7) {
      double a, b, c, d;
      int s;
      zv_to_grid(zone, 1, &lat[i], &lon[i], &a, &b, &s);
      zv_to_geo(zone, 1, &x[i], &y[i], &c, &d, &s);
      if (std::memcmp(&a, &x[i], sizeof a) != 0 || std::memcmp(&b, &y[i], sizeof b) != 0 ||
          std::memcmp(&c, &lat2[i], sizeof c) != 0 || std::memcmp(&d, &lon2[i], sizeof d) != 0) {
        result.sameAlone = false;
      }
    }
    zv_zone_close(zone);
  }
  result.bits = hash;
  return result;
}

}  // namespace zv_test
