// What the readers of CRS definitions (crs_definition.cpp: projection
// strings; crs_definition_wkt.cpp: WKT; crs_definition_json.cpp: PROJJSON)
// share: the EPSG methods of projections/families.h and their templates,
// the names other software gives methods and parameters, units, and the
// writing of definition tokens as tools/zonegen/epsg.py writes a catalogue
// row.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zones/crs_definition.h"

namespace zonvert::crsdef {

// Inputs larger than this are refused before they are read.
inline constexpr size_t kMaxDefinitionBytes = 1 << 20;
// Nesting of brackets or JSON values beyond this is refused.
inline constexpr int kMaxNesting = 64;

// One method of ZONVERT_EPSG_METHODS.
struct EpsgMethod {
  int code;
  const char* family;  // catalogue name
  const char* name;    // EPSG method name
  const char* definitionTemplate;
};
// The method of EPSG code `code` in the list, nullptr when it is not there.
const EpsgMethod* FindEpsgMethod(int code);
// The methods whose template writes +proj=`proj`, in the list's order.
std::vector<const EpsgMethod*> EpsgMethodsOfProj(std::string_view proj);

// Lower case, letters and digits only ("Lambert_Conformal_Conic_2SP" ->
// "lambertconformalconic2sp").
std::string Squeeze(std::string_view name);

// The EPSG code of a method named `name` (an EPSG name of the list, or
// one of the names WKT 1 in its GDAL and ESRI spellings and other EPSG
// names give methods), 0 when the name is unknown.  Names that stand for
// more than one EPSG method (ESRI's "Lambert_Conformal_Conic") give
// kEsriLambertConic, settled by the parameters.
inline constexpr int kEsriLambertConic = -1;
int MethodCodeByName(std::string_view name);
// The EPSG name of method `code` for messages ("Polar Stereographic
// (variant A)"); `written` when the code is not one named here.
std::string MethodLabel(int code, std::string_view written);

// The EPSG code of a parameter named `name` (EPSG names, WKT 1 and ESRI
// names) for method `methodCode`: a WKT 1 name that stands for several
// EPSG parameters (central_meridian: 8802 natural origin, 8822 false
// origin, 8812 projection centre) gives the one the method's template
// reads.  0 when unknown.
int ParameterCodeByName(std::string_view name, int methodCode);

enum class ParameterKind { kAngle, kLength, kScale };
// The kind of EPSG parameter `code` where its unit is not written.
ParameterKind KindOfParameter(int code);

// The unit factors of other software snapped to exact values: radians per
// angle unit -> degrees per unit (degree 1, grad 0.9, arc-second 1/3600 ...).
double DegreesPerAngleUnit(double radiansPerUnit);
// metres per unit, with the US survey foot (printed 0.304800609601219)
// taken as 1200/3937 m.
double SnapMetresPerUnit(double metresPerUnit);

// The shortest text that reads back as `value` ("500000", "0.9996").
std::string FormatNumber(double value);

// A text number as WKT and JSON write it (sign, digits, point, exponent);
// false for anything else.
bool ParseNumber(std::string_view text, double* value);

// The ellipsoid as read: a in metres, rf the inverse flattening (0 when
// the text gave the semi-minor axis b instead, or for a sphere, b = a).
struct EllipsoidValues {
  double a = 0.0;
  double rf = 0.0;
  double b = 0.0;
};
bool SetEllipsoid(const EllipsoidValues& e, CrsDefinition* out, std::string* why);

// A projected system's parameters by EPSG code (values in degrees,
// metres, unity).
using Parameters = std::vector<std::pair<int, double>>;

// Writes out->family, methodEpsg/methodName (when the list names it) and
// definition from `methodCode`, the parameters, out->axes, the ellipsoid
// of *out and `ellipsoid`, out->primeMeridianDeg and out->metresPerUnit,
// as the method's template in projections/families.h writes them.  False
// with a reason when the method is not in the list, a parameter is missing
// or a requirement of the template is not met.
// axesWritten false: the text gave no axes (WKT 1 often does not), and a
// method whose template names its axes (south-orientated) takes those.
bool WriteProjected(int methodCode, std::string_view methodWritten, const Parameters& parameters,
                    const EllipsoidValues& ellipsoid, CrsDefinition* out, std::string* why,
                    bool axesWritten = true);
// The geographic system's definition: +proj=longlat, the ellipsoid, +pm.
void WriteGeographic(const EllipsoidValues& ellipsoid, CrsDefinition* out);

// Two of PROJ's axis letters from directions ("east", "north", ...); false
// for other directions.
bool AxisLetter(std::string_view direction, char* letter);
// An axis of a polar grid that runs along a meridian ("north along 90°E"
// from the south pole, "south along 180°E" from the north pole): its place
// in the axis order, its direction letter ('n' or 's') and the meridian's
// longitude in degrees.
struct MeridianAxis {
  size_t index;
  char direction;
  double meridianDeg;
};
// Replaces the letters of `axes` in `letters` by the directions they point
// on the grid, as tools/zonegen/epsg.py's polar_axis_letter reads EPSG's
// axes: about the origin's longitude lam0 (EPSG 8802 or 8833 of
// `parameters`), x = rho sin(lam - lam0), y = -rho cos(lam - lam0) from the
// north pole (+rho cos from the south pole), so an axis leaving the north
// pole along L points to (sin d, -cos d), one leaving the south pole to
// (sin d, cos d), d = L - lam0.  False with a reason when an axis points
// along none of the four grid directions or no origin longitude is given.
bool ResolveMeridianAxes(const std::vector<MeridianAxis>& axes, const Parameters& parameters,
                         std::string* letters, std::string* why);

// Whether two letters name one east-west and one north-south axis.
bool ValidAxisPair(std::string_view letters);

// Helmert parameters of a BOUNDCRS or TOWGS84: by EPSG method code,
// rotations turned to the position vector convention.  False for another
// method.
bool TransformationIsHelmert(int methodCode, bool* coordinateFrame, bool* threeParameters);

// Helmert parameter i (0-2 translations, 3-5 rotations, 6 scale) of a
// BOUNDCRS in +towgs84's terms: metres, arc-seconds as a position vector
// rotation (a coordinate frame rotation's signs turned), parts per million.
// `factor` is the written unit's (metres, radians or unity per unit), 0
// when none is written: then metres, arc-seconds, and the scale as the
// ratio 1 + ds (as ABRIDGEDTRANSFORMATION writes it).
double HelmertValue(int i, double value, double factor, bool coordinateFrame);

// The readers of the two text forms.
bool ParseWkt(std::string_view text, CrsDefinition* out, std::string* why);
bool ParseProjJson(std::string_view text, CrsDefinition* out, std::string* why);

}  // namespace zonvert::crsdef
