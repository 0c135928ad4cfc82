// The engine behind the lines: converts a block of points with one call
// of the engine per block, and works out the surveyor's factors from the
// geographic positions that call passes the points through.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "records.h"
#include "zv.h"

namespace zonvert_cli {

// Which candidate operation of the datum step each converted point took,
// as the engine reports it (a grid that does not cover a point passes it
// on to a later candidate, and that later one is counted): for --verbose,
// the summary and the notice of an inaccurate operation.
struct OperationTally {
  std::vector<zv_operation_info> candidates;
  std::unique_ptr<std::atomic<std::size_t>[]> counts;  // one per candidate

  // Counts the points of a batch whose status is ZV_OK by the candidate
  // each took (operation: an index of candidates, or -1).
  void Count(std::size_t n, const int* operation, const int* status);
};

class EngineConverter : public Converter {
 public:
  enum class Mode { kTransform, kToGrid, kToGeo, kShift };

  EngineConverter() = default;
  EngineConverter(const EngineConverter&) = delete;
  EngineConverter& operator=(const EngineConverter&) = delete;
  ~EngineConverter() override;

  void Convert(Batch* batch) const override;
  std::string StatusText(int status) const override;

  Mode mode = Mode::kTransform;
  zv_transformer* transformer = nullptr;  // kTransform, owned
  zv_zone* zone = nullptr;                // kToGrid, kToGeo, owned
  const zv_context* context = nullptr;    // kShift
  int direction = 0;                      // kShift: ZV_NAD27_TO_NAD83 or ZV_NAD83_TO_NAD27
  // Factors: the grid zone they are of (the converting zone itself, not
  // owned here), or null without --factors; whether that zone is the
  // target (else the source) of the conversion; metres per unit of the
  // elevations; the zone's ellipsoid (semi-major axis in metres, first
  // eccentricity squared).
  const zv_zone* factor_zone = nullptr;
  bool factor_on_output = true;
  double metres_per_unit = 1.0;
  double a = 0.0, e2 = 0.0;
  // Areas of use: --strict makes a point outside a bad point; the zone
  // names for messages.
  bool strict = false;
  std::string area_names;
  OperationTally* tally = nullptr;  // a transform with an EPSG datum step, else null
  // A side is geocentric: a point without its third coordinate (Z, or the
  // height that gives it) is a bad point (kStatusNoZ), not converted at 0
  // nor written without its Z.
  bool needs_z = false;
  // Heights are converted: a point no operation takes may have failed in
  // the height step (outside the geoid grid), which its reason says.
  bool heights = false;
  // Likely mistakes in the input, tried on the points that fail or lie
  // outside the area of use (kStatusNoHemisphere, kStatusOtherUnit):
  // latitude and longitude in (a bare longitude negated), or grid values
  // in `input_unit` whose values in `other_unit` (ZV_METRE, ZV_US_FOOT,
  // ZV_FOOT; -1 none) would be tried.
  bool try_west = false;
  int input_unit = ZV_METRE;
  int other_unit = -1;

 private:
  // The conversion itself, one engine call; lat and lon (null without
  // factors) get the factor zone's geographic position of each point, and
  // operation (null unless counted) the candidate each point took.
  void ConvertPoints(Batch* batch, double* lat, double* lon, int* operation) const;
  // Whether the conversion itself gives the factors (a zone's to-grid or
  // to-geo with factors: zv_to_grid_factors, zv_to_geo_factors), else
  // AddFactors asks zv_factors for them.
  bool FactorsInConversion() const;
  // The factors of the converted points at lat, lon (degrees on the factor
  // zone's datum); a point without them becomes a bad point.
  void AddFactors(Batch* batch, const double* lat, const double* lon) const;
  // The points of the batch that failed or lie outside the area of use
  // and whose likely meant values (see try_west, other_unit) convert
  // inside it: their status becomes kStatusNoHemisphere or
  // kStatusOtherUnit.  a, b: the values as read.
  void FindLikelyMistakes(Batch* batch, const double* a, const double* b) const;
};

}  // namespace zonvert_cli
