// WKT2:2019 and PROJJSON of a zone (see crs_text.h).
#include "projections/crs_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "projections/method_units.h"
#include "projections/units.h"
#include "projections/crs_conversion.h"
#include "projections/definition_text.h"

namespace zonvert {
namespace {

// Degrees per grad, used to express the registry's Paris meridian: 2.5969213 grads times 0.9 is
// 2.33722917 degrees.
constexpr double kGradToDeg = 0.9;
// Sexagesimal parts as fractions of a degree, so Lisbon's 9 7 54.862 W is written as -(9 + 7/60 +
// 54.862/3600) degrees.
constexpr double kMinute = 1.0 / 60.0;
constexpr double kSecond = 1.0 / 3600.0;
// A unit or prime meridian of the tables matches a value this close.
constexpr double kUnitTolerance = 1e-12;      // relative
// Absolute, unlike kUnitTolerance. Paris as grads and Paris as degrees-minutes-seconds agree to
// about 3e-9 degrees, so both match. Paris RGS (2.3372083) sits 2.1e-5 degrees from Paris
// (2.3372292), far outside the tolerance, so the two never both match one value.
constexpr double kMeridianTolerance = 1e-7;   // degrees
// The angle unit both formats write, radians per degree as EPSG rounds it.
constexpr char kDegreeUnit[] = "ANGLEUNIT[\"degree\",0.0174532925199433]";

// One row of kPrimeMeridians. DescribeCrs matches a definition's +pm against `degrees` and writes
// `name` into PRIMEM.
struct NamedMeridian {
  const char* name;
  double degrees;  // east of Greenwich
};

// EPSG's prime meridians (sexagesimal values of the registry in degrees;
// Paris 2.5969213 grads).
const NamedMeridian kPrimeMeridians[] = {
    {"Greenwich", 0.0},
    {"Lisbon", -(9.0 + 7 * kMinute + 54.862 * kSecond)},
    {"Paris", 2.5969213 * kGradToDeg},
    {"Bogota", -(74.0 + 4 * kMinute + 51.3 * kSecond)},
    {"Madrid", -(3.0 + 41 * kMinute + 14.55 * kSecond)},
    {"Rome", 12.0 + 27 * kMinute + 8.4 * kSecond},
    {"Bern", 7.0 + 26 * kMinute + 22.5 * kSecond},
    {"Jakarta", 106.0 + 48 * kMinute + 27.79 * kSecond},
    {"Ferro", -(17.0 + 40 * kMinute)},
    {"Brussels", 4.0 + 22 * kMinute + 4.71 * kSecond},
    {"Stockholm", 18.0 + 3 * kMinute + 29.8 * kSecond},
    {"Athens", 23.0 + 42 * kMinute + 58.815 * kSecond},
    {"Oslo", 10.0 + 43 * kMinute + 22.5 * kSecond},
    {"Paris RGS", 2.0 + 20 * kMinute + 13.95 * kSecond},
};

// One row of kEllipsoids. `key` must equal the caller's ellipsoid key exactly; `name` and `code`
// then replace it in the description.
struct NamedEllipsoid {
  const char* key;
  const char* name;
  int code;  // EPSG's
};

// The catalogue's ellipsoid keys and EPSG's names.
const NamedEllipsoid kEllipsoids[] = {
    {"airy1830", "Airy 1830", 7001},
    {"airymod1849", "Airy Modified 1849", 7002},
    {"australian", "Australian National Spheroid", 7003},
    {"bessel1841", "Bessel 1841", 7004},
    {"clarke1866", "Clarke 1866", 7008},
    {"clarke1866mi", "Clarke 1866 Michigan", 7009},
    {"clarke1880", "Clarke 1880 (RGS)", 7012},
    {"clarke1880benoit", "Clarke 1880 (Benoit)", 7010},
    {"clarke1880ign", "Clarke 1880 (IGN)", 7011},
    {"everest1830", "Everest 1830 (1937 Adjustment)", 7015},
    {"everest1830mod", "Everest 1830 Modified", 7018},
    {"grs67", "GRS 1967", 7036},
    {"grs80", "GRS 1980", 7019},
    {"helmert1906", "Helmert 1906", 7020},
    {"intl1924", "International 1924", 7022},
    {"krassovsky1940", "Krassowsky 1940", 7024},
    {"plessis1817", "Plessis 1817", 7027},
    {"wgs72", "WGS 72", 7043},
    {"wgs84", "WGS 84", 7030},
};

// One row of kDatums, matched on `key` against the caller's datum key. The datum name and code are
// used only when the caller supplied none, but the base geographic CRS is taken from any matching
// row.
struct NamedDatum {
  const char* key;
  const char* name;
  int code;
  const char* baseName;  // the geographic CRS on it
  int baseCode;
};

// The catalogue's datum keys, EPSG's datum and geographic CRS.
const NamedDatum kDatums[] = {
    {"afgooye", "Afgooye", 6205, "Afgooye", 4205},
    {"agd66", "Australian Geodetic Datum 1966", 6202, "AGD66", 4202},
    {"arc1960", "Arc 1960", 6210, "Arc 1960", 4210},
    {"batavia", "Batavia", 6211, "Batavia", 4211},
    {"bd72", "Reseau National Belge 1972", 6313, "BD72", 4313},
    {"dhdn", "Deutsches Hauptdreiecksnetz", 6314, "DHDN", 4314},
    {"ed50", "European Datum 1950", 6230, "ED50", 4230},
    {"est97", "Estonia 1997", 6180, "EST97", 4180},
    {"etrs89", "European Terrestrial Reference System 1989", 6258, "ETRS89", 4258},
    {"gda94", "Geocentric Datum of Australia 1994", 6283, "GDA94", 4283},
    {"gdm2000", "Geodetic Datum of Malaysia 2000", 6742, "GDM2000", 4742},
    {"hd72", "Hungarian Datum 1972", 6237, "HD72", 4237},
    {"hk1980", "Hong Kong 1980", 6611, "Hong Kong 1980", 4611},
    {"indian1954", "Indian 1954", 6239, "Indian 1954", 4239},
    {"irenet95", "IRENET95", 6173, "IRENET95", 4173},
    {"israel1993", "Israel 1993", 6141, "Israel 1993", 4141},
    {"jgd2000", "Japanese Geodetic Datum 2000", 6612, "JGD2000", 4612},
    {"kalianpur1937", "Kalianpur 1937", 6144, "Kalianpur 1937", 4144},
    {"kertau1968", "Kertau 1968", 6245, "Kertau 1968", 4245},
    {"lisbon1890", "Lisbon 1890", 6666, "Lisbon 1890", 4666},
    {"mgi", "Militar-Geographische Institut", 6312, "MGI", 4312},
    {"nad27", "North American Datum 1927", 6267, "NAD27", 4267},
    {"nad83", "North American Datum 1983", 6269, "NAD83", 4269},
    {"ntf", "Nouvelle Triangulation Francaise", 6275, "NTF", 4275},
    {"nzgd2000", "New Zealand Geodetic Datum 2000", 6167, "NZGD2000", 4167},
    {"osgb36", "Ordnance Survey of Great Britain 1936", 6277, "OSGB36", 4277},
    {"palestine1923", "Palestine 1923", 6281, "Palestine 1923", 4281},
    {"pulkovo1942", "Pulkovo 1942", 6284, "Pulkovo 1942", 4284},
    {"qatar1948", "Qatar 1948", 6286, "Qatar 1948", 4286},
    {"rgf93", "Reseau Geodesique Francais 1993 v1", 6171, "RGF93 v1", 4171},
    {"sweref99", "SWEREF99", 6619, "SWEREF99", 4619},
    {"tm65", "TM65", 6299, "TM65", 4299},
    {"tokyo", "Tokyo", 6301, "Tokyo", 4301},
    {"wgs72", "World Geodetic System 1972", 6322, "WGS 72", 4322},
    {"wgs84", "World Geodetic System 1984", 6326, "WGS 84", 4326},
};

// The ellipsoids a projection string names, with their values (metres;
// inverse flattening, computed from b where the definition gives b).
struct ProjEllipsoid {
  // Written verbatim after " +ellps=".
  const char* name;
  // Semi-major axis, compared with kSemiMajorTolerance.
  double a;
  // Inverse flattening, compared relatively with kFlatteningTolerance. No row has 0, so a sphere
  // never matches.
  double rf;
};
// ProjEllipsoidText returns the first row within both tolerances, so rows must stay
// distinguishable. GRS80 and WGS84 share a, but their rf values differ by 1.46e-6, which is 4.9e-9
// relative and above the 1e-9 tolerance. helmert and krass share rf but differ by 45 m in a.
const ProjEllipsoid kProjEllipsoids[] = {
    {"GRS80", 6378137.0, 298.257222101},
    {"WGS84", 6378137.0, 298.257223563},
    {"WGS72", 6378135.0, 298.26},
    {"clrk66", 6378206.4, 294.9786982138982},
    {"clrk80", 6378249.145, 293.4663},
    {"clrk80ign", 6378249.2, 293.4660212936269},
    {"intl", 6378388.0, 297.0},
    {"bessel", 6377397.155, 299.1528128},
    {"bess_nam", 6377483.865, 299.1528128},
    {"airy", 6377563.396, 299.3249646},
    {"mod_airy", 6377340.189, 299.3249514724456},
    {"krass", 6378245.0, 298.3},
    {"GRS67", 6378160.0, 298.247167427},
    {"aust_SA", 6378160.0, 298.25},
    {"helmert", 6378200.0, 298.3},
    {"evrst30", 6377276.345, 300.8017},
    {"evrst48", 6377304.063, 300.8017},
    {"NWL9D", 6378145.0, 298.25},
    {"GSK2011", 6378136.5, 298.2564151},
};
// Relative closeness of an inverse flattening to a table's.
constexpr double kFlatteningTolerance = 1e-9;
// 0.1 mm on the semi-major axis: enough to absorb text rounding while still separating evrst30
// from evrst48 (27.7 m apart).
constexpr double kSemiMajorTolerance = 1e-4;  // metres

// The prime meridians a projection string names (EPSG's name, folded).

bool SameRelative(double a, double b, double tolerance) {
  // Relative to the second argument, the table's value. When b is 0, only an exact 0 for a passes.
  return std::fabs(a - b) <= tolerance * std::fabs(b);
}

// The definition's values, with the defaults of the token notation.
class Values {
 public:
  // Parses the definition once. All later lookups read the parsed copy held in d_.
  explicit Values(std::string_view text) : d_(text) {}
  // Gives callers access to the parser's own readers (Text, Ellipsoid, Number) and lets them hand
  // it to ConversionValues.
  const DefinitionText& text() const { return d_; }
  bool Has(const char* name) const { return d_.Has(name); }
  // An angle, `fallback` when absent; false when present and malformed.
  bool Angle(const char* name, double fallback, double* out) const {
    if (!d_.Has(name)) {
      *out = fallback;
      return true;
    }
    return d_.AngleDeg(name, out);
  }
  // Same contract as Angle, but the value is read as a plain number with no angle notation.
  bool Number(const char* name, double fallback, double* out) const {
    if (!d_.Has(name)) {
      *out = fallback;
      return true;
    }
    return d_.Number(name, out);
  }
  // +k_0, else +k, else 1.
  bool Scale(double* out) const { return Number(d_.Has("k_0") ? "k_0" : "k", 1.0, out); }

 private:
  // Owned by this object: ConversionValues built in Conversion holds a reference to it, so the
  // Values must outlive that call.
  DefinitionText d_;
};

// Maps one +axis letter to name, abbreviation and direction. Any other letter, including 'u',
// gives an axis with an empty name, and callers treat that empty name as rejection.
CrsAxis AxisOfLetter(char letter) {
  switch (letter) {
    case 'e': return {"Easting", "E", "east"};
    case 'w': return {"Westing", "W", "west"};
    case 'n': return {"Northing", "N", "north"};
    case 's': return {"Southing", "S", "south"};
    default: return {};
  }
}

// The conversion of the definition's projection into crs (method and
// parameters), written by the unit of the method whose +proj token it is
// (DescribeConversion of the exact units of projections/families.h); false
// with a reason.
bool Conversion(const Values& v, const CrsSettings& settings, const std::string& axis,
                CrsDescription* crs, std::string* why) {
  // Left empty when there is no +proj token, because the result of Text below is not checked. In
  // that case the message at the end names an empty projection.
  std::string proj;
  v.text().Text("proj", &proj);
  // Defaults of the token notation: 0 for the origin and offsets, 1 for the scale through
  // Values::Scale.
  double lat0, lon0, k0, x0, y0;
  // Short-circuits at the first malformed value, so lon0 and the rest stay unset. That does no
  // harm, because the function returns before using them.
  bool ok = v.Angle("lat_0", 0.0, &lat0) && v.Angle("lon_0", 0.0, &lon0) && v.Scale(&k0) &&
            v.Number("x_0", 0.0, &x0) && v.Number("y_0", 0.0, &y0);
  if (!ok) {
    *why = "a value of lat_0, lon_0, k_0, x_0 or y_0 is malformed";
    return false;
  }
  // A central meridian given with the call replaces +lon_0 for every method, for example a zone
  // number chosen at run time.
  if (settings.hasCentralMeridian) lon0 = settings.centralMeridianDeg;
  // Westing and southing axes: a south-orientated projection.
  const bool southOrientated =
      axis.find('w') != std::string::npos && axis.find('s') != std::string::npos;
  // Holds references to the parsed text and to settings, so it is valid only for the rest of this
  // call. Every unit reads the same values, already defaulted and overridden.
  const ConversionValues values{v.text(), settings, proj, lat0, lon0, k0, x0, y0, southOrientated};
// Expands once per family. At the first token equal to +proj, the result of that unit's
// DescribeConversion becomes the result here, success or failure, and no later family is tried.
#define ZONVERT_DESCRIBE(unit)                                                     \
  for (const std::string_view token : unit##_exact::kDefinitionTokens) {            \
    if (proj == token) return unit##_exact::DescribeConversion(values, crs, why);   \
  }
// Adapters that drop the id, name and legacy arguments of the two family lists so both expand to
// the same body.
#define ZONVERT_DESCRIBE_OF_LEGACY(id, name, legacy, unit) ZONVERT_DESCRIBE(unit)
#define ZONVERT_DESCRIBE_OF_EXACT(id, name, unit) ZONVERT_DESCRIBE(unit)
  // Legacy families expand before exact ones, so a token listed under both is described by the
  // legacy entry's unit.
  ZONVERT_LEGACY_FAMILIES(ZONVERT_DESCRIBE_OF_LEGACY)
  ZONVERT_EXACT_FAMILIES(ZONVERT_DESCRIBE_OF_EXACT)
#undef ZONVERT_DESCRIBE_OF_LEGACY
#undef ZONVERT_DESCRIBE_OF_EXACT
#undef ZONVERT_DESCRIBE
  *why = "no WKT for the projection '" + proj + "'";
  // Reached only when no unit lists the +proj value. *why has already been set for this case.
  return false;
}

// Appends the parts in turn (one append each, no temporaries).
template <typename... Parts>
void Append(std::string* out, const Parts&... parts) {
  (out->append(parts), ...);
}

// Wraps in quotes and doubles each embedded quote, so a"b becomes "a""b". WktName undoes this.
void AppendEscapedWkt(std::string* out, const std::string& text) {
  *out += '"';
  for (const char c : text) {
    if (c == '"') *out += '"';  // WKT doubles a quote inside a quoted text
    *out += c;
  }
  *out += '"';
}

void AppendEscapedJson(std::string* out, const std::string& text) {
  *out += '"';
  for (const char c : text) {
    // Read as unsigned so bytes above 0x7f stay large and are not taken for control characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += c;
    } else if (u < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      *out += "\\u00";
      *out += kHex[u >> 4];
      *out += kHex[u & 0xf];
    } else {
      *out += c;
    }
  }
  *out += '"';
}

// EPSG authority identifier for WKT, e.g. ID["EPSG",4326].
std::string WktId(int code) {
  std::string out = "ID[\"EPSG\",";
  Append(&out, std::to_string(code), "]");
  return out;
}

// The same identifier as a PROJJSON object, e.g. {"authority":"EPSG","code":4326}.
std::string JsonId(int code) {
  std::string out = "{\"authority\":\"EPSG\",\"code\":";
  Append(&out, std::to_string(code), "}");
  return out;
}

// The CRS's length unit for projected WKT, written with its metre factor.
std::string WktLengthUnit(const CrsDescription& crs) {
  std::string out = "LENGTHUNIT[";
  AppendEscapedWkt(&out, crs.unitName);
  Append(&out, ",", CrsNumber(crs.metresPerUnit), "]");
  return out;
}

std::string JsonLengthUnit(const CrsDescription& crs) {
  // PROJJSON's shorthand "metre" applies only when the factor is exactly 1 and the name is exactly
  // "metre". A 1 m unit with another name gets the full object.
  if (crs.metresPerUnit == 1.0 && crs.unitName == "metre") return "\"metre\"";
  std::string out = "{\"type\":\"LinearUnit\",\"name\":";
  AppendEscapedJson(&out, crs.unitName);
  Append(&out, ",\"conversion_factor\":", CrsNumber(crs.metresPerUnit), "}");
  return out;
}

// The size members of a PROJJSON ellipsoid: a sphere's radius, else the
// semi-major axis with the semi-minor one where the ellipsoid is defined
// by it (b > 0), else with the inverse flattening.
std::string JsonEllipsoidSize(double a, double rf, double b) {
  // rf of 0 marks a sphere. DescribeCrs stores 0 when the flattening is 0.
  if (rf == 0.0) return ",\"radius\":" + CrsNumber(a);
  return ",\"semi_major_axis\":" + CrsNumber(a) +
         (b > 0.0 ? ",\"semi_minor_axis\":" + CrsNumber(b)
                  : ",\"inverse_flattening\":" + CrsNumber(rf));
}

// The MEMBER[...] of a datum ensemble (none for fewer than two members:
// the datum is written as a datum).
void AppendWktMembers(std::string* w, const std::vector<std::string>& members) {
  // An ensemble needs two or more members. With zero or one, the callers open DATUM instead of
  // ENSEMBLE, and this writes nothing.
  if (members.size() < 2) return;
  for (const std::string& member : members) {
    *w += ",MEMBER[";
    AppendEscapedWkt(w, member);
    *w += "]";
  }
}

// The same rule as AppendWktMembers. Names are comma-separated objects with no leading comma.
void AppendJsonMembers(std::string* j, const std::vector<std::string>& members) {
  if (members.size() < 2) return;
  *j += ",\"members\":[";
  for (size_t i = 0; i < members.size(); ++i) {
    *j += i == 0 ? "{\"name\":" : ",{\"name\":";
    AppendEscapedJson(j, members[i]);
    *j += "}";
  }
  *j += "]";
}

// A parameter's value in the unit it is written in.
double WrittenValue(const CrsDescription& crs, const CrsParameter& p) {
  // Lengths are stored in metres and divided into the CRS unit: a false easting of 500000 m in
  // international feet (0.3048) is written as 1640419.947506562. Angles and scales are written as
  // stored.
  return p.kind == CrsParameter::kLength ? p.value / crs.metresPerUnit : p.value;
}

}  // namespace

// Both 0 and -0 compare equal to 0.0 and give "0". Other values get the shortest fixed-notation
// text that reads back to the same double, never with an exponent: 0.9996 gives "0.9996" and 1e7
// gives "10000000".
std::string CrsNumber(double value) {
  if (value == 0.0) return "0";
  // Fixed notation of the largest or smallest finite doubles runs to a few hundred characters.
  // This buffer holds either.
  char text[400];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  return std::string(text, result.ptr);
}

// Fills a local description and copies it to *out only at the end, so any failure leaves *out
// unchanged. Steps run in this order: axes, conversion, ellipsoid, prime meridian, datum, unit,
// names.
bool DescribeCrs(std::string_view definition, const CrsSettings& settings, const CrsNames& names,
                 CrsDescription* out, std::string* why) {
  const Values v(definition);
  CrsDescription crs;
  // Kept when the definition has no +axis token.
  std::string axis = "enu";
  // The result is not checked. A missing +axis leaves the "enu" default in place.
  v.text().Text("axis", &axis);
  // Accepts exactly three letters ending in 'u', where the first two are known letters and exactly
  // one of them is east or west. "neu" and "wsu" pass; "eeu" (two east-west axes) and "nsu" (none)
  // fail.
  if (axis.size() != 3 || axis[2] != 'u' || AxisOfLetter(axis[0]).name.empty() ||
      AxisOfLetter(axis[1]).name.empty() ||
      (axis[0] == 'e' || axis[0] == 'w') == (axis[1] == 'e' || axis[1] == 'w')) {
    *why = "the axis order '" + axis + "' is not one of a grid (easting or westing, northing "
           "or southing, up)";
    return false;
  }
  // The method is described before any ellipsoid check, so an unknown projection is reported even
  // when the ellipsoid is also missing.
  if (!Conversion(v, settings, axis, &crs, why)) return false;

  // Filled by the parser from +a with +rf, +b or +f. A sphere has f equal to 0.
  double a, f;
  if (!v.text().Ellipsoid(&a, &f)) {
    *why = "the definition gives no ellipsoid (+a with +rf, +b or +f)";
    return false;
  }
  crs.a = a;
  double rf = 0.0;
  // +rf is kept as written, so 298.257222101 does not come back from 1/f with altered last digits.
  // When +b is also present, or there is no +rf, the value is derived from f, giving 0 for a
  // sphere.
  if (v.text().Number("rf", &rf) && !v.Has("b")) {
    crs.rf = rf;  // as the definition writes it
  } else {
    crs.rf = f > 0.0 ? 1.0 / f : 0.0;
  }
  double b = 0.0;
  // b is recorded only for a non-sphere. PROJJSON then writes semi_minor_axis in place of
  // inverse_flattening.
  if (crs.rf != 0.0 && v.text().Number("b", &b)) crs.b = b;
  // Starts as the caller's key. A key found in kEllipsoids is replaced by the registry name and
  // code, an unknown key stays as given, and an empty one becomes "unnamed".
  crs.ellipsoidName = names.ellipsoid;
  for (const NamedEllipsoid& e : kEllipsoids) {
    if (names.ellipsoid == e.key) {
      crs.ellipsoidName = e.name;
      crs.ellipsoidCode = e.code;
    }
  }
  if (crs.ellipsoidName.empty()) crs.ellipsoidName = "unnamed";
  // A base ellipsoid supplied by the caller overrides the table only when its semi-major axis
  // equals the definition's exactly. Its name is taken only when non-empty.
  if (names.baseEllipsoidCode != 0 && names.baseEllipsoidA == crs.a) {
    crs.ellipsoidCode = names.baseEllipsoidCode;
    if (!names.baseEllipsoidName.empty()) crs.ellipsoidName = names.baseEllipsoidName;
  }

  double pm = 0.0;
  // An absent +pm means Greenwich (0). A malformed one fails the description.
  if (!v.Angle("pm", 0.0, &pm)) {
    *why = "a malformed pm";
    return false;
  }
  crs.primeMeridianDeg = pm;
  crs.primeMeridianName = "unnamed";
  // There is no break: the last row within kMeridianTolerance names the meridian. 2.33722917 is
  // named Paris. A value near no row stays "unnamed" but keeps its degrees.
  for (const NamedMeridian& m : kPrimeMeridians) {
    if (std::fabs(pm - m.degrees) <= kMeridianTolerance) crs.primeMeridianName = m.name;
  }

  // Names from the caller come first. A matching kDatums row fills the name and code only if the
  // caller left the name empty.
  crs.datumName = names.datumName;
  crs.datumCode = names.datumCode;
  for (const NamedDatum& d : kDatums) {
    if (names.datum != d.key) continue;
    if (crs.datumName.empty()) {
      crs.datumName = d.name;
      crs.datumCode = d.code;
    }
    // The base CRS is set from any matching row. It is later replaced when the caller supplies a
    // base code.
    crs.baseName = d.baseName;
    crs.baseCode = d.baseCode;
  }
  crs.ensembleMembers = names.ensembleMembers;
  crs.ensembleAccuracy = names.ensembleAccuracy;
  // A caller's base CRS replaces the table's, and only then is its angle unit used. Otherwise
  // baseDegreesPerUnit keeps its default from CrsDescription.
  if (names.baseCode != 0) {
    crs.baseName = names.baseName;
    crs.baseCode = names.baseCode;
    crs.baseDegreesPerUnit = names.baseDegreesPerUnit;
  }
  // Built from the final ellipsoid name, e.g. "Unknown based on GRS 1980 ellipsoid".
  const std::string unknown = "Unknown based on " + crs.ellipsoidName + " ellipsoid";
  // An empty key or "none" gets the generic name. Any other key not in the table becomes the datum
  // name as it stands.
  if (crs.datumName.empty()) crs.datumName = names.datum.empty() || names.datum == "none"
                                                 ? unknown : names.datum;
  // With a datum code, the base CRS takes the datum's name. Without one, it takes the generic
  // name.
  if (crs.baseName.empty()) crs.baseName = crs.datumCode != 0 ? crs.datumName : unknown;

  // There is no break, so the last row of units::kLinearUnits within 1e-12 relative names the
  // unit. The caller's name is used only when no row matched.
  crs.metresPerUnit = names.metresPerUnit;
  crs.unitName = "unnamed";
  for (const units::LinearUnit& u : units::kLinearUnits) {
    if (SameRelative(names.metresPerUnit, u.metres, kUnitTolerance)) crs.unitName = u.name;
  }
  if (crs.unitName == "unnamed" && !names.unitName.empty()) crs.unitName = names.unitName;
  crs.axes[0] = AxisOfLetter(axis[0]);
  crs.axes[1] = AxisOfLetter(axis[1]);
  // The CRS name comes from the caller, else from the conversion name the unit wrote. The
  // conversion name falls back to the CRS name, so both stay empty only if neither was given.
  crs.name = names.name.empty() ? crs.conversionName : names.name;
  if (crs.conversionName.empty()) crs.conversionName = crs.name;
  crs.code = names.epsg;
  *out = crs;
  return true;
}

// Sets the two grid axes from two letters, using the axis checks of DescribeCrs without the 'u'.
// On false, *crs is left as it was.
bool SetCrsAxes(std::string_view letters, CrsDescription* crs) {
  if (letters.size() != 2) return false;
  const CrsAxis first = AxisOfLetter(letters[0]);
  const CrsAxis second = AxisOfLetter(letters[1]);
  // East-west letters. Exactly one of the two letters must be one, so that one axis is easting or
  // westing and the other northing or southing.
  const auto eastWest = [](char c) { return c == 'e' || c == 'w'; };
  if (first.name.empty() || second.name.empty() || eastWest(letters[0]) == eastWest(letters[1])) {
    return false;
  }
  crs->axes[0] = first;
  crs->axes[1] = second;
  return true;
}

namespace {

// " +ellps=NAME", or " +a=A +rf=RF" (" +R=A" for a sphere).
std::string ProjEllipsoidText(double a, double rf) {
  // The first row in table order within both tolerances is written by name. A sphere (rf 0) never
  // matches a row.
  for (const ProjEllipsoid& e : kProjEllipsoids) {
    if (rf != 0.0 && std::fabs(a - e.a) <= kSemiMajorTolerance &&
        SameRelative(rf, e.rf, kFlatteningTolerance)) {
      return std::string(" +ellps=") + e.name;
    }
  }
  // A sphere is written by its radius alone.
  if (rf == 0.0) return " +R=" + CrsNumber(a);
  // An unnamed ellipsoid is written by its semi-major axis and inverse flattening.
  return " +a=" + CrsNumber(a) + " +rf=" + CrsNumber(rf);
}

// EPSG datum codes of the datums a projection string names.
constexpr int kWgs84DatumCode = 6326;
constexpr int kNad83DatumCode = 6269;
constexpr int kNad27DatumCode = 6267;

// The projection string's name of a datum (by the catalogue's key or its
// EPSG code), or "".
std::string ProjDatumName(const std::string& key, int code) {
  // Either the catalogue key or the registry code identifies the datum. The checks run in the
  // order WGS84, NAD83, NAD27.
  if (key == "wgs84" || code == kWgs84DatumCode) return "WGS84";
  if (key == "nad83" || code == kNad83DatumCode) return "NAD83";
  if (key == "nad27" || code == kNad27DatumCode) return "NAD27";
  return "";
}

// " +datum=NAME" for a datum a projection string names on its own
// ellipsoid, else the ellipsoid's text.
std::string ProjDatumText(const std::string& datum, double a, double rf) {
  const std::string ellipsoid = ProjEllipsoidText(a, rf);
  // +datum is written only when the ellipsoid text is exactly that datum's own. NAD83 on GRS80
  // gives " +datum=NAD83", while NAD83 on any other ellipsoid falls back to the ellipsoid text.
  if (datum == "WGS84" && ellipsoid == " +ellps=WGS84") return " +datum=WGS84";
  if (datum == "NAD83" && ellipsoid == " +ellps=GRS80") return " +datum=NAD83";
  if (datum == "NAD27" && ellipsoid == " +ellps=clrk66") return " +datum=NAD27";
  return ellipsoid;
}

// " +pm=NAME" or " +pm=DEGREES"; "" for Greenwich.
std::string ProjMeridianText(const std::string& name, double degrees) {
  // Exactly 0 writes nothing, since 0 is the string's default meridian.
  if (degrees == 0.0) return "";
  std::string folded;
  // ASCII lowercase, so "Paris" compares as "paris". "Paris RGS" becomes "paris rgs", which no row
  // has.
  for (const char c : name) folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const ProjPrimeMeridian& m : kProjPrimeMeridians) {
    // Both name and value must agree. EPSG's Madrid (-3.687375) is 5.6e-4 degrees from the
    // string's madrid (-3.6879389), so it is written as " +pm=-3.687375".
    if (folded == m.name && std::fabs(degrees - m.degrees) <= kMeridianTolerance) {
      return std::string(" +pm=") + m.name;
    }
  }
  return " +pm=" + CrsNumber(degrees);
}

}  // namespace

// Paris in grads (EPSG's 2.5969213) is the string's 2 20 14.025 E to 3e-9
// degrees, within kMeridianTolerance; Madrid differs by 2.03 seconds.
const ProjPrimeMeridian kProjPrimeMeridians[14] = {
    {"greenwich", 0.0},
    {"lisbon", -(9.0 + 7 * kMinute + 54.862 * kSecond)},
    {"paris", 2.0 + 20 * kMinute + 14.025 * kSecond},
    {"bogota", -(74.0 + 4 * kMinute + 51.3 * kSecond)},
    {"madrid", -(3.0 + 41 * kMinute + 16.58 * kSecond)},
    {"rome", 12.0 + 27 * kMinute + 8.4 * kSecond},
    {"bern", 7.0 + 26 * kMinute + 22.5 * kSecond},
    {"jakarta", 106.0 + 48 * kMinute + 27.79 * kSecond},
    {"ferro", -(17.0 + 40 * kMinute)},
    {"brussels", 4.0 + 22 * kMinute + 4.71 * kSecond},
    {"stockholm", 18.0 + 3 * kMinute + 29.8 * kSecond},
    {"athens", 23.0 + 42 * kMinute + 58.815 * kSecond},
    {"oslo", 10.0 + 43 * kMinute + 22.5 * kSecond},
    {"copenhagen", 12.0 + 34 * kMinute + 40.35 * kSecond},
};

std::string WriteProjString(std::string_view definition, const CrsSettings& settings,
                            const CrsNames& names, const CrsDescription& crs) {
  // Tokens the writer sets itself.
  static constexpr std::string_view kOwn[] = {"a",     "b",        "rf",      "f",
                                              "R",     "ellps",    "datum",   "towgs84",
                                              "units", "to_meter", "no_defs", "type",
                                              "pm",    "south",    "axis"};
  // The definition's tokens as PROJ reads them.  +axis turns the whole
  // coordinate, so a westing's false easting is written negated (PROJ's
  // W = -(x_0 + x) is EPSG's W = FE - x with x_0 = -FE), and a southing's
  // false northing.  Polar stereographic variant B names its pole, which
  // the definition takes from the standard parallel's sign.  Mercator
  // (variant C) and polar stereographic variant C have no string PROJ
  // reads as them: none is written.
  const bool westing = crs.axes[0].direction == "west" || crs.axes[1].direction == "west";
  // The +axis token is dropped from the copied tokens, so these flags come from the description's
  // axes, which DescribeCrs or SetCrsAxes set.
  const bool southing = crs.axes[0].direction == "south" || crs.axes[1].direction == "south";
  // Views into `definition`: they stay valid only while the caller's text does.
  std::vector<std::pair<std::string_view, std::string_view>> tokens;  // key, value
  size_t i = 0;
  // Splits on spaces and tabs. Pieces shorter than two characters or not starting with '+' are
  // skipped.
  while (i < definition.size()) {
    while (i < definition.size() && (definition[i] == ' ' || definition[i] == '\t')) ++i;
    size_t end = i;
    while (end < definition.size() && definition[end] != ' ' && definition[end] != '\t') ++end;
    const std::string_view token = definition.substr(i, end - i);
    i = end;
    // Tokens are taken in their written order.
    if (token.size() < 2 || token[0] != '+') continue;
    // "+x_0=500000" gives key x_0 and value 500000. "+south" has no '=', so eq is npos, the key
    // runs to the end, and the value is empty.
    const size_t eq = token.find('=');
    tokens.emplace_back(token.substr(1, eq - 1),
                        eq == std::string_view::npos ? std::string_view() : token.substr(eq + 1));
  }
  // True when any token has the key, whether or not it carries a value.
  auto has = [&](std::string_view key) {
    return std::any_of(tokens.begin(), tokens.end(), [&](const auto& t) { return t.first == key; });
  };
  // The first token with the key wins. An absent key gives an empty view.
  auto valueOf = [&](std::string_view key) {
    for (const auto& [k, v] : tokens) {
      if (k == key) return v;
    }
    return std::string_view();
  };
  // Empty when there is no +proj token. No special case below then applies.
  const std::string_view proj = valueOf("proj");
  // An empty result tells the caller that no string is written for these methods.
  if (has("variant_c") || (proj == "merc" && has("lat_0"))) return "";
  std::string out;
  for (const auto& [key, value] : tokens) {
    bool own = false;
    // The writer appends these tokens itself further down, in a fixed order.
    for (const std::string_view k : kOwn) own = own || key == k;
    // Values from the call replace the definition's. They are appended after the loop instead of
    // written in place.
    if (own || (key == "lon_0" && settings.hasCentralMeridian) ||
        (key == "lat_ts" && settings.hasTrueScaleLatitude)) {
      continue;
    }
    if (!out.empty()) out += ' ';
    out += '+';
    out += key;
    // Only a stereographic definition without +lat_0 gains a pole. The pole comes from the sign of
    // the true-scale latitude: the call's, else the definition's lat_ts through strtod, which
    // reads an absent or unreadable value as 0 and so picks the north pole. lat_ts=-71 gives
    // "+proj=stere +lat_0=-90".
    if (key == "proj" && value == "stere" && !has("lat_0")) {
      const double parallel = settings.hasTrueScaleLatitude
                                  ? settings.trueScaleLatitudeDeg
                                  : std::strtod(std::string(valueOf("lat_ts")).c_str(), nullptr);
      out += parallel < 0.0 ? "=stere +lat_0=-90" : "=stere +lat_0=90";
      continue;
    }
    // Flag tokens are written bare, as "+key".
    if (value.empty()) continue;
    out += '=';
    // Text that is not a number reads as 0 and so is copied unchanged below.
    const double number = std::strtod(std::string(value).c_str(), nullptr);
    // With a westing axis, x_0=500000 is written as x_0=-500000. A zero offset is written exactly
    // as the definition gives it.
    if (((key == "x_0" && westing) || (key == "y_0" && southing)) && number != 0.0) {
      out += CrsNumber(-number);
    } else {
      out += value;
    }
  }
  // The call's hemisphere flag, added because "south" is one of the writer's own tokens.
  if (settings.south) out += " +south";
  if (settings.hasCentralMeridian) out += " +lon_0=" + CrsNumber(settings.centralMeridianDeg);
  if (settings.hasTrueScaleLatitude) out += " +lat_ts=" + CrsNumber(settings.trueScaleLatitudeDeg);
  // The datum comes from the caller's key or code; the ellipsoid from the description, which may
  // match a named row.
  out += ProjDatumText(ProjDatumName(names.datum, names.datumCode), crs.a, crs.rf);
  out += ProjMeridianText(crs.primeMeridianName, crs.primeMeridianDeg);
  // In the system's order (+axis=nwu for a northing, westing system).
  if (westing || southing) {
    out += " +axis=";
    for (const CrsAxis& axis : crs.axes) out += axis.direction[0];
    out += 'u';
  }
  // These are exact comparisons, unlike the relative ones in ProjUnitText. A factor even slightly
  // off a named foot is written as +to_meter.
  if (crs.metresPerUnit == 1.0) {
    out += " +units=m";
  } else if (crs.metresPerUnit == units::kExactUsFootMetres) {
    out += " +units=us-ft";
  } else if (crs.metresPerUnit == units::kInternationalFootMetres) {
    out += " +units=ft";
  } else {
    out += " +to_meter=" + CrsNumber(crs.metresPerUnit);
  }
  // Every projected string ends with this text, which WriteCompoundProjString looks for.
  out += " +no_defs +type=crs";
  return out;
}

namespace {

// The registry's rounded factors, written as published instead of computed from pi.
constexpr double kRadiansPerDegree = 0.0174532925199433;  // as EPSG rounds it
constexpr double kRadiansPerGrad = 0.015707963267949;     // as EPSG rounds it
constexpr double kDegreesPerGrad = 0.9;

// The axes' angle unit: its name and radians per unit.
std::pair<std::string, double> AngleUnit(double degreesPerUnit) {
  // Only the exact values 1 and 0.9 get a name. Any other unit is "unnamed", with its factor
  // scaled from the rounded degree.
  if (degreesPerUnit == 1.0) return {"degree", kRadiansPerDegree};
  if (degreesPerUnit == kDegreesPerGrad) return {"grad", kRadiansPerGrad};
  return {"unnamed", degreesPerUnit * kRadiansPerDegree};
}

// An angle of `degrees` in a unit of `degreesPerUnit` degrees, to 12
// significant digits (the Paris meridian, 2.33722917 degrees, is 2.5969213
// grads, not 2.5969213000000003).
double InAngleUnit(double degrees, double degreesPerUnit) {
  // Degrees are returned unchanged. Other units are divided, then rounded through text so the
  // quotient's last-bit noise disappears.
  if (degreesPerUnit == 1.0) return degrees;
  char text[32];
  // %.12g writes 2.5969213000000003 as 2.5969213, which strtod reads back as the shorter value.
  std::snprintf(text, sizeof text, "%.12g", degrees / degreesPerUnit);
  return std::strtod(text, nullptr);
}

// The angle unit as WKT, with its name and radians per unit.
std::string WktAngleUnit(double degreesPerUnit) {
  const auto [name, radians] = AngleUnit(degreesPerUnit);
  std::string out = "ANGLEUNIT[";
  AppendEscapedWkt(&out, name);
  Append(&out, ",", CrsNumber(radians), "]");
  return out;
}

// PROJJSON's shorthand "degree" applies only to the degree. Grads and unnamed units get a full
// object with their factor.
std::string JsonAngleUnit(double degreesPerUnit) {
  const auto [name, radians] = AngleUnit(degreesPerUnit);
  if (name == "degree") return "\"degree\"";
  std::string out = "{\"type\":\"AngularUnit\",\"name\":";
  AppendEscapedJson(&out, name);
  Append(&out, ",\"conversion_factor\":", CrsNumber(radians), "}");
  return out;
}

// A PROJJSON angle: a number in degrees, else a value with its unit.
std::string JsonAngle(double degrees, double degreesPerUnit) {
  // Degrees are written as a bare number. Any other unit wraps the converted value together with
  // its unit object.
  if (degreesPerUnit == 1.0) return CrsNumber(degrees);
  return "{\"value\":" + CrsNumber(InAngleUnit(degrees, degreesPerUnit)) +
         ",\"unit\":" + JsonAngleUnit(degreesPerUnit) + "}";
}

}  // namespace

namespace {

// Same form as WktLengthUnit, but for a unit passed by name and factor, as geographic and vertical
// CRSs need.
std::string WktLength(const std::string& name, double metresPerUnit) {
  std::string out = "LENGTHUNIT[";
  AppendEscapedWkt(&out, name);
  Append(&out, ",", CrsNumber(metresPerUnit), "]");
  return out;
}

std::string JsonLength(const std::string& name, double metresPerUnit) {
  // Same shorthand rule as JsonLengthUnit: exactly 1 and exactly "metre".
  if (metresPerUnit == 1.0 && name == "metre") return "\"metre\"";
  std::string out = "{\"type\":\"LinearUnit\",\"name\":";
  AppendEscapedJson(&out, name);
  Append(&out, ",\"conversion_factor\":", CrsNumber(metresPerUnit), "}");
  return out;
}

// The projection string's unit token of a length unit: "units=m" (us-ft,
// ft), else "to_meter=F"; `prefix` "v" for a vertical unit.  The
// registry's US survey foot is 1200 / 3937 to the last digit it writes.
std::string ProjUnitText(const char* prefix, double metresPerUnit) {
  // With prefix "v", a metre unit gives " +vunits=m" and any other factor gives " +vto_meter=F". A
  // factor of 0.3048 gives " +units=ft".
  std::string out = std::string(" +") + prefix;
  if (metresPerUnit == 1.0) return out + "units=m";
  if (SameRelative(metresPerUnit, units::kExactUsFootMetres, kUnitTolerance)) {
    return out + "units=us-ft";
  }
  if (SameRelative(metresPerUnit, units::kInternationalFootMetres, kUnitTolerance)) {
    return out + "units=ft";
  }
  return out + "to_meter=" + CrsNumber(metresPerUnit);
}

// The opening of the PROJJSON writers' documents. WriteProjJson spells the same text literally,
// and WriteCompoundProjJson accepts a horizontal CRS only if it begins with exactly this text.
constexpr char kSchemaMember[] =
    "{\"$schema\":\"https://proj.org/schemas/v0.7/projjson.schema.json\",";

}  // namespace

// Writes GEODCRS for a geocentric system and GEOGCRS otherwise. The datum becomes an ENSEMBLE when
// there are two or more members.
std::string WriteGeographicWkt2(const GeographicDescription& crs) {
  const bool geocentric = crs.dimension == GeographicDescription::kGeocentric;
  std::string w = geocentric ? "GEODCRS[" : "GEOGCRS[";
  AppendEscapedWkt(&w, crs.name);
  const bool ensemble = crs.ensembleMembers.size() >= 2;
  w += ensemble ? ",ENSEMBLE[" : ",DATUM[";
  AppendEscapedWkt(&w, crs.datumName);
  AppendWktMembers(&w, crs.ensembleMembers);
  w += ",ELLIPSOID[";
  AppendEscapedWkt(&w, crs.ellipsoidName);
  // Written as a and rf in metres, with rf 0 for a sphere.
  Append(&w, ",", CrsNumber(crs.a), ",", CrsNumber(crs.rf), ",LENGTHUNIT[\"metre\",1]");
  if (crs.ellipsoidCode != 0) Append(&w, ",", WktId(crs.ellipsoidCode));
  w += "]";
  if (ensemble) Append(&w, ",ENSEMBLEACCURACY[", CrsNumber(crs.ensembleAccuracy), "]");
  if (crs.datumCode != 0) Append(&w, ",", WktId(crs.datumCode));
  w += "],PRIMEM[";
  AppendEscapedWkt(&w, crs.primeMeridianName);
  // One angle unit is shared by the prime meridian and both angular axes, so they always agree.
  const std::string unit = WktAngleUnit(crs.degreesPerUnit);
  // The meridian in the CRS's own unit: Paris with a grad unit is written as 2.5969213.
  Append(&w, ",", CrsNumber(InAngleUnit(crs.primeMeridianDeg, crs.degreesPerUnit)), ",", unit,
         "]");
  // One length unit is used for the three geocentric axes or for the ellipsoidal height.
  const std::string length = WktLength(crs.lengthUnitName, crs.metresPerUnit);
  if (geocentric) {
    w += ",CS[Cartesian,3]";
    Append(&w, ",AXIS[\"(X)\",geocentricX,ORDER[1],", length, "]");
    Append(&w, ",AXIS[\"(Y)\",geocentricY,ORDER[2],", length, "]");
    Append(&w, ",AXIS[\"(Z)\",geocentricZ,ORDER[3],", length, "]");
  } else {
    const bool height = crs.dimension == GeographicDescription::kGeographic3d;
    w += height ? ",CS[ellipsoidal,3]" : ",CS[ellipsoidal,2]";
    const char* const latitude = "AXIS[\"geodetic latitude (Lat)\",north,ORDER[";
    const char* const longitude = "AXIS[\"geodetic longitude (Lon)\",east,ORDER[";
    // lonFirst puts longitude at ORDER[1] and latitude at ORDER[2]. Otherwise latitude comes
    // first.
    Append(&w, ",", crs.lonFirst ? longitude : latitude, "1],", unit, "]");
    Append(&w, ",", crs.lonFirst ? latitude : longitude, "2],", unit, "]");
    if (height) Append(&w, ",AXIS[\"ellipsoidal height (h)\",up,ORDER[3],", length, "]");
  }
  // BBOX runs south, west, north, east.
  if (crs.hasArea) {
    Append(&w, ",USAGE[SCOPE[\"unknown\"],BBOX[", CrsNumber(crs.south), ",", CrsNumber(crs.west),
           ",", CrsNumber(crs.north), ",", CrsNumber(crs.east), "]]");
  }
  if (crs.code != 0) Append(&w, ",", WktId(crs.code));
  w += "]";
  return w;
}

// Has the same structure as WriteGeographicWkt2, with the ellipsoid sized by JsonEllipsoidSize.
std::string WriteGeographicProjJson(const GeographicDescription& crs) {
  std::string j = kSchemaMember;
  j += "\"type\":";
  const bool geocentric = crs.dimension == GeographicDescription::kGeocentric;
  j += geocentric ? "\"GeodeticCRS\",\"name\":" : "\"GeographicCRS\",\"name\":";
  AppendEscapedJson(&j, crs.name);
  const bool ensemble = crs.ensembleMembers.size() >= 2;
  j += ensemble ? ",\"datum_ensemble\":{\"name\":"
                : ",\"datum\":{\"type\":\"GeodeticReferenceFrame\",\"name\":";
  AppendEscapedJson(&j, crs.datumName);
  AppendJsonMembers(&j, crs.ensembleMembers);
  j += ",\"ellipsoid\":{\"name\":";
  AppendEscapedJson(&j, crs.ellipsoidName);
  j += JsonEllipsoidSize(crs.a, crs.rf, crs.b);
  if (crs.ellipsoidCode != 0) Append(&j, ",\"id\":", JsonId(crs.ellipsoidCode));
  j += "}";
  // An ensemble gets an accuracy and no prime meridian. A single datum gets its prime meridian
  // inside the datum object, which closes below.
  if (ensemble) {
    Append(&j, ",\"accuracy\":\"", CrsNumber(crs.ensembleAccuracy), "\"");
  } else {
    j += ",\"prime_meridian\":{\"name\":";
    AppendEscapedJson(&j, crs.primeMeridianName);
    Append(&j, ",\"longitude\":", JsonAngle(crs.primeMeridianDeg, crs.degreesPerUnit), "}");
  }
  if (crs.datumCode != 0) Append(&j, ",\"id\":", JsonId(crs.datumCode));
  j += "}";
  const std::string unit = JsonAngleUnit(crs.degreesPerUnit);
  const std::string latitude =
      "{\"name\":\"Geodetic latitude\",\"abbreviation\":\"Lat\",\"direction\":\"north\","
      "\"unit\":" + unit + "}";
  const std::string longitude =
      "{\"name\":\"Geodetic longitude\",\"abbreviation\":\"Lon\",\"direction\":\"east\","
      "\"unit\":" + unit + "}";
  const std::string length = JsonLength(crs.lengthUnitName, crs.metresPerUnit);
  if (geocentric) {
    j += ",\"coordinate_system\":{\"subtype\":\"Cartesian\",\"axis\":[";
    // Writes X, Y and Z, with a comma before each but the first. Each direction is "geocentric"
    // plus the letter, e.g. "geocentricX".
    for (const char* const x : {"X", "Y", "Z"}) {
      Append(&j, x[0] == 'X' ? "" : ",", "{\"name\":\"Geocentric ", x, "\",\"abbreviation\":\"",
             x, "\",\"direction\":\"geocentric", x, "\",\"unit\":", length, "}");
    }
    j += "]}";
  } else {
    Append(&j, ",\"coordinate_system\":{\"subtype\":\"ellipsoidal\",\"axis\":[",
           crs.lonFirst ? longitude : latitude, ",", crs.lonFirst ? latitude : longitude);
    // Only a 3D geographic system adds the height axis, in the CRS's length unit.
    if (crs.dimension == GeographicDescription::kGeographic3d) {
      Append(&j, ",{\"name\":\"Ellipsoidal height\",\"abbreviation\":\"h\",\"direction\":\"up\","
             "\"unit\":", length, "}");
    }
    j += "]}";
  }
  if (crs.hasArea) {
    Append(&j, ",\"bbox\":{\"south_latitude\":", CrsNumber(crs.south), ",\"west_longitude\":",
           CrsNumber(crs.west), ",\"north_latitude\":", CrsNumber(crs.north),
           ",\"east_longitude\":", CrsNumber(crs.east), "}");
  }
  if (crs.code != 0) Append(&j, ",\"id\":", JsonId(crs.code));
  j += "}";
  return j;
}

// The datum is taken from the code alone. Only a geocentric system writes a length unit.
std::string WriteGeographicProjString(const GeographicDescription& crs) {
  const bool geocentric = crs.dimension == GeographicDescription::kGeocentric;
  return (geocentric ? "+proj=geocent" : "+proj=longlat") +
         ProjDatumText(ProjDatumName("", crs.datumCode), crs.a, crs.rf) +
         ProjMeridianText(crs.primeMeridianName, crs.primeMeridianDeg) +
         (geocentric ? ProjUnitText("", crs.metresPerUnit) : std::string()) +
         " +no_defs +type=crs";
}

namespace {

// A depth axis points down. Any other vertical axis is a gravity-related height pointing up.
std::string WktVertical(const VerticalDescription& v) {
  std::string w = "VERTCRS[";
  AppendEscapedWkt(&w, v.name);
  w += ",VDATUM[";
  AppendEscapedWkt(&w, v.datumName);
  if (v.datumCode != 0) Append(&w, ",", WktId(v.datumCode));
  Append(&w, "],CS[vertical,1],AXIS[",
         v.depth ? "\"depth (D)\",down," : "\"gravity-related height (H)\",up,",
         WktLength(v.unitName, v.metresPerUnit), "]");
  if (v.code != 0) Append(&w, ",", WktId(v.code));
  w += "]";
  return w;
}

// The same choice as WktVertical: a depth axis points down, a height axis points up.
std::string JsonVertical(const VerticalDescription& v) {
  std::string j = "{\"type\":\"VerticalCRS\",\"name\":";
  AppendEscapedJson(&j, v.name);
  j += ",\"datum\":{\"type\":\"VerticalReferenceFrame\",\"name\":";
  AppendEscapedJson(&j, v.datumName);
  if (v.datumCode != 0) Append(&j, ",\"id\":", JsonId(v.datumCode));
  Append(&j, "},\"coordinate_system\":{\"subtype\":\"vertical\",\"axis\":[",
         v.depth ? "{\"name\":\"Depth\",\"abbreviation\":\"D\",\"direction\":\"down\""
                 : "{\"name\":\"Gravity-related height\",\"abbreviation\":\"H\","
                   "\"direction\":\"up\"",
         ",\"unit\":", JsonLength(v.unitName, v.metresPerUnit), "}]}");
  if (v.code != 0) Append(&j, ",\"id\":", JsonId(v.code));
  j += "}";
  return j;
}

}  // namespace

// Only projected and geographic 2D texts are accepted, judged by their opening keyword. Anything
// else, GEODCRS included, gives "".
std::string WriteCompoundWkt2(const CompoundDescription& compound, const std::string& horizontal,
                              const VerticalDescription& vertical) {
  if (horizontal.rfind("PROJCRS[", 0) != 0 && horizontal.rfind("GEOGCRS[", 0) != 0) return "";
  std::string w = "COMPOUNDCRS[";
  AppendEscapedWkt(&w, compound.name);
  Append(&w, ",", horizontal, ",", WktVertical(vertical));
  if (compound.hasArea) {
    Append(&w, ",USAGE[SCOPE[\"unknown\"],BBOX[", CrsNumber(compound.south), ",",
           CrsNumber(compound.west), ",", CrsNumber(compound.north), ",",
           CrsNumber(compound.east), "]]");
  }
  if (compound.code != 0) Append(&w, ",", WktId(compound.code));
  w += "]";
  return w;
}

// Accepts only a horizontal text that starts with the schema member. That member is removed and
// "{" put back, so the horizontal CRS becomes the first element of "components".
std::string WriteCompoundProjJson(const CompoundDescription& compound,
                                  const std::string& horizontal,
                                  const VerticalDescription& vertical) {
  // The writers' shared opening, used both as the test and as this document's own start.
  const std::string_view schema = kSchemaMember;
  if (horizontal.compare(0, schema.size(), schema) != 0) return "";
  std::string j(schema);
  j += "\"type\":\"CompoundCRS\",\"name\":";
  AppendEscapedJson(&j, compound.name);
  // The horizontal component: its writer's text without "$schema".
  Append(&j, ",\"components\":[{", std::string_view(horizontal).substr(schema.size()), ",",
         JsonVertical(vertical), "]");
  if (compound.hasArea) {
    Append(&j, ",\"bbox\":{\"south_latitude\":", CrsNumber(compound.south),
           ",\"west_longitude\":", CrsNumber(compound.west), ",\"north_latitude\":",
           CrsNumber(compound.north), ",\"east_longitude\":", CrsNumber(compound.east), "}");
  }
  if (compound.code != 0) Append(&j, ",\"id\":", JsonId(compound.code));
  j += "}";
  return j;
}

// The horizontal string must end with the fixed ending. The vertical unit goes just before it:
// "... +units=m +no_defs +type=crs" becomes "... +units=m +vunits=m +no_defs +type=crs".
std::string WriteCompoundProjString(const std::string& horizontal,
                                    const VerticalDescription& vertical) {
  constexpr std::string_view kEnd = " +no_defs +type=crs";
  if (horizontal.size() < kEnd.size() ||
      horizontal.compare(horizontal.size() - kEnd.size(), kEnd.size(), kEnd) != 0) {
    return "";
  }
  std::string out = horizontal.substr(0, horizontal.size() - kEnd.size());
  Append(&out, ProjUnitText("v", vertical.metresPerUnit), kEnd);
  return out;
}

// Returns the first quoted text of a WKT, with doubled quotes undone: PROJCRS["a""b",...] gives
// a"b. It returns "" when there is no quote or the quote never closes.
std::string WktName(std::string_view wkt) {
  const size_t open = wkt.find('"');
  if (open == std::string_view::npos) return "";
  std::string name;
  for (size_t i = open + 1; i < wkt.size(); ++i) {
    if (wkt[i] == '"') {
      if (i + 1 < wkt.size() && wkt[i + 1] == '"') {
        name += '"';
        ++i;
        continue;
      }
      return name;
    }
    name += wkt[i];
  }
  return "";  // no closing quote
}

// The ellipsoid, datum and ensemble parts follow WriteGeographicWkt2. After them come the
// conversion and the two grid axes in the CRS's length unit.
std::string WriteWkt2(const CrsDescription& crs) {
  std::string w = "PROJCRS[";
  AppendEscapedWkt(&w, crs.name);
  w += ",BASEGEOGCRS[";
  AppendEscapedWkt(&w, crs.baseName);
  const bool ensemble = crs.ensembleMembers.size() >= 2;
  w += ensemble ? ",ENSEMBLE[" : ",DATUM[";
  AppendEscapedWkt(&w, crs.datumName);
  AppendWktMembers(&w, crs.ensembleMembers);
  w += ",ELLIPSOID[";
  AppendEscapedWkt(&w, crs.ellipsoidName);
  Append(&w, ",", CrsNumber(crs.a), ",", CrsNumber(crs.rf), ",LENGTHUNIT[\"metre\",1]");
  if (crs.ellipsoidCode != 0) Append(&w, ",", WktId(crs.ellipsoidCode));
  w += "]";
  if (ensemble) Append(&w, ",ENSEMBLEACCURACY[", CrsNumber(crs.ensembleAccuracy), "]");
  if (crs.datumCode != 0) Append(&w, ",", WktId(crs.datumCode));
  w += "],PRIMEM[";
  AppendEscapedWkt(&w, crs.primeMeridianName);
  // In the base CRS's angle unit, which readers take for its axes' unit.
  if (crs.baseDegreesPerUnit == 1.0) {
    Append(&w, ",", CrsNumber(crs.primeMeridianDeg), ",", kDegreeUnit, "]");
  } else {
    Append(&w, ",", CrsNumber(InAngleUnit(crs.primeMeridianDeg, crs.baseDegreesPerUnit)), ",",
           WktAngleUnit(crs.baseDegreesPerUnit), "]");
  }
  if (crs.baseCode != 0) Append(&w, ",", WktId(crs.baseCode));
  w += "],CONVERSION[";
  AppendEscapedWkt(&w, crs.conversionName);
  w += ",METHOD[";
  AppendEscapedWkt(&w, crs.methodName);
  Append(&w, ",", WktId(crs.methodCode), "]");
  // One length unit is shared by every length parameter and both axes.
  const std::string lengthUnit = WktLengthUnit(crs);
  for (const CrsParameter& p : crs.parameters) {
    w += ",PARAMETER[";
    AppendEscapedWkt(&w, p.name);
    Append(&w, ",", CrsNumber(WrittenValue(crs, p)), ",");
    // Angle parameters are always written in degrees, whatever unit the base CRS uses.
    switch (p.kind) {
      case CrsParameter::kAngle: w += kDegreeUnit; break;
      case CrsParameter::kScale: w += "SCALEUNIT[\"unity\",1]"; break;
      case CrsParameter::kLength: w += lengthUnit; break;
    }
    Append(&w, ",", WktId(p.code), "]");
  }
  w += "],CS[Cartesian,2]";
  for (int i = 0; i < 2; ++i) {
    const CrsAxis& axis = crs.axes[i];
    w += ",AXIS[";
    // The axis name and abbreviation are joined, e.g. "Easting (E)".
    AppendEscapedWkt(&w, axis.name + " (" + axis.abbreviation + ")");
    Append(&w, ",", axis.direction, ",ORDER[", std::to_string(i + 1), "],", lengthUnit, "]");
  }
  if (crs.code != 0) Append(&w, ",", WktId(crs.code));
  w += "]";
  return w;
}

// Same structure as WriteGeographicProjJson for the base CRS, followed by the conversion and the
// Cartesian axes.
std::string WriteProjJson(const CrsDescription& crs) {
  std::string j =
      "{\"$schema\":\"https://proj.org/schemas/v0.7/projjson.schema.json\","
      "\"type\":\"ProjectedCRS\",\"name\":";
  AppendEscapedJson(&j, crs.name);
  j += ",\"base_crs\":{\"name\":";
  AppendEscapedJson(&j, crs.baseName);
  const bool ensemble = crs.ensembleMembers.size() >= 2;
  j += ensemble ? ",\"datum_ensemble\":{\"name\":"
                : ",\"datum\":{\"type\":\"GeodeticReferenceFrame\",\"name\":";
  AppendEscapedJson(&j, crs.datumName);
  AppendJsonMembers(&j, crs.ensembleMembers);
  j += ",\"ellipsoid\":{\"name\":";
  AppendEscapedJson(&j, crs.ellipsoidName);
  j += JsonEllipsoidSize(crs.a, crs.rf, crs.b);
  if (crs.ellipsoidCode != 0) Append(&j, ",\"id\":", JsonId(crs.ellipsoidCode));
  j += "}";
  if (ensemble) {
    Append(&j, ",\"accuracy\":\"", CrsNumber(crs.ensembleAccuracy), "\"");
  } else {
    j += ",\"prime_meridian\":{\"name\":";
    AppendEscapedJson(&j, crs.primeMeridianName);
    // The meridian is written in the base CRS's unit, which is also the unit of the base axes
    // below.
    Append(&j, ",\"longitude\":", JsonAngle(crs.primeMeridianDeg, crs.baseDegreesPerUnit), "}");
  }
  if (crs.datumCode != 0) Append(&j, ",\"id\":", JsonId(crs.datumCode));
  const std::string baseUnit = JsonAngleUnit(crs.baseDegreesPerUnit);
  // The base CRS's axes are always written latitude first, then longitude.
  Append(&j, "},\"coordinate_system\":{\"subtype\":\"ellipsoidal\",\"axis\":["
         "{\"name\":\"Geodetic latitude\",\"abbreviation\":\"Lat\",\"direction\":\"north\","
         "\"unit\":", baseUnit, "},"
         "{\"name\":\"Geodetic longitude\",\"abbreviation\":\"Lon\",\"direction\":\"east\","
         "\"unit\":", baseUnit, "}]}");
  if (crs.baseCode != 0) Append(&j, ",\"id\":", JsonId(crs.baseCode));
  j += "},\"conversion\":{\"name\":";
  AppendEscapedJson(&j, crs.conversionName);
  j += ",\"method\":{\"name\":";
  AppendEscapedJson(&j, crs.methodName);
  Append(&j, ",\"id\":", JsonId(crs.methodCode), "},\"parameters\":[");
  const std::string lengthUnit = JsonLengthUnit(crs);
  for (size_t i = 0; i < crs.parameters.size(); ++i) {
    const CrsParameter& p = crs.parameters[i];
    j += i == 0 ? "{\"name\":" : ",{\"name\":";
    AppendEscapedJson(&j, p.name);
    // Lengths are converted to the CRS unit by WrittenValue. Angles and scales are written as
    // stored.
    Append(&j, ",\"value\":", CrsNumber(WrittenValue(crs, p)), ",\"unit\":");
    switch (p.kind) {
      case CrsParameter::kAngle: j += "\"degree\""; break;
      case CrsParameter::kScale: j += "\"unity\""; break;
      case CrsParameter::kLength: j += lengthUnit; break;
    }
    Append(&j, ",\"id\":", JsonId(p.code), "}");
  }
  j += "]},\"coordinate_system\":{\"subtype\":\"Cartesian\",\"axis\":[";
  for (int i = 0; i < 2; ++i) {
    const CrsAxis& axis = crs.axes[i];
    j += i == 0 ? "{\"name\":" : ",{\"name\":";
    // The name and abbreviation are written as separate members here, unlike WKT's joined "Easting
    // (E)".
    AppendEscapedJson(&j, axis.name);
    j += ",\"abbreviation\":";
    AppendEscapedJson(&j, axis.abbreviation);
    Append(&j, ",\"direction\":\"", axis.direction, "\",\"unit\":", lengthUnit, "}");
  }
  j += "]}";
  if (crs.code != 0) Append(&j, ",\"id\":", JsonId(crs.code));
  j += "}";
  return j;
}

}  // namespace zonvert
