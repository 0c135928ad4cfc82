/*
 * Shared machinery for reading written CRS definitions into the catalogue's terms. It provides
 * tables of EPSG methods, name aliases, parameter codes and angle units, plus helpers that
 * normalise names, parse and format numbers, and snap unit factors. A parser resolves the method
 * with MethodCodeByName and each parameter with ParameterCodeByName, which consults that method's
 * template. It then fills the ellipsoid through SetEllipsoid and finishes with WriteProjected or
 * WriteGeographic, which build `definition`. Those writers read out->axes, metresPerUnit and
 * primeMeridianDeg, so the caller must set them first. The Helmert helpers turn transformation
 * parameters into the towgs84 convention.
 */
#include "zones/crs_definition_common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "projections/families.h"
#include "projections/projection.h"
#include "projections/units.h"
#include "zones/number_scanner.h"

namespace zonvert::crsdef {
namespace {

// Expanded from ZONVERT_EPSG_METHODS. Each entry's template starts with the PROJ name; the later
// words are "+literal", NAME=CODE (a parameter to emit), CODE=VALUE (a required value) or
// axes=LETTERS.
constexpr EpsgMethod kEpsgMethods[] = {
#define ZONVERT_CRSDEF_METHOD(code, family, name, text) \
  {code, FamilyName(Family::family), name, text},
    ZONVERT_EPSG_METHODS(ZONVERT_CRSDEF_METHOD)
#undef ZONVERT_CRSDEF_METHOD
};

// Alias rows are compared against Squeeze's output, so `name` must hold only lowercase letters and
// digits.
struct NamedCode {
  const char* name;  // squeezed
  int code;
};

// Names other software gives EPSG methods (WKT 1 as GDAL and ESRI write
// it, older EPSG names), beside the EPSG names of the list, which are
// matched directly.  Methods that are not in the list yet are here too, so
// that a refusal names them and so that they are read as soon as their
// line is added to ZONVERT_EPSG_METHODS.
constexpr NamedCode kMethodNames[] = {
    {"transversemercator", 9807},
    {"gausskruger", 9807},
    {"transversemercatorsouthorientated", 9808},
    {"lambertconformalconic1sp", 9801},
    {"lambertconicconformal1sp", 9801},
    {"lambertconformalconic2sp", 9802},
    {"lambertconicconformal2sp", 9802},
    {"lambertconformalconic2spmichigan", 1051},
    {"lambertconformalconic2spbelgium", 9803},
    {"lambertconicconformal2spbelgium", 9803},
    {"lambertconformalconic", kEsriLambertConic},
    {"mercator1sp", 9804},
    {"mercatorvarianta", 9804},
    {"mercator2sp", 9805},
    {"mercatorvariantb", 9805},
    {"mercator", 9805},  // ESRI: Standard_Parallel_1
    {"mercatorvariantc", 1044},
    {"cassinisoldner", 9806},
    {"cassini", 9806},
    {"hyperboliccassinisoldner", 9833},
    {"hotineobliquemercator", 9812},
    {"hotineobliquemercatorvarianta", 9812},
    {"hotineobliquemercatorazimuthnaturalorigin", 9812},
    {"rectifiedskeworthomorphicnaturalorigin", 9812},
    {"hotineobliquemercatorazimuthcenter", 9815},
    {"hotineobliquemercatorvariantb", 9815},
    {"obliquemercator", 9815},
    {"rectifiedskeworthomorphiccenter", 9815},
    {"albersconicequalarea", 9822},
    {"albersequalarea", 9822},
    {"albers", 9822},
    {"bonne", 9827},
    {"bonnesouthorientated", 9828},
    {"polarstereographic", 9810},
    {"polarstereographicvarianta", 9810},
    {"polarstereographicvariantb", 9829},
    {"stereographicnorthpole", 9829},
    {"stereographicsouthpole", 9829},
    {"polarstereographicvariantc", 9830},
    {"lambertazimuthalequalarea", 9820},
    {"lambertazimuthalequalareaspherical", 1027},
    {"obliquestereographic", 9809},
    {"doublestereographic", 9809},
    {"krovak", 9819},
    {"krovaknorthorientated", 1041},
    {"popularvisualisationpseudomercator", 1024},
    {"mercatorauxiliarysphere", 1024},
    {"polyconic", 9818},
    {"americanpolyconic", 9818},
    {"equirectangular", 1028},
    {"equidistantcylindrical", 1028},
    {"equidistantcylindricalspherical", 1029},
    {"platecarree", 1029},
    {"newzealandmapgrid", 9811},
    {"lambertcylindricalequalarea", 9835},
    {"cylindricalequalarea", 9835},
    {"behrmann", 9835},  // ESRI: the equal-area cylinder of standard parallel 30 degrees
    {"azimuthalequidistant", 9832},
    {"labordeobliquemercator", 9813},
    {"orthographic", 9840},
    {"lambertconicnearconformal", 9817},
    {"guamprojection", 9831},
    {"colombiaurban", 1052},
    {"mercator1spspherical", 9841},
};

// Used by MethodLabel for codes missing from kEpsgMethods, so refusal messages still show an EPSG
// name.
struct CodeLabel {
  int code;
  const char* label;
};

// EPSG names of the methods above that the list may not hold.
constexpr CodeLabel kMethodLabels[] = {
    {9807, "Transverse Mercator"},
    {9808, "Transverse Mercator (South Orientated)"},
    {9801, "Lambert Conic Conformal (1SP)"},
    {9802, "Lambert Conic Conformal (2SP)"},
    {1051, "Lambert Conic Conformal (2SP Michigan)"},
    {9803, "Lambert Conic Conformal (2SP Belgium)"},
    {9804, "Mercator (variant A)"},
    {9805, "Mercator (variant B)"},
    {1044, "Mercator (variant C)"},
    {9806, "Cassini-Soldner"},
    {9833, "Hyperbolic Cassini-Soldner"},
    {9812, "Hotine Oblique Mercator (variant A)"},
    {9815, "Hotine Oblique Mercator (variant B)"},
    {9822, "Albers Equal Area"},
    {9827, "Bonne"},
    {9828, "Bonne (South Orientated)"},
    {9810, "Polar Stereographic (variant A)"},
    {9829, "Polar Stereographic (variant B)"},
    {9830, "Polar Stereographic (variant C)"},
    {9820, "Lambert Azimuthal Equal Area"},
    {1027, "Lambert Azimuthal Equal Area (Spherical)"},
    {9809, "Oblique Stereographic"},
    {9819, "Krovak"},
    {1041, "Krovak (North Orientated)"},
    {1024, "Popular Visualisation Pseudo Mercator"},
    {9818, "American Polyconic"},
    {1028, "Equidistant Cylindrical"},
    {1029, "Equidistant Cylindrical (Spherical)"},
    {9811, "New Zealand Map Grid"},
    {9835, "Lambert Cylindrical Equal Area"},
    {9813, "Laborde Oblique Mercator"},
    {9840, "Orthographic"},
    {9817, "Lambert Conic Near-Conformal"},
    {9831, "Guam Projection"},
    {1052, "Colombia Urban"},
    {9841, "Mercator (1SP) (Spherical)"},
};

// EPSG parameter codes by name: EPSG's names first, then WKT 1's and
// ESRI's, each with the EPSG codes it may stand for; the first one the
// method's template reads is taken.
struct NamedParameter {
  // Unused slots of `codes` stay 0 and are skipped. Order matters: if the method's template reads
  // no listed code, or the method is unknown, codes[0] is returned.
  const char* name;  // squeezed
  int codes[4];
};
constexpr NamedParameter kParameterNames[] = {
    {"latitudeofnaturalorigin", {8801}},
    {"longitudeofnaturalorigin", {8802}},
    {"scalefactoratnaturalorigin", {8805}},
    {"falseeasting", {8806, 8826, 8816}},
    {"falsenorthing", {8807, 8827, 8817}},
    {"latitudeoffalseorigin", {8821}},
    {"longitudeoffalseorigin", {8822}},
    {"latitudeof1ststandardparallel", {8823}},
    {"latitudeof2ndstandardparallel", {8824}},
    {"eastingatfalseorigin", {8826}},
    {"northingatfalseorigin", {8827}},
    {"latitudeofprojectioncentre", {8811}},
    {"longitudeofprojectioncentre", {8812}},
    {"azimuthofinitialline", {8813}},
    {"azimuthatprojectioncentre", {8813}},
    {"anglefromrectifiedtoskewgrid", {8814}},
    {"scalefactoroninitialline", {8815}},
    {"scalefactoratprojectioncentre", {8815}},
    {"eastingatprojectioncentre", {8816}},
    {"northingatprojectioncentre", {8817}},
    {"ellipsoidscalingfactor", {1038}},
    {"latitudeofstandardparallel", {8832}},
    {"longitudeoforigin", {8833, 8802, 8822, 8812}},
    {"latitudeofpseudostandardparallel", {8818}},
    {"scalefactoronpseudostandardparallel", {8819}},
    {"colatitudeofconeaxis", {1036}},
    {"projectionplaneoriginheight", {1039}},
    // WKT 1 (GDAL) and ESRI.
    {"latitudeoforigin", {8801, 8821, 8811, 8832}},  // 8832: polar variant B in WKT 1
    {"centralmeridian", {8802, 8822, 8812, 8833}},
    {"scalefactor", {8805, 8815, 1038}},
    {"standardparallel1", {8823, 8801, 8832}},
    {"standardparallel2", {8824}},
    {"latitudeofcenter", {8811, 8821, 8801}},
    {"longitudeofcenter", {8812, 8822, 8802}},
    {"azimuth", {8813}},
    {"rectifiedgridangle", {8814}},
    {"xyplanerotation", {8814}},
    {"pseudostandardparallel1", {8818}},
};

// Codes whose values are lengths; KindOfParameter treats any code missing from both tables as an
// angle.
constexpr int kLengthParameters[] = {8806, 8807, 8826, 8827, 8816, 8817, 1039};
// Scale codes; for these, Neutral takes 1, not 0, as the value that changes nothing.
constexpr int kScaleParameters[] = {8805, 8815, 1038, 8819};

// Angle units in radians per unit and their exact degrees per unit.
struct AngleUnit {
  // Radians per unit as computed, matched against a written factor with Near.
  double radians;
  // Exact degrees per unit, returned in place of the printed factor.
  double degrees;
};
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;
// A printed factor such as 0.0174532925199433 lies within kFactorTolerance of the first row, so
// DegreesPerAngleUnit returns exactly 1.0.
constexpr AngleUnit kAngleUnits[] = {
    {kRadiansPerDegree, 1.0},
    {std::numbers::pi / 200.0, 0.9},                   // grad
    {kRadiansPerDegree / 3600.0, 1.0 / 3600.0},        // arc-second
    {kRadiansPerDegree / 60.0, 1.0 / 60.0},            // arc-minute
    {kRadiansPerDegree / 3600000.0, 1.0 / 3600000.0},  // milliarc-second
    {1.0, 180.0 / std::numbers::pi},                   // radian
    {1.0e-6, 180.0e-6 / std::numbers::pi},             // microradian
};
// Printed unit factors agree with the exact ones to 15 digits.
constexpr double kFactorTolerance = 1e-13;

// The tolerance is relative to y, so y is the table's value; with y of 0 only exact equality would
// match.
bool Near(double x, double y) { return std::fabs(x - y) <= kFactorTolerance * std::fabs(y); }

// The template's words.
std::vector<std::string_view> Words(std::string_view text) {
  // Splits on single spaces only; runs of spaces produce no empty words.
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// If from_chars fails or overflows, it leaves `value` untouched, so the result is 0.
int ToInt(std::string_view s) {
  int value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
}

bool AllDigits(std::string_view s) {
  // Empty text and signs are refused, so "-1" and "" are not codes.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `code` is read by the template's NAME=CODE or CODE=VALUE words.
bool TemplateReads(const EpsgMethod& m, int code) {
  // Word 0 is the PROJ name and is skipped.
  const std::vector<std::string_view> words = Words(m.definitionTemplate);
  for (size_t i = 1; i < words.size(); ++i) {
    const size_t eq = words[i].find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view left = words[i].substr(0, eq), right = words[i].substr(eq + 1);
    // A NAME=CODE word such as "lat_0=8801" reads 8801; axes words never count.
    if (AllDigits(right) && ToInt(right) == code && left != "axes") return true;
    // A CODE=VALUE requirement also counts as read, so a given value for it is not refused as
    // foreign.
    if (AllDigits(left) && ToInt(left) == code) return true;
  }
  return false;
}

// Returns the first match; the pointer stays valid only while `p` is unchanged.
const double* FindParameter(const Parameters& p, int code) {
  for (const auto& [c, v] : p) {
    if (c == code) return &v;
  }
  return nullptr;
}

bool Neutral(int code, double value) {
  // A parameter the template does not read is still accepted at this value, e.g. a false easting
  // of 0.
  return KindOfParameter(code) == ParameterKind::kScale ? value == 1.0 : value == 0.0;
}

std::string EllipsoidTokens(const EllipsoidValues& e) {
  // A positive rf takes precedence; otherwise +b is written, falling back to a, which makes a
  // sphere.
  std::string s = "+a=" + FormatNumber(e.a);
  if (e.rf > 0.0) return s + " +rf=" + FormatNumber(e.rf);
  return s + " +b=" + FormatNumber(e.b > 0.0 ? e.b : e.a);
}

}  // namespace

const EpsgMethod* FindEpsgMethod(int code) {
  // nullptr means the method is not converted; WriteProjected refuses on it.
  for (const EpsgMethod& m : kEpsgMethods) {
    if (m.code == code) return &m;
  }
  return nullptr;
}

// Several methods may share one PROJ name; they are returned in list order.
std::vector<const EpsgMethod*> EpsgMethodsOfProj(std::string_view proj) {
  std::vector<const EpsgMethod*> methods;
  for (const EpsgMethod& m : kEpsgMethods) {
    const std::vector<std::string_view> words = Words(m.definitionTemplate);
    if (!words.empty() && words[0] == proj) methods.push_back(&m);
  }
  return methods;
}

// ASCII letters are lowercased, digits kept and everything else dropped:
// "Lambert_Conformal_Conic_2SP" becomes "lambertconformalconic2sp".
std::string Squeeze(std::string_view name) {
  std::string s;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      s += static_cast<char>(c - 'A' + 'a');
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      s += c;
    }
  }
  return s;
}

int MethodCodeByName(std::string_view name) {
  const std::string s = Squeeze(name);
  // Returns 0 here, so a name of only punctuation matches nothing.
  if (s.empty()) return 0;
  // The list's EPSG names are tried before the aliases.
  for (const EpsgMethod& m : kEpsgMethods) {
    if (Squeeze(m.name) == s) return m.code;
  }
  for (const NamedCode& n : kMethodNames) {
    if (s == n.name) return n.code;
  }
  return 0;
}

// Gives a name for messages: the list's name, then the label table, then the text as written, then
// a bare code.
std::string MethodLabel(int code, std::string_view written) {
  if (const EpsgMethod* m = FindEpsgMethod(code)) return m->name;
  for (const CodeLabel& l : kMethodLabels) {
    if (l.code == code) return l.label;
  }
  if (!written.empty()) return std::string(written);
  return "EPSG method " + std::to_string(code);
}

int ParameterCodeByName(std::string_view name, int methodCode) {
  const std::string s = Squeeze(name);
  const EpsgMethod* m = FindEpsgMethod(methodCode);
  // Example: "False_Easting" under a method whose template reads 8826 but not 8806 gives 8826.
  // Unknown names give 0.
  for (const NamedParameter& p : kParameterNames) {
    if (s != p.name) continue;
    if (m != nullptr) {
      for (int code : p.codes) {
        if (code != 0 && TemplateReads(*m, code)) return code;
      }
    }
    return p.codes[0];
  }
  return 0;
}

ParameterKind KindOfParameter(int code) {
  for (int c : kLengthParameters) {
    if (c == code) return ParameterKind::kLength;
  }
  for (int c : kScaleParameters) {
    if (c == code) return ParameterKind::kScale;
  }
  // Also the result for 0 and for any unknown code.
  return ParameterKind::kAngle;
}

// Example: a grad written as pi/200 radians gives exactly 0.9; an unlisted factor is simply
// divided by radians per degree.
double DegreesPerAngleUnit(double radiansPerUnit) {
  for (const AngleUnit& u : kAngleUnits) {
    if (Near(radiansPerUnit, u.radians)) return u.degrees;
  }
  return radiansPerUnit / kRadiansPerDegree;
}

double SnapMetresPerUnit(double metresPerUnit) {
  // Snapping makes WriteProjected's exact comparison pick +units=us-ft for a printed factor.
  if (Near(metresPerUnit, units::kExactUsFootMetres)) return units::kExactUsFootMetres;
  return metresPerUnit;
}

std::string FormatNumber(double value) {
  // Also catches -0.0, so "-0" is never written.
  if (value == 0.0) return "0";
  char buffer[400];
  // Plain decimals between 1e-4 and 1e16, as the catalogue writes them.
  const double magnitude = std::fabs(value);
  // Shortest round-trip text. Fixed notation between 1e-4 and 1e16 gives "500000" rather than
  // "5e+05"; outside that range 1e-05 stays in exponent form. Fixed output below 1e16 stays far
  // under the buffer's size.
  const auto result =
      magnitude >= 1e-4 && magnitude < 1e16
          ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
          : std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Accepts an optional sign, digits with an optional fraction, and an optional exponent, with no
// surrounding spaces. "." and "1e" are refused, as is text that does not parse as a number. On
// failure *value is left as it was.
bool ParseNumber(std::string_view text, double* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t start = i;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  // Digits on either side of the point count, so ".5" passes here and becomes "0.5" below.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  if (i != text.size()) return false;
  // DecimalMagnitude wants a digit before the point.
  std::string body(text.substr(start));
  if (body.front() == '.') body.insert(body.begin(), '0');
  const double magnitude = DecimalMagnitude(body.data(), body.data() + body.size());
  // An exponent too large to represent is refused rather than stored as infinity.
  if (!std::isfinite(magnitude)) return false;
  *value = negative ? -magnitude : magnitude;
  return true;
}

// out->a is written before the flattening checks, so it may be set even when false is returned. A
// NaN a fails, since !(a > 0) holds. Example: a 6378137 and rf 298.257223563 give f of about
// 0.0033528.
bool SetEllipsoid(const EllipsoidValues& e, CrsDefinition* out, std::string* why) {
  if (!(e.a > 0.0) || !std::isfinite(e.a)) {
    *why = "the ellipsoid's semi-major axis is not a positive length";
    return false;
  }
  out->a = e.a;
  if (e.rf > 0.0) {
    if (!(e.rf > 1.0) || !std::isfinite(e.rf)) {
      *why = "the ellipsoid's inverse flattening must exceed 1";
      return false;
    }
    out->f = 1.0 / e.rf;
    return true;
  }
  // With neither rf nor b, b is a and f is 0, which makes a sphere.
  const double b = e.b > 0.0 ? e.b : e.a;
  // b so small beside a that the flattening rounds to 1 is no ellipsoid either.
  if (!(b <= e.a) || !(b > 0.0) || !((e.a - b) / e.a < 1.0)) {
    *why = "the ellipsoid's semi-minor axis must lie between 0 and the semi-major axis";
    return false;
  }
  out->f = (e.a - b) / e.a;
  return true;
}

// The caller must first set out->axes, metresPerUnit and primeMeridianDeg; axesWritten says
// whether out->axes came from the text. kind and methodEpsg are set before the method check, so a
// refused system still records them.
bool WriteProjected(int methodCode, std::string_view methodWritten, const Parameters& parameters,
                    const EllipsoidValues& ellipsoid, CrsDefinition* out, std::string* why,
                    bool axesWritten) {
  const EpsgMethod* m = FindEpsgMethod(methodCode);
  out->kind = CrsDefinitionKind::kProjected;
  out->methodEpsg = methodCode > 0 ? methodCode : 0;
  if (out->methodName.empty()) out->methodName = std::string(methodWritten);
  if (m == nullptr) {
    *why = MethodLabel(methodCode, methodWritten) + " is not a method zonvert converts yet";
    return false;
  }
  out->family = m->family;
  const std::vector<std::string_view> words = Words(m->definitionTemplate);
  // words[0] is assumed present, since every listed template begins with its PROJ name.
  std::string d = "+proj=" + std::string(words[0]);
  for (size_t i = 1; i < words.size(); ++i) {
    const std::string_view w = words[i];
    // Literal tokens in the template are copied as they stand.
    if (w.front() == '+') {
      d += " " + std::string(w);
      continue;
    }
    const size_t eq = w.find('=');
    const std::string_view left = w.substr(0, eq), right = w.substr(eq + 1);
    // Without written axes the template's default is adopted. Otherwise the letters are compared
    // as sets: "ne" against a template's "en" passes and later emits +axis=neu, while "wn" is
    // refused.
    if (left == "axes") {
      if (!axesWritten) out->axes = std::string(right);
      std::string have = out->axes, want(right);
      std::sort(have.begin(), have.end());
      std::sort(want.begin(), want.end());
      if (have != want) {
        *why = std::string(m->name) + " with axes '" + out->axes + "' (not " + std::string(right) +
               ") is not converted";
        return false;
      }
      continue;
    }
    // The value is checked only when the parameter is given; an absent one is accepted. If `right`
    // fails to parse, wanted stays 0.
    if (AllDigits(left)) {  // CODE=VALUE: a requirement
      const int code = ToInt(left);
      double wanted = 0.0;
      ParseNumber(right, &wanted);
      const double* v = FindParameter(parameters, code);
      if (v != nullptr && *v != wanted) {
        *why = std::string(m->name) + " with parameter " + std::to_string(code) + " not " +
               std::string(right) + " is not converted";
        // A message tailored to the usual case of a latitude of origin that must be 0.
        if (code == 8801 && wanted == 0.0) {
          *why =
              std::string(m->name) + " with a latitude of origin off the equator is not converted";
        }
        return false;
      }
      continue;
    }
    // A NAME=CODE word is required and is emitted as +NAME=value in the template's order.
    const int code = ToInt(right);
    const double* v = FindParameter(parameters, code);
    // Hotine's rectified grid angle, when not given, is the azimuth (as ESRI
    // writes variant A without it).
    if (v == nullptr && code == 8814) v = FindParameter(parameters, 8813);
    if (v == nullptr) {
      *why = std::string(m->name) + ": EPSG parameter " + std::to_string(code) + " (+" +
             std::string(left) + ") is missing";
      return false;
    }
    d += " +" + std::string(left) + "=" + FormatNumber(*v);
  }
  // A second pass over what was given: a code the template does not read is refused unless its
  // value is Neutral.
  for (const auto& [code, value] : parameters) {
    if (!TemplateReads(*m, code) && !Neutral(code, value)) {
      *why = std::string(m->name) + " does not take EPSG parameter " + std::to_string(code) +
             " (value " + FormatNumber(value) + ")";
      return false;
    }
  }
  d += " " + EllipsoidTokens(ellipsoid);
  if (out->primeMeridianDeg != 0.0) d += " +pm=" + FormatNumber(out->primeMeridianDeg);
  // The comparisons are exact, relying on SnapMetresPerUnit; any other factor becomes +to_meter.
  if (out->metresPerUnit == 1.0) {
    d += " +units=m";
  } else if (out->metresPerUnit == units::kExactUsFootMetres) {
    d += " +units=us-ft";
  } else if (out->metresPerUnit == units::kInternationalFootMetres) {
    d += " +units=ft";
  } else {
    d += " +to_meter=" + FormatNumber(out->metresPerUnit);
  }
  // The 'u' completes PROJ's three-letter axis form, e.g. "ne" gives +axis=neu.
  if (out->axes != "en") d += " +axis=" + out->axes + "u";
  out->definition = d;
  return true;
}

// Only the ellipsoid and prime meridian are written; geographicAxes and degreesPerAngleUnit stay
// in their fields and never reach `definition`.
void WriteGeographic(const EllipsoidValues& ellipsoid, CrsDefinition* out) {
  out->kind = CrsDefinitionKind::kGeographic;
  std::string d = "+proj=longlat " + EllipsoidTokens(ellipsoid);
  if (out->primeMeridianDeg != 0.0) d += " +pm=" + FormatNumber(out->primeMeridianDeg);
  out->definition = d;
}

bool AxisLetter(std::string_view direction, char* letter) {
  // Squeezing lets "North", "NORTH" and "north" match; any other direction returns false and
  // leaves *letter unchanged.
  const std::string s = Squeeze(direction);
  if (s == "east")
    *letter = 'e';
  else if (s == "west")
    *letter = 'w';
  else if (s == "north")
    *letter = 'n';
  else if (s == "south")
    *letter = 's';
  else if (s == "up")
    *letter = 'u';
  else if (s == "down")
    *letter = 'd';
  else
    return false;
  return true;
}

// Turns axes written as a direction along a meridian (polar systems) into grid letters at each
// axis's index. Empty `axes` succeeds without touching `letters`. The origin's longitude comes
// from 8802, or else 8833.
bool ResolveMeridianAxes(const std::vector<MeridianAxis>& axes, const Parameters& parameters,
                         std::string* letters, std::string* why) {
  if (axes.empty()) return true;
  const double* origin = FindParameter(parameters, 8802);
  if (origin == nullptr) origin = FindParameter(parameters, 8833);
  if (origin == nullptr) {
    *why = "axes along meridians need the origin's longitude of a polar projection";
    return false;
  }
  // Directions within this of a grid axis are that axis.
  constexpr double kDirectionTolerance = 1e-9;
  for (const MeridianAxis& a : axes) {
    // Example, origin 0: south along meridian 90 gives x 1 and y 0, so 'e'; south along meridian
    // 180 gives y = -cos(180°) = 1, so 'n'.
    const double d = (a.meridianDeg - *origin) * kRadiansPerDegree;
    const double pole = a.direction == 's' ? 1.0 : -1.0;  // leaving the north pole: 1
    const double x = std::sin(d), y = -pole * std::cos(d);
    char letter = 0;
    if (std::fabs(x - 1.0) < kDirectionTolerance && std::fabs(y) < kDirectionTolerance) letter = 'e';
    if (std::fabs(x + 1.0) < kDirectionTolerance && std::fabs(y) < kDirectionTolerance) letter = 'w';
    if (std::fabs(x) < kDirectionTolerance && std::fabs(y - 1.0) < kDirectionTolerance) letter = 'n';
    if (std::fabs(x) < kDirectionTolerance && std::fabs(y + 1.0) < kDirectionTolerance) letter = 's';
    // Directions between grid axes, and indices past the letters, are refused.
    if (letter == 0 || a.index >= letters->size()) {
      *why = "an axis along meridian " + FormatNumber(a.meridianDeg) +
             " points along no grid axis of the projection";
      return false;
    }
    (*letters)[a.index] = letter;
  }
  return true;
}

bool ValidAxisPair(std::string_view letters) {
  // Exactly one east/west letter and one north/south letter, in either order; "ee" and "nu" are
  // refused.
  if (letters.size() != 2) return false;
  auto ew = [](char c) { return c == 'e' || c == 'w'; };
  auto ns = [](char c) { return c == 'n' || c == 's'; };
  return (ew(letters[0]) && ns(letters[1])) || (ns(letters[0]) && ew(letters[1]));
}

bool TransformationIsHelmert(int methodCode, bool* coordinateFrame, bool* threeParameters) {
  *coordinateFrame = false;
  *threeParameters = false;
  switch (methodCode) {
    case 9603:  // Geocentric translations (geog2D domain)
    case 1031:  // Geocentric translations (geocentric domain)
    case 1035:  // Geocentric translations (geog3D domain)
      *threeParameters = true;
      return true;
    case 9606:  // Position Vector transformation (geog2D domain)
    case 1033:  // Position Vector transformation (geocentric domain)
    case 1037:  // Position Vector transformation (geog3D domain)
      return true;
    case 9607:  // Coordinate Frame rotation (geog2D domain)
    case 1032:  // Coordinate Frame rotation (geocentric domain)
    case 1038:  // Coordinate Frame rotation (geog3D domain)
      *coordinateFrame = true;
      return true;
    default:
      return false;
  }
}

// `i` indexes towgs84 (0 to 6). A positive `factor` converts the written unit to metres, radians
// or a plain ratio; otherwise the value is taken as already in towgs84 units.
double HelmertValue(int i, double value, double factor, bool coordinateFrame) {
  constexpr double kRadiansPerArcSecond = std::numbers::pi / 648000.0;
  constexpr double kPartsPerMillion = 1e6;
  if (i < 3) return factor > 0.0 ? value * factor : value;
  if (i < 6) {
    const double arcSeconds = factor > 0.0 ? value * factor / kRadiansPerArcSecond : value;
    // Coordinate-frame rotations have the opposite sign from towgs84's position-vector convention.
    return coordinateFrame ? -arcSeconds : arcSeconds;
  }
  // Example: 1.5 with factor 1e-6 gives 1.5 ppm. With no factor or a factor of 1, the value is
  // read as a ratio, so 1.0000015 gives 1.5.
  if (factor > 0.0 && factor != 1.0) return value * factor * kPartsPerMillion;
  return (value - 1.0) * kPartsPerMillion;
}

}  // namespace zonvert::crsdef
