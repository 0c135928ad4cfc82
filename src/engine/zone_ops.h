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

// Opens the zone a definition already read stands for (ReadDefinition):
// refused as OpenZone refuses it, and a geographic definition as no zone.
struct DefinedSystem;
std::unique_ptr<zv_zone> OpenDefinedZone(const zv_context& context,
                                         std::shared_ptr<const DefinedSystem> defined,
                                         const zv_zone_options* options, int* code,
                                         std::string* why);

// Where a conversion writes the factors of its points (zv_to_grid_factors,
// zv_to_geo_factors): convergence (degrees), meridional and parallel scale;
// each array may be null.
struct FactorOutputs {
  double* convergence;
  double* meridional;
  double* parallel;
};

// n points of `zone` (see zv_to_grid, zv_to_geo, zv_check_area); with
// `factors`, also their factors as zv_factors gives them, in the same pass
// (see zv_to_grid_factors, zv_to_geo_factors).
size_t ZoneToGrid(const zv_zone& zone, size_t n, const double* lat, const double* lon, double* x,
                  double* y, int* status, const FactorOutputs* factors = nullptr);
size_t ZoneToGeo(const zv_zone& zone, size_t n, const double* x, const double* y, double* lat,
                 double* lon, int* status, const FactorOutputs* factors = nullptr);
size_t ZoneCheckArea(const zv_zone& zone, size_t n, const double* lat, const double* lon,
                     double marginDeg, int* outside);

// n points shifted between NAD 27 and NAD 83 over the context's NADCON
// grids (see zv_shift).
size_t ShiftNadcon(const zv_context& context, bool toNad83, size_t n, const double* lat,
                   const double* lon, double* outLat, double* outLon, int* status);

// The EPSG code of an opened zone in the grid unit it applies (its
// southern code for a southern UTM zone); 0 where it has none: a unit the
// catalogue gives no code for, or parameters from the call.
int ZoneEpsgCode(const zv_zone& zone);

// EPSG's axis letters of an opened zone as written ("en", "ne", "ws",
// "sw"): axes.csv's for its EPSG code, else its own (westing, southing).
std::string ZoneAxisLetters(const zv_zone& zone);

// The zone, or the registry's geographic 2D CRS `code`, as WKT2:2019,
// PROJJSON or a projection string (ZV_WKT2_2019, ZV_PROJJSON,
// ZV_PROJ_STRING); "" when it has no text in that format.
std::string ZoneCrsText(const zv_zone& zone, int format);
std::string GeographicCrsText(const zv_context& context, int code, int format);
// The registry's geographic 3D or geocentric CRS `code` in the same formats.
std::string Geodetic3dCrsText(const zv_context& context, int code, int format);
// A compound CRS: the horizontal CRS's text in `format` (as the functions
// above write it; "" gives "") and its WKT2 (for its name), with the
// registry's vertical CRS `verticalCode`; named and identified as the
// registry's compound CRS `compoundCode` where it has it (0: none).
std::string CompoundCrsText(const zv_context& context, int compoundCode, int verticalCode,
                            const std::string& horizontal, const std::string& horizontalWkt,
                            int format);
// The same of a geographic system given as a definition.
std::string DefinedGeographicText(const zv_context& context, const DefinedSystem& system,
                                  int format);

// Copies `text` into the caller's buffer as snprintf does; its length.
size_t CopyCrsText(const std::string& text, char* buffer, size_t size);

// What zv_zone_crs tells of a zone.
void DescribeZoneCrs(const zv_zone& zone, zv_crs_info* info);

// The catalogue row a name resolves to, or -1 (see zv_catalogue_find).
long FindCatalogueRow(const zv_context& context, std::string_view name);

}  // namespace zonvert::engine
