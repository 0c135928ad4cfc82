// A coordinate reference system written out in full, as other software
// writes one: WKT (ISO 19162, its 2015 and 2019 editions, and the older
// OGC 01-009 form in its GDAL and ESRI spellings), PROJJSON (text), or a
// projection string ("+proj=utm +zone=33 +datum=WGS84 +units=m").  It is
// read into the catalogue's own terms: a projected system becomes a
// family and definition tokens such as an EPSG row of the catalogue
// carries (the exact kernel opens from them, projections/families.h lists
// the methods and their tokens), and its geodetic system the datum,
// ellipsoid, prime meridian and angle unit it names.
#pragma once

#include <string>
#include <string_view>

namespace zonvert {

enum class CrsDefinitionKind { kGeographic, kProjected };

struct CrsDefinition {
  CrsDefinitionKind kind = CrsDefinitionKind::kGeographic;
  std::string name;  // the system's name as written, "" when it has none
  int epsg = 0;      // the system's own EPSG identifier, 0 when none is given

  // The geodetic system (a projected system's base).
  std::string geodeticName;
  int geodeticEpsg = 0;       // its EPSG identifier, 0 when none is given
  std::string datumName;      // as written
  int datumEpsg = 0;          // EPSG datum code: by identifier, or a datum named by +datum
  std::string ellipsoidName;  // as written
  double a = 0.0;             // semi-major axis, metres
  double f = 0.0;             // flattening (0: a sphere)
  std::string primeMeridianName;
  double primeMeridianDeg = 0.0;     // Greenwich longitude of the prime meridian, degrees
  double degreesPerAngleUnit = 1.0;  // the geographic axes' unit (0.9 for grads)
  std::string geographicAxes = "ne";  // a geographic system's axes, PROJ's letters in order
  bool hasTowgs84 = false;
  // Helmert parameters to WGS 84 as +towgs84 and BOUNDCRS give them:
  // tx, ty, tz (metres), rx, ry, rz (arc-seconds, position vector
  // rotation), ds (parts per million).
  double towgs84[7] = {};

  // The projection (kProjected only).
  std::string methodName;  // as written
  int methodEpsg = 0;      // EPSG method code, 0 when not known
  std::string family;      // the catalogue family (tmerc, lcc, ...)
  // Definition tokens in the catalogue's notation: +proj=..., the
  // method's parameters, +a with +rf (or +b for a sphere), +units or
  // +to_meter, +pm, +axis; what PrepareEpsgKernel reads.
  std::string definition;
  double metresPerUnit = 1.0;  // the grid unit
  std::string unitName;        // as written ("metre", "US survey foot")
  std::string axes = "en";     // the grid axes, PROJ's letters in the system's order
};

// Whether `text` is written as a definition (a WKT keyword and '[' or
// '(', a '{', or a projection string) rather than a name or a code.
bool IsCrsDefinitionText(std::string_view text);

// Reads `text` into *out.  False with a one-line reason that names what
// was not understood: the method of an unsupported method, "3D" for a
// three-dimensional or compound system, the keyword of a kind of system
// other than geographic 2D or projected, a parameter missing or unknown,
// a syntax error and where it is.
bool ParseCrsDefinition(std::string_view text, CrsDefinition* out, std::string* why);

}  // namespace zonvert
