// The engine's zone operations as the library itself calls them: the
// functions of zv.h are adapters over these, and no code inside the
// library calls a zv_* function.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "zv.h"

namespace zonvert::engine {

// The options zv_zone_options_init gives.
zv_zone_options DefaultZoneOptions();

// Opens the zone `name` of `context` with `options` (NULL: the defaults);
// nullptr with *code (a ZV_ERR_* value) and *why when it does not open.
std::unique_ptr<zv_zone> OpenZone(const zv_context& context, std::string_view name,
                                  const zv_zone_options* options, int* code, std::string* why);

// n points of `zone` (see zv_to_grid, zv_to_geo, zv_factors, zv_check_area).
size_t ZoneToGrid(const zv_zone& zone, size_t n, const double* lat, const double* lon, double* x,
                  double* y, int* status);
size_t ZoneToGeo(const zv_zone& zone, size_t n, const double* x, const double* y, double* lat,
                 double* lon, int* status);
size_t ZoneCheckArea(const zv_zone& zone, size_t n, const double* lat, const double* lon,
                     double marginDeg, int* outside);

// n points shifted between NAD 27 and NAD 83 over the context's NADCON
// grids (see zv_shift).
size_t ShiftNadcon(const zv_context& context, bool toNad83, size_t n, const double* lat,
                   const double* lon, double* outLat, double* outLon, int* status);

// The catalogue row a name resolves to, or -1 (see zv_catalogue_find).
long FindCatalogueRow(const zv_context& context, std::string_view name);

}  // namespace zonvert::engine
