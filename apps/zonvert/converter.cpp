// The engine behind the lines (see converter.h).
#include "converter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "options.h"
#include "session.h"

namespace zonvert_cli {
namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;  // pi/180

}  // namespace

void OperationTally::Count(std::size_t n, const int* operation, const int* status) {
  // Counted here, then added once per candidate: the threads share counts.
  thread_local std::vector<std::size_t> batch;
  batch.assign(candidates.size(), 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (status[i] != ZV_OK || operation[i] < 0) continue;
    const auto k = static_cast<std::size_t>(operation[i]);
    if (k < batch.size()) ++batch[k];
  }
  for (std::size_t k = 0; k < batch.size(); ++k) {
    if (batch[k] > 0) counts[k].fetch_add(batch[k], std::memory_order_relaxed);
  }
}

EngineConverter::~EngineConverter() {
  zv_transformer_close(transformer);
  zv_zone_close(zone);
}

void EngineConverter::ConvertPoints(Batch* batch, double* lat, double* lon,
                                    int* operation) const {
  const std::size_t n = batch->n;
  double* const a_in = batch->a;
  double* const b_in = batch->b;
  switch (mode) {
    case Mode::kTransform: {
      // One pass: the statuses, the candidate each point took (--verbose),
      // the area flags and the factor zone's geographic position (its
      // datum's: the source's or the target's) of each point.
      zv_transform_extras extras{};
      extras.status = batch->status;
      extras.operation = operation;
      extras.outside = batch->outside;
      extras.margin_deg = ZV_AREA_MARGIN_DEG;
      (factor_on_output ? extras.target_lat : extras.source_lat) = lat;
      (factor_on_output ? extras.target_lon : extras.source_lon) = lon;
      if (batch->out_height != nullptr) {
        // The third coordinate with the position: a point without one is
        // converted at height 0 (its converted height is not written).
        thread_local std::vector<double> c;
        c.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
          c[i] = std::isnan(batch->height[i]) ? 0.0 : batch->height[i];
        }
        zv_transform3d(transformer, n, a_in, b_in, c.data(), a_in, b_in, batch->out_height,
                       &extras);
      } else {
        zv_transform_ex(transformer, n, a_in, b_in, a_in, b_in, &extras);
      }
      break;
    }
    case Mode::kToGrid:
      // The area is checked, and the factors taken, at the point given
      // (its values are overwritten by the conversion); the factors not at
      // the inverse of its grid values: at a pole that inverse has lost
      // the meridian, and with it the convergence.  With factors, one pass
      // converts and gives them.
      if (batch->outside != nullptr) {
        zv_check_area(zone, n, a_in, b_in, ZV_AREA_MARGIN_DEG, batch->outside);
      }
      if (lat != nullptr) {
        std::copy(a_in, a_in + n, lat);
        std::copy(b_in, b_in + n, lon);
      }
      if (FactorsInConversion()) {
        zv_to_grid_factors(zone, n, a_in, b_in, a_in, b_in, batch->convergence, nullptr,
                           batch->scale, batch->status);
      } else {
        zv_to_grid(zone, n, a_in, b_in, a_in, b_in, batch->status);
      }
      break;
    case Mode::kToGeo:
      // With factors, one pass converts and gives them at the point returned.
      if (FactorsInConversion()) {
        zv_to_geo_factors(zone, n, a_in, b_in, a_in, b_in, batch->convergence, nullptr,
                          batch->scale, batch->status);
      } else {
        zv_to_geo(zone, n, a_in, b_in, a_in, b_in, batch->status);
      }
      if (batch->outside != nullptr) {
        zv_check_area(zone, n, a_in, b_in, ZV_AREA_MARGIN_DEG, batch->outside);
      }
      if (lat != nullptr) {
        std::copy(a_in, a_in + n, lat);
        std::copy(b_in, b_in + n, lon);
      }
      break;
    case Mode::kShift:
      zv_shift(context, direction, n, a_in, b_in, a_in, b_in, batch->status);
      break;
  }
}

void EngineConverter::Convert(Batch* batch) const {
  const std::size_t n = batch->n;
  thread_local std::vector<double> lat, lon;
  thread_local std::vector<int> operation;
  if (factor_zone != nullptr) {
    lat.resize(n);
    lon.resize(n);
  }
  const bool counted = tally != nullptr && mode == Mode::kTransform;
  if (counted) operation.resize(n);
  // The values as read, for the points whose likely meant values are tried.
  thread_local std::vector<double> read_a, read_b;
  const bool hints = (try_west && batch->bare_longitude != nullptr) || other_unit >= 0;
  if (hints) {
    read_a.assign(batch->a, batch->a + n);
    read_b.assign(batch->b, batch->b + n);
  }
  ConvertPoints(batch, factor_zone != nullptr ? lat.data() : nullptr,
                factor_zone != nullptr ? lon.data() : nullptr,
                counted ? operation.data() : nullptr);
  if (hints) FindLikelyMistakes(batch, read_a.data(), read_b.data());
  if (needs_z && batch->out_height != nullptr) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!std::isnan(batch->height[i])) continue;
      batch->status[i] = kStatusNoZ;
      batch->a[i] = batch->b[i] = batch->out_height[i] = NAN;
    }
  }
  if (strict && batch->outside != nullptr) {
    for (std::size_t i = 0; i < n; ++i) {
      if (batch->outside[i] != 0 && batch->status[i] == ZV_OK) {
        batch->status[i] = ZV_OUTSIDE_AREA;
        batch->a[i] = batch->b[i] = NAN;
        if (batch->out_height != nullptr) batch->out_height[i] = NAN;
      }
    }
  }
  if (counted) tally->Count(n, operation.data(), batch->status);
  if (factor_zone != nullptr) AddFactors(batch, lat.data(), lon.data());
}

void EngineConverter::FindLikelyMistakes(Batch* batch, const double* a, const double* b) const {
  // The points that failed or lie outside, and the values tried for each.
  thread_local std::vector<std::size_t> index;
  thread_local std::vector<double> try_a, try_b, try_h, out_h, convergence, scale;
  thread_local std::vector<int> status, outside;
  index.clear();
  try_a.clear();
  try_b.clear();
  try_h.clear();
  // With heights, the values tried convert their heights too: a point
  // whose height cannot be given there is no likely meant point.
  const bool heights = batch->out_height != nullptr;
  const bool west = try_west && batch->bare_longitude != nullptr;
  const double scale_to_other =
      other_unit >= 0 ? MetresPerUnit(other_unit) / MetresPerUnit(input_unit) : 1.0;
  for (std::size_t i = 0; i < batch->n; ++i) {
    const bool failed = batch->status[i] != ZV_OK || batch->outside[i] != 0;
    if (!failed) continue;
    if (west) {
      // Latitude and longitude in: a is the latitude, b the longitude.
      if (batch->bare_longitude[i] == 0 || !(b[i] > 0.0)) continue;
      try_a.push_back(a[i]);
      try_b.push_back(-b[i]);
    } else {
      try_a.push_back(a[i] * scale_to_other);
      try_b.push_back(b[i] * scale_to_other);
    }
    if (heights) try_h.push_back(batch->height[i]);
    index.push_back(i);
  }
  const std::size_t m = index.size();
  if (m == 0) return;
  out_h.resize(heights ? m : 0);
  status.assign(m, ZV_OK);
  outside.assign(m, 0);
  convergence.resize(m);
  scale.resize(m);
  Batch trial;
  trial.n = m;
  trial.a = try_a.data();
  trial.b = try_b.data();
  trial.status = status.data();
  trial.outside = outside.data();
  trial.convergence = convergence.data();
  trial.scale = scale.data();
  if (heights) {
    trial.height = try_h.data();
    trial.out_height = out_h.data();
  }
  ConvertPoints(&trial, nullptr, nullptr, nullptr);
  for (std::size_t k = 0; k < m; ++k) {
    if (status[k] != ZV_OK || outside[k] != 0) continue;
    const std::size_t i = index[k];
    batch->status[i] = west ? kStatusNoHemisphere : kStatusOtherUnit;
    batch->outside[i] = 0;
    batch->a[i] = batch->b[i] = NAN;
    if (batch->out_height != nullptr) batch->out_height[i] = NAN;
  }
}

bool EngineConverter::FactorsInConversion() const {
  return factor_zone != nullptr && factor_zone == zone &&
         (mode == Mode::kToGrid || mode == Mode::kToGeo);
}

void EngineConverter::AddFactors(Batch* batch, const double* lat, const double* lon) const {
  const std::size_t n = batch->n;
  thread_local std::vector<int> status;
  status.resize(n);
  if (FactorsInConversion()) {
    // The conversion gave them (zv_to_grid_factors, zv_to_geo_factors): a
    // converted point without them is one zv_factors gives no factors (a
    // sound point's ZV_NO_RESULT); the others' factors are NaN already.
    for (std::size_t i = 0; i < n; ++i) {
      status[i] = std::isnan(batch->convergence[i]) || std::isnan(batch->scale[i]) ? ZV_NO_RESULT
                                                                                   : ZV_OK;
    }
  } else {
    // A transformer's conversion: the factors at the geographic position
    // it gave back.
    zv_factors(factor_zone, n, lat, lon, batch->convergence, nullptr, batch->scale,
               status.data());
  }
  for (std::size_t i = 0; i < n; ++i) {
    // A point without factors (a Lambert cone's apex, a pole, a point
    // whose factors have no finite value) is not converted: its line
    // must not pass for a whole one with '*' in the factor columns.
    // The point itself was sound (the conversion took it): a factor
    // zone's inverse that gave no point back is the projection's fault.
    if (batch->status[i] == ZV_OK && status[i] != ZV_OK) {
      batch->status[i] = status[i] == ZV_BAD_INPUT ? ZV_NO_RESULT : status[i];
    }
    const double h = batch->height[i] * metres_per_unit;
    if (status[i] != ZV_OK || batch->status[i] != ZV_OK || !std::isfinite(h)) {
      batch->elevation_factor[i] = NAN;
      batch->combined_factor[i] = NAN;
      if (status[i] != ZV_OK) batch->convergence[i] = batch->scale[i] = NAN;
      continue;
    }
    // Elevation factor R / (R + h), R the geometric mean radius of
    // curvature of the ellipsoid at the point.
    const double s = std::sin(lat[i] * kDegToRad);
    const double w = 1.0 - e2 * s * s;
    const double radius = a * std::sqrt(1.0 - e2) / w;
    batch->elevation_factor[i] = radius / (radius + h);
    batch->combined_factor[i] = batch->scale[i] * batch->elevation_factor[i];
  }
}

std::string EngineConverter::StatusText(int status) const {
  if (status == ZV_OUTSIDE_AREA) {
    return "outside the area of use of " + area_names + " (by more than " +
           FormatDegrees(ZV_AREA_MARGIN_DEG) + " degrees; latitude and longitude, or easting "
           "and northing, swapped?)";
  }
  if (status == kStatusNoHemisphere) {
    return "lands outside the area of use of " + area_names + " by more than " +
           FormatDegrees(ZV_AREA_MARGIN_DEG) + " degrees";
  }
  if (status == kStatusOtherUnit) {
    const std::string other = other_unit >= 0 ? UnitName(other_unit) : "";
    return "wrong unit? the values read in " + std::string(UnitName(input_unit)) +
           " lie outside the area of use of " + area_names + " by more than " +
           FormatDegrees(ZV_AREA_MARGIN_DEG) + " degrees, and in " + other +
           " inside: try --from-units " + other;
  }
  if (status == ZV_NO_OPERATION && heights) {
    return "no datum or height operation applies at this point (outside the area of use or "
           "the grids, a geoid model's included, of every candidate)";
  }
  if (status == kStatusNoZ) {
    return "no third coordinate: a geocentric point has three (X, Y, Z), and the line gives "
           "two";
  }
  return zv_status_text(status);
}

}  // namespace zonvert_cli
