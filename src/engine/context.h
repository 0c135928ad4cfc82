// The engine's context and zone objects behind the opaque types of zv.h.
// Both are filled once, when opened, and only read afterwards: any number
// of threads may share them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "projections/units.h"
#include "zones/catalogue.h"
#include "zones/parameter_file.h"
#include "zones/zone.h"
#include "zv.h"

namespace zonvert::engine {

// The NADCON grids of a context (shift.cpp).
struct ShiftGrids;

// Reads the grids under `dataDir` (ending in its separator); areas that
// cannot be read are left out, one line each in *report.
std::shared_ptr<const ShiftGrids> LoadShiftGrids(const std::string& dataDir, std::string* report);

// Shifts n points (see zv_shift).
size_t ShiftPoints(const ShiftGrids& grids, bool toNad83, size_t n, const double* lat,
                   const double* lon, double* outLat, double* outLon, int* status);

}  // namespace zonvert::engine

struct zv_context {
  std::string dataDir;  // without a trailing separator
  std::unique_ptr<zonvert::ParameterIndex> parameters;
  std::vector<zonvert::CatalogueRow> catalogue;
  std::shared_ptr<const zonvert::engine::ShiftGrids> grids;
  std::string report;
};

struct zv_zone {
  const zv_context* context = nullptr;
  zonvert::Zone zone;
  int row = -1;                        // catalogue row, or -1
  int namedUnit = -1;                  // grid unit the name implies, or -1
  bool south = false;
  bool arcSeconds = false;             // angles in arc-seconds
  double metresPerGridUnit = 1.0;      // 1, 1200/3937 or 0.3048
  double centralMeridianDeg = 0.0;     // for the longitude reduction
};
