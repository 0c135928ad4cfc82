// The identity of a zone as other software reads it: WKT2:2019 (ISO
// 19162:2019) and PROJJSON, written from the zone's exact definition (the
// catalogue's definition tokens, completed by what the opened zone takes
// from the call) and the catalogue row's names.
//
// Definition tokens and the EPSG method each maps to:
//   +proj=utm +zone=Z [+south]         Transverse Mercator (9807)
//   +proj=tmerc                        Transverse Mercator (9807)
//   +proj=tmerc +axis=wsu              Transverse Mercator (South Orientated) (9808)
//   +proj=lcc, one parallel = lat_0    Lambert Conic Conformal (1SP) (9801)
//   +proj=lcc +lat_1 +lat_2            Lambert Conic Conformal (2SP) (9802)
//   +proj=lcc ... +k_ellps=K           Lambert Conic Conformal (2SP Michigan) (1051)
//   +proj=merc +k_0 (no +lat_ts)       Mercator (variant A) (9804)
//   +proj=merc +lat_ts                 Mercator (variant B) (9805)
//   +proj=cass                         Cassini-Soldner (9806)
//   +proj=omerc ... +no_uoff           Hotine Oblique Mercator (variant A) (9812)
//   +proj=omerc                        Hotine Oblique Mercator (variant B) (9815)
//   +proj=somerc                       Hotine Oblique Mercator (variant B), azimuth and
//                                      rectified grid angle 90 degrees (9815)
//   +proj=aea                          Albers Equal Area (9822)
//   +proj=bonne                        Bonne (9827)
//   +proj=bonne +axis=wsu              Bonne (South Orientated) (9828)
//   +proj=laea                         Lambert Azimuthal Equal Area (9820)
//   +proj=laea +R_A                    Lambert Azimuthal Equal Area (Spherical) (1027)
//   +proj=poly                         American Polyconic (9818)
//   +proj=aeqd                         Modified Azimuthal Equidistant (9832)
//   +proj=aeqd +guam                   Guam Projection (9831)
//   +proj=krovak +axis=swu             Krovak (9819)
//   +proj=krovak                       Krovak (North Orientated) (1041)
//   +proj=mod_krovak +axis=swu         Krovak Modified (1042)
//   +proj=mod_krovak                   Krovak Modified (North Orientated) (1043)
//   +proj=lcnc                         Lambert Conic Near-Conformal (9817)
//   +proj=nzmg                         New Zealand Map Grid (9811)
//   +proj=labrd +azi                   Laborde Oblique Mercator (9813)
//   +proj=cass +hyperbolic             Hyperbolic Cassini-Soldner (9833)
//   +proj=col_urban +h_0=H             Colombia Urban (1052)
//   +proj=tmerc +tm3d                  Transverse Mercator 3D (1111)
// Other tokens: +lat_0 +lon_0 +lonc +lat_1 +lat_2 +lat_ts +alpha +gamma +azi
// (angles, degrees or 34d20'10.5"), +k_0 or +k, +x_0 +y_0 (metres), +a with
// +rf, +b or +f, +units (m, us-ft, ft) or +to_meter=F (metres per unit),
// +pm=DEG (prime meridian, degrees east of Greenwich; longitudes are counted
// from it), +axis=ABC (PROJ's axis letters e, w, n, s; default enu).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zonvert {

// What an opened zone adds to its definition.
struct CrsSettings {
  bool south = false;             // UTM-style: false northing 10000000 m
  bool hasCentralMeridian = false;
  double centralMeridianDeg = 0;  // from the call (zone codes nn61, Mercator nn99)
  bool hasTrueScaleLatitude = false;
  double trueScaleLatitudeDeg = 0;  // Mercator from the call
};

// The names of the zone's catalogue row and the unit written.
struct CrsNames {
  std::string name;          // the zone's name
  std::string datum;         // the row's datum key (nad83, ...; "none": unknown)
  std::string datumName;     // the datum's EPSG name when the row has it, else ""
  int datumCode = 0;         // the datum's EPSG code when the row has it, else 0
  std::string ellipsoid;     // the row's ellipsoid key (grs80, ...)
  int epsg = 0;              // EPSG code of the zone in the unit written, or 0
  double metresPerUnit = 1;  // the grid unit written
  std::string unitName;      // its name where it is none of metre, US survey foot, foot
  // The geographic CRS of the datum where the registry has it (its name,
  // EPSG code and degrees per angle unit); else the datum key's.
  std::string baseName;
  int baseCode = 0;
  double baseDegreesPerUnit = 1;
  // That geographic CRS's ellipsoid (EPSG's name and code, its semi-major
  // axis in metres), written where the definition's ellipsoid is it.
  std::string baseEllipsoidName;
  int baseEllipsoidCode = 0;
  double baseEllipsoidA = 0;
  // The members of the datum where it is an ensemble (WGS 84, ETRS89).
  std::vector<std::string> ensembleMembers;
  double ensembleAccuracy = 0;  // metres
};

// One parameter of the conversion.
struct CrsParameter {
  enum Kind { kAngle, kScale, kLength };
  std::string name;
  int code = 0;      // EPSG parameter code
  double value = 0;  // degrees, unity, or metres (written in the CRS's unit)
  Kind kind = kAngle;
};

struct CrsAxis {
  std::string name;          // easting, northing, westing, southing
  std::string abbreviation;  // E, N, W, S
  std::string direction;     // east, north, west, south
};

// A projected CRS, everything the two writers need.
struct CrsDescription {
  std::string name;
  std::string baseName;  // geographic CRS
  int baseCode = 0;
  double baseDegreesPerUnit = 1;  // of its angle unit: 1 degree, 0.9 grad
  std::vector<std::string> ensembleMembers;  // the datum's, where it is an ensemble
  double ensembleAccuracy = 0;               // metres
  std::string datumName;
  int datumCode = 0;
  std::string ellipsoidName;
  int ellipsoidCode = 0;  // EPSG code, or 0
  double a = 0;   // metres
  double rf = 0;  // inverse flattening; 0 for a sphere
  double b = 0;   // metres, where the definition gives the ellipsoid by it (PROJJSON writes it)
  std::string primeMeridianName = "Greenwich";
  double primeMeridianDeg = 0;
  std::string conversionName;
  std::string methodName;
  int methodCode = 0;
  std::vector<CrsParameter> parameters;
  std::string unitName;
  double metresPerUnit = 1;
  CrsAxis axes[2];
  int code = 0;  // EPSG code of the CRS, or 0
};

// Fills *out from the definition text, the settings and the names; false
// with a one-line reason when the definition names no projection the
// writers know or lacks a value its method needs.
bool DescribeCrs(std::string_view definition, const CrsSettings& settings, const CrsNames& names,
                 CrsDescription* out, std::string* why);

// Sets crs's axes from EPSG's letters ("ne", "ws", ...: a letter e, w, n
// or s per axis, in EPSG's order); false, crs unchanged, when `letters` is
// not two such letters of one east-west and one north-south axis.
bool SetCrsAxes(std::string_view letters, CrsDescription* crs);

// WKT2:2019, one line.
std::string WriteWkt2(const CrsDescription& crs);

// PROJJSON (schema v0.7), one line.
std::string WriteProjJson(const CrsDescription& crs);

// The zone as a projection string: the definition's tokens with what the
// zone takes from the call (+south, +lon_0, +lat_ts), then the datum
// (+datum=WGS84, NAD83 or NAD27 for the catalogue's datum keys wgs84,
// nad83, nad27 on their own ellipsoid), else the ellipsoid (+ellps=NAME of
// the named ellipsoids, else +a and +rf, or +R for a sphere), the prime
// meridian, the unit written (+units=m, us-ft, ft, else +to_meter) and
// "+no_defs +type=crs".  Grid axes east and north in any order are written
// without +axis (the string has no axis order); westing and southing keep
// +axis=wsu.
std::string WriteProjString(std::string_view definition, const CrsSettings& settings,
                            const CrsNames& names, const CrsDescription& crs);

// A geographic 2D CRS, everything the three writers need.
struct GeographicDescription {
  std::string name;
  int code = 0;  // EPSG code, or 0
  std::string datumName;
  int datumCode = 0;
  // The members of the datum ensemble the datum is, EPSG's names; empty
  // for a datum that is no ensemble (or whose members are not known).
  std::vector<std::string> ensembleMembers;
  double ensembleAccuracy = 0;  // metres
  std::string ellipsoidName;
  int ellipsoidCode = 0;
  double a = 0;   // metres
  double rf = 0;  // inverse flattening; 0 for a sphere
  double b = 0;   // metres, where EPSG gives the ellipsoid by it (PROJJSON writes it)
  std::string primeMeridianName = "Greenwich";
  double primeMeridianDeg = 0;  // east of Greenwich
  double degreesPerUnit = 1;    // of the axes' angle unit: 1 degree, 0.9 grad
  bool lonFirst = false;        // longitude, latitude (else latitude first)
  bool hasArea = false;
  double south = 0, west = 0, north = 0, east = 0;  // area of use, degrees
  // A geographic 3D CRS adds an ellipsoidal height (third axis, up); a
  // geocentric CRS has X, Y and Z instead of latitude and longitude.  The
  // length unit is the height's, or X, Y and Z's.
  enum Dimension { kGeographic2d, kGeographic3d, kGeocentric };
  Dimension dimension = kGeographic2d;
  double metresPerUnit = 1;
  std::string lengthUnitName = "metre";
};

// WKT2:2019, PROJJSON (schema v0.7) and the projection string of a
// geographic CRS ("+proj=longlat +datum=WGS84 +no_defs +type=crs": the
// string has neither axis order nor angle unit, nor says 3D), or of a
// geocentric one (GEODCRS, Cartesian X Y Z; "+proj=geocent +datum=WGS84
// +units=m +no_defs +type=crs").
std::string WriteGeographicWkt2(const GeographicDescription& crs);
std::string WriteGeographicProjJson(const GeographicDescription& crs);
std::string WriteGeographicProjString(const GeographicDescription& crs);

// The vertical CRS of a compound CRS.
struct VerticalDescription {
  std::string name;
  int code = 0;  // EPSG code, or 0
  std::string datumName;
  int datumCode = 0;
  double metresPerUnit = 1;
  std::string unitName = "metre";
  bool depth = false;  // the axis points down: "depth (D)", else "gravity-related height (H)"
};

// The compound CRS itself: its name, EPSG code (or 0) and area of use.
struct CompoundDescription {
  std::string name;
  int code = 0;
  bool hasArea = false;
  double south = 0, west = 0, north = 0, east = 0;  // degrees
};

// A compound CRS of a horizontal CRS, given as its writer wrote it in the
// same format, and a vertical one: COMPOUNDCRS["name",<horizontal>,
// VERTCRS[...]] with the compound's area and ID where it has them;
// PROJJSON's CompoundCRS with both as components (the horizontal one
// without its "$schema"); the horizontal projection string with the
// vertical unit (+vunits=m, us-ft, ft, else +vto_meter) before "+no_defs".
// "" when the horizontal text is "" or not one of that writer's.
std::string WriteCompoundWkt2(const CompoundDescription& compound, const std::string& horizontal,
                              const VerticalDescription& vertical);
std::string WriteCompoundProjJson(const CompoundDescription& compound,
                                  const std::string& horizontal,
                                  const VerticalDescription& vertical);
std::string WriteCompoundProjString(const std::string& horizontal,
                                    const VerticalDescription& vertical);

// The name a WKT text gives its CRS (its first quoted text, quotes
// undoubled); "" when it has none.
std::string WktName(std::string_view wkt);

// The prime meridians a projection string names (+pm=NAME) and the
// longitude it reads for each, degrees east of Greenwich.  Madrid's is not
// EPSG's (3 41 16.58 W against EPSG's 3 41 14.55 W): a system on EPSG's
// Madrid meridian is written with the number.
struct ProjPrimeMeridian {
  const char* name;
  double degrees;
};
extern const ProjPrimeMeridian kProjPrimeMeridians[14];

// A number as both formats write it: the shortest text that reads back as
// the same double, without exponent; -0 written 0.
std::string CrsNumber(double value);

}  // namespace zonvert
