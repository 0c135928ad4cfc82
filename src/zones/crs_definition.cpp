// Reading a CRS definition: which form the text is in, and projection
// strings ("+proj=utm +zone=33 +datum=WGS84").  WKT is read in
// crs_definition_wkt.cpp, PROJJSON in crs_definition_json.cpp; what they
// share in crs_definition_common.cpp.
#include "zones/crs_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "projections/crs_text.h"
#include "projections/definition_text.h"
#include "projections/units.h"
#include "zones/crs_definition_common.h"

namespace zonvert {
namespace {

using crsdef::EllipsoidValues;
using crsdef::FormatNumber;

// Names whose first word, in any case, opens a WKT text; StartsWithWktKeyword upper-cases the word
// before it looks it up here.
constexpr std::string_view kWktKeywords[] = {
    "PROJCS",         "GEOGCS",      "GEOCCS",       "COMPD_CS",      "VERT_CS",        "LOCAL_CS",
    "FITTED_CS",      "PROJCRS",     "PROJECTEDCRS", "GEOGCRS",       "GEOGRAPHICCRS",  "GEODCRS",
    "GEODETICCRS",    "BOUNDCRS",    "COMPOUNDCRS",  "VERTCRS",       "VERTICALCRS",    "ENGCRS",
    "ENGINEERINGCRS", "BASEGEOGCRS", "TIMECRS",      "PARAMETRICCRS", "DERIVEDPROJCRS", "VERTCS",
};

// The six ASCII blanks; Trim and the token scanner both split on exactly these.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Drops blanks from both ends. An all-blank text comes back empty, which IsCrsDefinitionText and
// ParseCrsDefinition then refuse.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

// True when the text opens with a keyword of the list, letters and underscores in any case,
// followed by optional blanks and then '[' or '('. For example, "projcs [" qualifies, but a bare
// "PROJCS" with nothing after it does not.
bool StartsWithWktKeyword(std::string_view s) {
  size_t n = 0;
  while (n < s.size() &&
         ((s[n] >= 'A' && s[n] <= 'Z') || (s[n] >= 'a' && s[n] <= 'z') || s[n] == '_'))
    ++n;
  if (n == 0) return false;
  std::string word(s.substr(0, n));
  // Upper-cases ASCII letters only, so "GeogCRS" matches "GEOGCRS".
  for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  size_t i = n;
  while (i < s.size() && IsSpace(s[i])) ++i;
  // The bracket is required: a word of the list alone, or one followed by other text, is not taken
  // as WKT.
  if (i >= s.size() || (s[i] != '[' && s[i] != '(')) return false;
  return std::find(std::begin(kWktKeywords), std::end(kWktKeywords), word) !=
         std::end(kWktKeywords);
}

// "+proj=...", "proj=...", "+init=...", or any "+name=value" first word
// (which the reader then refuses for want of +proj).
bool IsProjectionString(std::string_view s) {
  // The '+' is optional only for proj= and init=. Any other key counts only with the '+'.
  const bool plus = !s.empty() && s.front() == '+';
  if (plus) s.remove_prefix(1);
  if (s.starts_with("proj=") || s.starts_with("init=")) return true;
  // After the '+' comes a letter, and the first word must hold '=' before its first blank. So
  // "+ellps=GRS80 +proj=tmerc" counts, while "+80" or "+south +proj=utm" does not.
  if (!plus || s.empty() || !((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z')))
    return false;
  for (char c : s) {
    if (c == '=') return true;
    if (IsSpace(c)) break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Projection strings.

struct ProjEllipsoid {
  // One ellipsoid of the +ellps table, found by exact, case-sensitive name.
  const char* name;
  double a;
  // When rf is 0 the shape comes from b instead. A sphere therefore has rf 0 and b equal to a.
  double rf;  // 0: b given
  double b;
};
// The ellipsoids projection strings name by +ellps (metres).
constexpr ProjEllipsoid kProjEllipsoids[] = {
    {"MERIT", 6378137.0, 298.257, 0},
    {"SGS85", 6378136.0, 298.257, 0},
    {"GRS80", 6378137.0, 298.257222101, 0},
    {"IAU76", 6378140.0, 298.257, 0},
    {"airy", 6377563.396, 299.3249646, 0},
    {"APL4.9", 6378137.0, 298.25, 0},
    {"NWL9D", 6378145.0, 298.25, 0},
    {"mod_airy", 6377340.189, 0, 6356034.446},
    {"andrae", 6377104.43, 300.0, 0},
    {"danish", 6377019.2563, 300.0, 0},
    {"aust_SA", 6378160.0, 298.25, 0},
    {"GRS67", 6378160.0, 298.2471674270, 0},
    {"GSK2011", 6378136.5, 298.2564151, 0},
    {"bessel", 6377397.155, 299.1528128, 0},
    {"bess_nam", 6377483.865, 299.1528128, 0},
    {"clrk66", 6378206.4, 0, 6356583.8},
    {"clrk80", 6378249.145, 293.4663, 0},
    {"clrk80ign", 6378249.2, 293.4660212936269, 0},
    {"CPM", 6375738.7, 334.29, 0},
    {"delmbr", 6376428.0, 311.5, 0},
    {"engelis", 6378136.05, 298.2566, 0},
    {"evrst30", 6377276.345, 300.8017, 0},
    {"evrst48", 6377304.063, 300.8017, 0},
    {"evrst56", 6377301.243, 300.8017, 0},
    {"evrst69", 6377295.664, 300.8017, 0},
    {"evrstSS", 6377298.556, 300.8017, 0},
    {"fschr60", 6378166.0, 298.3, 0},
    {"fschr60m", 6378155.0, 298.3, 0},
    {"fschr68", 6378150.0, 298.3, 0},
    {"helmert", 6378200.0, 298.3, 0},
    {"hough", 6378270.0, 297.0, 0},
    {"intl", 6378388.0, 297.0, 0},
    {"krass", 6378245.0, 298.3, 0},
    {"kaula", 6378163.0, 298.24, 0},
    {"lerch", 6378139.0, 298.257, 0},
    {"mprts", 6397300.0, 191.0, 0},
    {"new_intl", 6378157.5, 0, 6356772.2},
    {"plessis", 6376523.0, 0, 6355863.0},
    {"PZ90", 6378136.0, 298.25784, 0},
    {"SEasia", 6378155.0, 0, 6356773.3205},
    {"walbeck", 6376896.0, 0, 6355834.8467},
    {"WGS60", 6378165.0, 298.3, 0},
    {"WGS66", 6378145.0, 298.25, 0},
    {"WGS72", 6378135.0, 298.26, 0},
    {"WGS84", 6378137.0, 298.257223563, 0},
    {"sphere", 6370997.0, 0, 6370997.0},
};

// A +datum name, the +ellps name of its ellipsoid in kProjEllipsoids, and the datum's EPSG code
// copied to the definition.
struct ProjDatum {
  const char* name;
  const char* ellps;
  int epsg;
};
// The datums projection strings name by +datum, with their ellipsoids
// and EPSG datum codes.
constexpr ProjDatum kProjDatums[] = {
    {"WGS84", "WGS84", 6326},
    {"GGRS87", "GRS80", 6121},
    {"NAD83", "GRS80", 6269},
    {"NAD27", "clrk66", 6267},
    {"potsdam", "bessel", 6314},
    {"carthage", "clrk80ign", 6223},
    {"hermannskogel", "bessel", 6312},
    {"ire65", "mod_airy", 6299},
    {"nzgd49", "intl", 6272},
    {"OSGB36", "airy", 6277},
};

struct ProjUnit {
  const char* name;
  double metres;
};
// Metres per unit of each +units name. The names match exactly and are case-sensitive. +to_meter,
// when given, takes precedence over this table.
constexpr ProjUnit kProjUnits[] = {
    {"mm", 0.001},
    {"cm", 0.01},
    {"dm", 0.1},
    {"m", 1.0},
    {"km", 1000.0},
    {"ft", units::kInternationalFootMetres},
    {"us-ft", units::kExactUsFootMetres},
    {"fath", 1.8288},
    {"kmi", 1852.0},
    {"us-ch", 79200.0 / 3937.0},
    {"us-mi", 6336000.0 / 3937.0},
    {"us-in", 100.0 / 3937.0},
    {"us-yd", 3600.0 / 3937.0},
    {"ind-ft", 0.30479841},
    {"ind-yd", 0.91439523},
    {"ind-ch", 20.11669506},
    {"mi", 1609.344},
    {"yd", 0.9144},
    {"ch", 20.1168},
    {"link", 0.201168},
    {"in", 0.0254},
};

// Keys that describe the system rather than the projection's parameters.
constexpr std::string_view kGeneralKeys[] = {
    "proj",  "ellps",    "a",    "b",       "rf",   "f",      "R",    "datum", "towgs84", "pm",
    "units", "to_meter", "axis", "no_defs", "type", "wktext", "zone", "south", "es",      "e",
};
// Keys that change the result and are not read: refused by name.
constexpr std::string_view kRefusedKeys[] = {
    "over", "lon_wrap", "geoc", "nadgrids", "geoidgrids", "vunits",  "vto_meter", "init",
    "R_A",  "R_V",      "R_a",  "R_g",      "R_h",        "R_lat_a", "R_lat_g",
};

// One "+key=value" word with the '+' removed. hasValue tells "+south" from "+south="; in both
// forms value is empty.
struct Token {
  std::string key;
  std::string value;
  bool hasValue = false;
};

// Returns the first token with that key, or null. ParseProjString refuses repeated keys, so the
// first is the only one in the parsed list.
const Token* FindToken(const std::vector<Token>& tokens, std::string_view key) {
  for (const Token& t : tokens) {
    if (t.key == key) return &t;
  }
  return nullptr;
}

// Keys whose values are read as angles, which allows sexagesimal forms such as 12d30'15"W. All
// others are read as plain numbers.
bool IsAngleKey(std::string_view key) {
  return key.starts_with("lat_") || key.starts_with("lon_") || key == "lonc" || key == "alpha" ||
         key == "gamma" || key == "azi";
}

// One value of a token: angles by DefinitionText's rules (decimal degrees
// or 12d30'15"W), other numbers plain.
bool TokenNumber(const Token& t, bool angle, double* value) {
  // Rebuilds the word as "+key=value" so that DefinitionText applies the same number and angle
  // syntax as catalogue definitions. Infinite and NaN results are refused.
  const DefinitionText d("+" + t.key + "=" + t.value);
  if (angle) return d.AngleDeg(t.key, value) && std::isfinite(*value);
  return d.Number(t.key, value) && std::isfinite(*value);
}

// Reads a comma-separated list. Every field, including empty ones between commas or after a
// trailing comma, goes to crsdef::ParseNumber, and the first field it refuses makes the whole list
// fail.
bool ParseNumbers(std::string_view text, std::vector<double>* values) {
  values->clear();
  size_t start = 0;
  // The loop runs while start is at most the size, so the field after the last comma is read too.
  // After that field, start becomes size+1 and the loop ends.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    double v;
    if (!crsdef::ParseNumber(text.substr(start, comma - start), &v)) return false;
    values->push_back(v);
    start = comma + 1;
  }
  return true;
}

// +to_meter=F or a fraction "1/3.28".
bool ParseToMeter(std::string_view text, double* metres) {
  // Without a slash the value is one number. With one, it is numerator/denominator: "1/3.28" gives
  // about 0.30488 metres per unit.
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return crsdef::ParseNumber(text, metres);
  double n, d;
  if (!crsdef::ParseNumber(text.substr(0, slash), &n) ||
      !crsdef::ParseNumber(text.substr(slash + 1), &d) || d == 0.0) {
    return false;
  }
  *metres = n / d;
  return true;
}

// Fills *e from +ellps, or else from the ellipsoid of +datum, and then lets +R, +a and one shape
// key override it. It fails with a reason when nothing gives a semi-major axis.
bool ReadProjEllipsoid(const std::vector<Token>& tokens, const ProjDatum* datum, EllipsoidValues* e,
                       std::string* ellipsoidName, std::string* why) {
  // An explicit +ellps takes precedence over the ellipsoid implied by +datum.
  std::string ellps = datum != nullptr ? datum->ellps : "";
  if (const Token* t = FindToken(tokens, "ellps")) ellps = t->value;
  if (!ellps.empty()) {
    const ProjEllipsoid* found = nullptr;
    for (const ProjEllipsoid& p : kProjEllipsoids) {
      if (ellps == p.name) found = &p;
    }
    if (found == nullptr) {
      *why = "unknown ellipsoid +ellps=" + ellps;
      return false;
    }
    *ellipsoidName = ellps;
    e->a = found->a;
    e->rf = found->rf;
    e->b = found->b;
  }
  double v;
  // +R makes a sphere of that radius and returns at once, so any +a, +b, +rf, +f, +es or +e given
  // beside it is not read.
  if (const Token* t = FindToken(tokens, "R")) {
    if (!TokenNumber(*t, false, &v)) {
      *why = "+R is not a number";
      return false;
    }
    *e = EllipsoidValues{v, 0.0, v};
    return true;
  }
  if (const Token* t = FindToken(tokens, "a")) {
    if (!TokenNumber(*t, false, &v)) {
      *why = "+a is not a number";
      return false;
    }
    // A new semi-major axis keeps the flattening of +ellps, or makes a sphere.
    if (e->rf == 0.0 && e->b > 0.0) {
      // When the ellipsoid was defined by b, b is scaled to keep its ratio to a. For example, a=2
      // and b=1 followed by +a=4 gives b=2.
      e->b = v * (e->b / e->a);
    } else if (e->rf == 0.0) {
      // With no ellipsoid from +ellps or +datum (a and b both 0), +a alone gives a sphere. An rf
      // from +ellps is kept as it is.
      e->b = v;
    }
    e->a = v;
  }
  // The five ways of giving the shape, in the order the loop below reads them: index 0 is b, 1 is
  // rf, 2 is f, 3 is es, and 4 is e.
  const Token* shape[] = {FindToken(tokens, "b"), FindToken(tokens, "rf"), FindToken(tokens, "f"),
                          FindToken(tokens, "es"), FindToken(tokens, "e")};
  int shapes = 0;
  for (const Token* t : shape) shapes += t != nullptr;
  // At most one shape key is allowed, so two keys can never disagree.
  if (shapes > 1) {
    *why = "more than one of +b, +rf, +f, +es, +e";
    return false;
  }
  for (int i = 0; i < 5; ++i) {
    if (shape[i] == nullptr) continue;
    if (!TokenNumber(*shape[i], false, &v)) {
      *why = "+" + shape[i]->key + " is not a number";
      return false;
    }
    // A shape key with no semi-major axis is skipped. The a == 0 check after the loop then reports
    // the missing ellipsoid.
    if (e->a == 0.0) break;
    if (i == 0) {
      e->rf = 0.0;
      e->b = v;
    } else if (i == 1) {
      e->rf = v;
    } else {
      // f is taken directly, or derived as 1 - sqrt(1 - es) with e² standing in for es. For
      // example, es = 0.19 gives f = 0.1, and e = 0.6 gives e² = 0.36 and f = 0.2.
      const double f = i == 2 ? v : 1.0 - std::sqrt(1.0 - (i == 3 ? v : v * v));
      // f must lie in [0, 1). A negative value, or an es or e giving 1 or more, is refused; when
      // the square root is NaN the comparison also fails.
      if (!(f >= 0.0 && f < 1.0)) {
        *why = "+" + shape[i]->key + " out of range";
        return false;
      }
      // A non-zero f is stored as rf = 1/f, with b cleared so rf defines the shape. f = 0 stores
      // rf 0 and b = a, which is a sphere.
      e->rf = f > 0.0 ? 1.0 / f : 0.0;
      e->b = f > 0.0 ? 0.0 : e->a;
    }
  }
  if (e->a == 0.0) {
    *why = "the projection string gives no ellipsoid (+ellps, +datum, +a, +R)";
    return false;
  }
  return true;
}

// Projection strings write Popular Visualisation Pseudo Mercator as +proj=merc
// on a sphere of WGS 84's semi-major axis (+a=6378137 +b=6378137, or +R)
// with +nadgrids=@null: the spherical Mercator formulas applied to WGS 84
// coordinates as they stand, the null grid shifting nothing.  Such a string
// is rewritten as that method on WGS 84 (+proj=webmerc +datum=WGS84); its
// +lat_ts must be 0 and +k 1.  Other strings are left as they are (and
// +nadgrids refused after).  False with a reason for a string of this form
// with another standard parallel or scale.
bool ReadPseudoMercatorString(std::vector<Token>* tokens, std::string* why) {
  // Stripping +a, +b and +R below is correct only because the sphere was checked to have exactly
  // this radius.
  constexpr double kWgs84SemiMajorMetres = 6378137.0;
  const Token* proj = FindToken(*tokens, "proj");
  const Token* grids = FindToken(*tokens, "nadgrids");
  // Only +proj=merc with +nadgrids=@null is considered. Every other string passes through
  // unchanged, so a real +nadgrids is still refused later.
  if (proj == nullptr || proj->value != "merc" || grids == nullptr || grids->value != "@null")
    return true;
  // Any datum or flattening key means the sphere is not the bare sphere this rewrite assumes. The
  // string is then left untouched, and its @null grid is refused later.
  if (FindToken(*tokens, "datum") != nullptr || FindToken(*tokens, "ellps") != nullptr ||
      FindToken(*tokens, "towgs84") != nullptr || FindToken(*tokens, "rf") != nullptr ||
      FindToken(*tokens, "f") != nullptr) {
    return true;
  }
  // True only when the key is present and its value equals the wanted one exactly. A missing key
  // therefore never counts as matching.
  auto is = [&](const char* key, double wanted, bool angle) {
    const Token* t = FindToken(*tokens, key);
    double v;
    return t != nullptr && TokenNumber(*t, angle, &v) && v == wanted;
  };
  // The sphere can be +R alone, or +a and +b both equal to the WGS 84 semi-major axis. A +R
  // alongside +a or +b does not count.
  const bool sphere = FindToken(*tokens, "R") != nullptr
                          ? is("R", kWgs84SemiMajorMetres, false) &&
                                FindToken(*tokens, "a") == nullptr &&
                                FindToken(*tokens, "b") == nullptr
                          : is("a", kWgs84SemiMajorMetres, false) &&
                                is("b", kWgs84SemiMajorMetres, false);
  if (!sphere) return true;
  for (const auto& [key, neutral] : {std::pair<const char*, double>{"lat_ts", 0.0}, {"lat_0", 0.0},
                                     {"k", 1.0}, {"k_0", 1.0}}) {
    // Each of these keys may appear only with its neutral value. key[0] == 'l' reads lat_ts and
    // lat_0 as angles, so "+lat_ts=0d" also counts as 0.
    if (FindToken(*tokens, key) != nullptr && !is(key, neutral, key[0] == 'l')) {
      *why = std::string("+proj=merc with +nadgrids=@null (Popular Visualisation Pseudo Mercator) "
                         "with +") +
             key + " other than " + (neutral == 0.0 ? "0" : "1") + " is not converted";
      return false;
    }
  }
  // Drops the null grid, the sphere, and the neutral parameters, all of which the webmerc method
  // makes redundant. All other tokens are kept in their order.
  std::vector<Token> kept;
  for (Token& t : *tokens) {
    if (t.key == "nadgrids" || t.key == "a" || t.key == "b" || t.key == "R" || t.key == "lat_ts" ||
        t.key == "lat_0" || t.key == "k" || t.key == "k_0") {
      continue;
    }
    if (t.key == "proj") t.value = "webmerc";
    kept.push_back(std::move(t));
  }
  // Safe to add because the check above ensured there was no +datum. The rewritten string then
  // takes WGS 84 from the datum table.
  kept.push_back(Token{"datum", "WGS84", true});
  *tokens = std::move(kept);
  return true;
}

// Splits the text into tokens at blanks and refuses repeats and unsupported keys. It then reads
// datum, ellipsoid, prime meridian, axes and unit, and finally matches the remaining parameters to
// an EPSG method that it writes into *out.
bool ParseProjString(std::string_view text, CrsDefinition* out, std::string* why) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (i == start) break;
    std::string_view word = text.substr(start, i - start);
    // A single leading '+' is optional on every word, so "proj=utm zone=33" is read the same as
    // "+proj=utm +zone=33".
    if (word.front() == '+') word.remove_prefix(1);
    Token t;
    const size_t eq = word.find('=');
    t.key = std::string(word.substr(0, eq));
    if (eq != std::string_view::npos) {
      t.value = std::string(word.substr(eq + 1));
      t.hasValue = true;
    }
    // Words such as "=5" or "+=5" have no key.
    if (t.key.empty()) {
      *why = std::string("'").append(word).append("' is not a +name=value parameter");
      return false;
    }
    if ((t.key == "proj" && t.value == "pipeline") || t.key == "step") {
      *why = "+proj=pipeline is an operation, not a coordinate system";
      return false;
    }
    // Duplicates are refused at this point, which lets FindToken return the single occurrence
    // everywhere afterwards.
    if (FindToken(tokens, t.key) != nullptr) {
      *why = "+" + t.key + " is given twice";
      return false;
    }
    tokens.push_back(std::move(t));
  }
  // Checked before the refused-key list so that +init gets this fuller message.
  if (FindToken(tokens, "init") != nullptr) {
    *why =
        "+init= names a definition in a file, which is not read: write the system out in full "
        "(+proj=... or EPSG:code)";
    return false;
  }
  if (FindToken(tokens, "vunits") != nullptr || FindToken(tokens, "geoidgrids") != nullptr) {
    *why = "a vertical unit or geoid (+vunits, +geoidgrids): heights are not converted yet (3D)";
    return false;
  }
  // This must run before the refused-key check, because it removes +nadgrids=@null from a Pseudo
  // Mercator string that would otherwise be refused.
  if (!ReadPseudoMercatorString(&tokens, why)) return false;
  // A key refused in general that a method's template of this +proj takes
  // as a flag (+R_A of the spherical Lambert azimuthal) is that method's.
  const Token* projToken = FindToken(tokens, "proj");
  // True when some method template of this +proj has " +KEY" followed by a blank or the end. Such
  // a key is that method's flag and is not refused.
  auto templateFlag = [&](std::string_view key) {
    if (projToken == nullptr) return false;
    const std::string flag = " +" + std::string(key);
    for (const crsdef::EpsgMethod* m : crsdef::EpsgMethodsOfProj(projToken->value)) {
      const std::string_view t = m->definitionTemplate;
      const size_t at = t.find(flag);
      if (at != std::string_view::npos &&
          (at + flag.size() == t.size() || t[at + flag.size()] == ' ')) {
        return true;
      }
    }
    return false;
  };
  // Each refused key is turned down unless it is a template flag of this +proj.
  for (std::string_view key : kRefusedKeys) {
    if (FindToken(tokens, key) != nullptr && !templateFlag(key)) {
      *why = std::string("+").append(key).append(" is not supported in a projection string");
      return false;
    }
  }
  const Token* proj = FindToken(tokens, "proj");
  if (proj == nullptr || proj->value.empty()) {
    *why = "the projection string has no +proj=";
    return false;
  }
  // A +type other than crs, such as an operation type, is not a system. Leaving +type out is
  // allowed.
  if (const Token* t = FindToken(tokens, "type"); t != nullptr && t->value != "crs") {
    *why = "+type=" + t->value + " is not a coordinate system";
    return false;
  }
  const std::string& method = proj->value;
  if (method == "geocent" || method == "cart") {
    *why = "a geocentric system (+proj=" + method + ") is not converted";
    return false;
  }
  if (method == "pipeline") {
    *why = "+proj=pipeline is an operation, not a coordinate system";
    return false;
  }

  // Datum, ellipsoid, prime meridian.
  const ProjDatum* datum = nullptr;
  // Only names in kProjDatums are accepted, matched exactly with case. The datum supplies the
  // default ellipsoid and the EPSG datum code.
  if (const Token* t = FindToken(tokens, "datum")) {
    for (const ProjDatum& d : kProjDatums) {
      if (t->value == d.name) datum = &d;
    }
    if (datum == nullptr) {
      *why = "unknown datum +datum=" + t->value;
      return false;
    }
    out->datumName = datum->name;
    out->datumEpsg = datum->epsg;
  }
  EllipsoidValues e;
  if (!ReadProjEllipsoid(tokens, datum, &e, &out->ellipsoidName, why)) return false;
  // The ellipsoid values are checked and stored before any projection parameters are read.
  if (!crsdef::SetEllipsoid(e, out, why)) return false;
  if (const Token* t = FindToken(tokens, "towgs84")) {
    std::vector<double> v;
    // Exactly 3 or 7 values are accepted. The copy fills the first v.size() entries of
    // out->towgs84.
    if (!ParseNumbers(t->value, &v) || (v.size() != 3 && v.size() != 7)) {
      *why = "+towgs84 takes 3 or 7 numbers";
      return false;
    }
    out->hasTowgs84 = true;
    std::copy(v.begin(), v.end(), out->towgs84);
  }
  // A datum named by +datum is EPSG's datum of that code, transformed by
  // the registry's operations: its own Helmert parameters to WGS 84 are
  // not a bound transformation of the system (only +towgs84 is one).
  if (const Token* t = FindToken(tokens, "pm")) {
    // A name in the prime-meridian table takes its longitude from there. Anything else must be an
    // angle within ±180 degrees.
    const ProjPrimeMeridian* named = nullptr;
    for (const ProjPrimeMeridian& p : kProjPrimeMeridians) {
      if (t->value == p.name) named = &p;
    }
    if (named != nullptr) {
      out->primeMeridianName = named->name;
      out->primeMeridianDeg = named->degrees;
    } else if (!TokenNumber(*t, true, &out->primeMeridianDeg) ||
               std::fabs(out->primeMeridianDeg) > 180.0) {
      *why = "+pm=" + t->value + " is neither a prime meridian's name nor a longitude";
      return false;
    }
    // A numeric +pm, which matches no table name, keeps its own text as the meridian's name.
    if (out->primeMeridianName.empty()) out->primeMeridianName = t->value;
  }

  // Axes.
  std::string axis = "enu";
  if (const Token* t = FindToken(tokens, "axis")) {
    axis = t->value;
    // Two horizontal letters that ValidAxisPair accepts, optionally followed by 'u' for up. For
    // example, "ne" and "wsu" pass, while "neu2" and "nes" fail.
    if ((axis.size() != 3 && axis.size() != 2) || !crsdef::ValidAxisPair(axis.substr(0, 2)) ||
        (axis.size() == 3 && axis[2] != 'u')) {
      *why = "+axis=" + t->value + " is not an order of two horizontal axes (en, ne, wsu ...)";
      return false;
    }
  }

  // The four longlat spellings all denote a geographic system, which has no projection parameters.
  const bool geographic =
      method == "longlat" || method == "latlong" || method == "lonlat" || method == "latlon";
  auto isGeneral = [](std::string_view key) {
    return std::find(std::begin(kGeneralKeys), std::end(kGeneralKeys), key) !=
           std::end(kGeneralKeys);
  };
  if (geographic) {
    for (const Token& t : tokens) {
      // Only the general keys are allowed here. zone, south, units and to_meter are refused
      // because they have no meaning for a longitude-latitude system.
      if (!isGeneral(t.key) || t.key == "zone" || t.key == "south" || t.key == "units" ||
          t.key == "to_meter") {
        *why = "+" + t.key + " is not a parameter of a geographic system (+proj=" + method + ")";
        return false;
      }
    }
    // Geographic axes follow +axis, with "en" as the default meaning longitude first.
    out->geographicAxes = axis.substr(0, 2);
    crsdef::WriteGeographic(e, out);
    return true;
  }

  // Projection strings give longitude before latitude.
  out->geographicAxes = "en";
  // The grid unit.
  out->metresPerUnit = 1.0;
  out->unitName = "m";
  // +to_meter takes precedence. Its text becomes the unit name, and when both keys are given
  // +units is not read.
  if (const Token* t = FindToken(tokens, "to_meter")) {
    if (!ParseToMeter(t->value, &out->metresPerUnit) || !(out->metresPerUnit > 0.0) ||
        !std::isfinite(out->metresPerUnit)) {
      *why = "+to_meter=" + t->value + " is not a positive number";
      return false;
    }
    out->metresPerUnit = crsdef::SnapMetresPerUnit(out->metresPerUnit);
    out->unitName = t->value;
  } else if (const Token* u = FindToken(tokens, "units")) {
    // +units is looked up in kProjUnits by exact name, and an unknown name is refused.
    const ProjUnit* found = nullptr;
    for (const ProjUnit& p : kProjUnits) {
      if (u->value == p.name) found = &p;
    }
    if (found == nullptr) {
      *why = "unknown unit +units=" + u->value;
      return false;
    }
    out->metresPerUnit = found->metres;
    out->unitName = u->value;
  }
  // The projected axes drop the optional third letter.
  out->axes = axis.substr(0, 2);

  // The projection's own parameters (+k is +k_0).
  std::vector<Token> own;
  // Collects the projection's own parameters by dropping general keys and renaming +k to +k_0.
  // Matching against method templates then compares only these.
  for (const Token& t : tokens) {
    if (isGeneral(t.key)) continue;
    Token o = t;
    if (o.key == "k") o.key = "k_0";
    // The only duplicate that can arise here is +k alongside +k_0, because repeated keys were
    // refused earlier.
    if (FindToken(own, o.key) != nullptr) {
      *why = "+k and +k_0 are both given";
      return false;
    }
    own.push_back(std::move(o));
  }
  // +axis turns the whole coordinate, false origin included: on a westing
  // axis the string's +x_0 is the negated false easting of EPSG's westing
  // (W = FE - x), on a southing axis +y_0 the negated false northing.
  const bool westing = out->axes.find('w') != std::string::npos;
  // In a system like "+axis=wsu +x_0=500000", x_0 is stored as -500000, and the same negation
  // applies to y_0 on a southing axis.
  const bool southing = out->axes.find('s') != std::string::npos;
  for (Token& t : own) {
    double v;
    // A zero or unreadable value is left as it is. An unreadable one is reported later by the
    // method matcher.
    if (((t.key == "x_0" && westing) || (t.key == "y_0" && southing)) &&
        TokenNumber(t, false, &v) && v != 0.0) {
      t.value = crsdef::FormatNumber(-v);
    }
  }
  const Token* zone = FindToken(tokens, "zone");
  const Token* south = FindToken(tokens, "south");
  // UTM takes no parameters of its own. Everything comes from +zone and +south, and any other
  // parameter is refused.
  if (method == "utm") {
    if (!own.empty()) {
      *why = "+" + own.front().key + " is not a parameter of +proj=utm";
      return false;
    }
    double z;
    // The zone must be a whole number from 1 to 60. Values like 33.5, 0 or 61 are refused.
    if (zone == nullptr || !TokenNumber(*zone, false, &z) || z != std::floor(z) || z < 1 ||
        z > 60) {
      *why = "+proj=utm needs +zone=1 to 60";
      return false;
    }
    constexpr double kUtmScale = 0.9996, kUtmFalseEasting = 500000.0,
                     kUtmFalseNorthingSouth = 10000000.0;
    // The second parameter is the zone's central meridian at 6z - 183 degrees, so zone 33 gives
    // 15. The false northing is 10000000 only with +south, and it and the false easting are
    // negated on southing or westing axes.
    const crsdef::Parameters p = {{8801, 0.0},
                                  {8802, 6.0 * z - 183.0},
                                  {8805, kUtmScale},
                                  {8806, westing ? -kUtmFalseEasting : kUtmFalseEasting},
                                  {8807, south == nullptr ? 0.0
                                         : southing       ? -kUtmFalseNorthingSouth
                                                          : kUtmFalseNorthingSouth}};
    return crsdef::WriteProjected(9807, "", p, e, out, why);
  }
  // +proj=ups accepts only +south and the general keys.
  if (method == "ups") {
    // Universal Polar Stereographic: variant A about the north pole (the
    // south pole with +south), origin longitude 0, scale 0.994, false
    // easting and northing 2000000 m.
    if (!own.empty() || zone != nullptr) {
      *why = "+" + (own.empty() ? std::string("zone") : own.front().key) +
             " is not a parameter of +proj=ups";
      return false;
    }
    constexpr double kUpsScale = 0.994, kUpsFalseOrigin = 2000000.0, kPoleDeg = 90.0;
    // The first parameter is the pole, -90 with +south and 90 without. Both false-origin
    // parameters are negated on a westing or southing axis.
    const crsdef::Parameters p = {{8801, south != nullptr ? -kPoleDeg : kPoleDeg},
                                  {8802, 0.0},
                                  {8805, kUpsScale},
                                  {8806, westing ? -kUpsFalseOrigin : kUpsFalseOrigin},
                                  {8807, southing ? -kUpsFalseOrigin : kUpsFalseOrigin}};
    return crsdef::WriteProjected(9810, "", p, e, out, why);
  }
  // +proj=somerc accepts only the five keys listed below. Anything else is refused rather than
  // ignored.
  if (method == "somerc") {
    // The oblique Mercator whose initial line runs east (azimuth and
    // rectified grid angle 90 degrees), variant B.
    crsdef::Parameters p = {{8811, 0.0}, {8812, 0.0}, {8813, 90.0}, {8814, 90.0},
                            {8815, 1.0}, {8816, 0.0}, {8817, 0.0}};
    // Maps each accepted key to the index in p whose value it overwrites. Parameters that are not
    // given keep the defaults above.
    const std::pair<const char*, int> keys[] = {
        {"lat_0", 0}, {"lon_0", 1}, {"k_0", 4}, {"x_0", 5}, {"y_0", 6}};
    for (const Token& t : own) {
      const auto* k = std::find_if(std::begin(keys), std::end(keys),
                                   [&](const auto& k) { return t.key == k.first; });
      if (k == std::end(keys)) {
        *why = "+" + t.key + " is not a parameter of +proj=somerc";
        return false;
      }
      // A value is written straight into its parameter slot, and angles are read as angles.
      if (!TokenNumber(t, IsAngleKey(t.key), &p[k->second].second)) {
        *why = "+" + t.key + "=" + t.value + " is not a number";
        return false;
      }
    }
    return crsdef::WriteProjected(9815, "", p, e, out, why);
  }
  // UTM and UPS have already returned, so +zone or +south on any other method is a mistake.
  if (zone != nullptr || south != nullptr) {
    *why = "+zone and +south belong to +proj=utm";
    return false;
  }

  // The method of the list whose template takes these parameters: every
  // parameter given must be one of the template's, its flags (+no_uoff)
  // given, its axes those of the string; of several, the one that leaves
  // fewest parameters to their defaults.
  const std::vector<const crsdef::EpsgMethod*> candidates = crsdef::EpsgMethodsOfProj(method);
  // When no EPSG method is listed for this +proj, the string cannot be converted.
  if (candidates.empty()) {
    *why = "+proj=" + method + " is not a method zonvert converts yet";
    return false;
  }
  // PROJ's Mercator has no latitude of origin: it reads +lat_0 as nothing
  // (the equator), and so does this reader.  Mercator (variant C), whose
  // false origin lies off the equator, has no projection-string form.
  if (method == "merc") {
    // +lat_0 on merc is discarded here instead of being matched, which agrees with the comment
    // above: a merc string never selects a method with a latitude of origin.
    own.erase(std::remove_if(own.begin(), own.end(),
                             [](const Token& t) { return t.key == "lat_0"; }),
              own.end());
  }
  // +proj=stere is polar only with +lat_0=90 or -90; without +lat_0 it is
  // the stereographic about a point of the equator, which is no method of
  // EPSG's polar stereographic.
  if (method == "stere" && FindToken(own, "lat_0") == nullptr) {
    *why =
        "+proj=stere without +lat_0 is the stereographic about a point of the equator; the "
        "polar aspect needs +lat_0=90 or -90";
    return false;
  }
  // Polar stereographic variant B is written with the pole as +lat_0=+-90
  // beside its standard parallel +lat_ts; the pole is the one on
  // +lat_ts's side of the equator, which the method's template takes from
  // +lat_ts's sign, so +lat_0 says nothing more.
  if (method == "stere") {
    // This runs only when both keys are present, both are angles, and +lat_0 is exactly ±90.
    // Otherwise +lat_0 stays and must fit a template like any other parameter.
    const Token* ts = FindToken(own, "lat_ts");
    const Token* lat0 = FindToken(own, "lat_0");
    double pole, parallel;
    if (ts != nullptr && lat0 != nullptr && TokenNumber(*lat0, true, &pole) &&
        TokenNumber(*ts, true, &parallel) && std::fabs(pole) == 90.0) {
      // The pole and the standard parallel must share a sign. For example, +lat_0=-90 with
      // +lat_ts=71 is refused, and so is +lat_ts=0.
      if (!(parallel * pole > 0.0)) {
        *why = "+lat_ts=" + ts->value + " does not lie on the side of the pole +lat_0=" +
               lat0->value;
        return false;
      }
      // lat0 points into own, which has not changed since FindToken, so its index in own equals
      // lat0 minus own.data().
      own.erase(own.begin() + (lat0 - own.data()));
    }
  }
  // A parameter at its default (+lat_0, +x_0, +y_0 0; +k_0 1) that no
  // method of this +proj names says nothing (+proj=eqc +lat_0=0).
  own.erase(std::remove_if(own.begin(), own.end(),
                           [&](const Token& t) {
                             // A neutral value is dropped only when no candidate template names
                             // the key. A template that does name it still receives the value as a
                             // parameter.
                             double v;
                             const bool neutral =
                                 ((t.key == "lat_0" || t.key == "x_0" || t.key == "y_0") &&
                                  TokenNumber(t, t.key == "lat_0", &v) && v == 0.0) ||
                                 (t.key == "k_0" && TokenNumber(t, false, &v) && v == 1.0);
                             return neutral && std::none_of(candidates.begin(), candidates.end(),
                                                            [&](const crsdef::EpsgMethod* m) {
                                                              return std::string_view(
                                                                         m->definitionTemplate)
                                                                         .find(" " + t.key + "=") !=
                                                                     std::string_view::npos;
                                                            });
                           }),
            own.end());
  // Picks, among the candidates, the one with the highest score. Each template "axes=" word adds
  // 1000 and each parameter left at its default subtracts 1, and the first candidate wins a tie.
  const crsdef::EpsgMethod* best = nullptr;
  crsdef::Parameters bestParameters;
  int bestScore = 0;
  std::string reason;
  for (const crsdef::EpsgMethod* m : candidates) {
    std::vector<std::string_view> words;
    std::string_view tmpl = m->definitionTemplate;
    // Splits the template into blank-separated words. The loop below starts at word 1, so the
    // first word is never read as a parameter.
    for (size_t w = 0; w < tmpl.size();) {
      while (w < tmpl.size() && tmpl[w] == ' ') ++w;
      const size_t st = w;
      while (w < tmpl.size() && tmpl[w] != ' ') ++w;
      if (w > st) words.push_back(tmpl.substr(st, w - st));
    }
    std::vector<std::pair<std::string_view, int>> names;  // NAME=CODE
    std::vector<std::string_view> flags;
    bool fits = true;
    int score = 0;
    for (size_t w = 1; w < words.size() && fits; ++w) {
      const std::string_view word = words[w];
      const size_t eq = word.find('=');
      // A "+flag" word is a flag that must be present in the string. When the string lacks it,
      // this template does not fit.
      if (word.front() == '+') {
        flags.push_back(word.substr(1));
        if (FindToken(own, word.substr(1)) == nullptr) fits = false;
      } else if (word.substr(0, eq) == "axes") {
        // The letters are sorted before comparing, so "axes=ne" matches both "ne" and "en". Only
        // the set of letters is checked here.
        std::string have = out->axes, want(word.substr(eq + 1));
        std::sort(have.begin(), have.end());
        std::sort(want.begin(), want.end());
        if (have != want) fits = false;
        score += 1000;
      } else if (eq != std::string_view::npos && !(word[0] >= '0' && word[0] <= '9')) {
        // NAME=CODE words give the parameter's key and its numeric code. Words whose first
        // character is a digit are skipped.
        names.emplace_back(word.substr(0, eq), std::atoi(std::string(word.substr(eq + 1)).c_str()));
      }
    }
    // Every parameter the string gives must be one of this template's names or flags. The first
    // parameter that is not becomes the reason used if no method fits.
    for (const Token& t : own) {
      const bool known = std::any_of(names.begin(), names.end(),
                                     [&](const auto& n) { return n.first == t.key; }) ||
                         std::find(flags.begin(), flags.end(), t.key) != flags.end();
      if (!known) {
        fits = false;
        if (reason.empty())
          reason =
              "+" + t.key + " is not a parameter of +proj=" + method + " as zonvert converts it";
      }
    }
    if (!fits) continue;
    crsdef::Parameters p;
    // Builds the (code, value) list in template order. A name missing from the string takes the
    // default, 1 for k_0 and 0 otherwise, and lowers the score.
    for (const auto& [name, code] : names) {
      const Token* t = FindToken(own, name);
      // When lat_2 is absent it reuses lat_1, so a tangent cone given only by +lat_1 still fits a
      // two-parallel template.
      if (t == nullptr && name == "lat_2") t = FindToken(own, "lat_1");  // a tangent cone
      if (t == nullptr && name == "gamma")
        t = FindToken(own, "alpha");  // grid along the initial line
      double value = name == "k_0" ? 1.0 : 0.0;
      // +alpha has no default: a template naming alpha fits only when the string gives it.
      if (t == nullptr) {
        if (name == "alpha") {
          fits = false;
          if (reason.empty()) reason = "+proj=" + method + " needs +alpha";
          break;
        }
        score -= 1;
      } else if (!TokenNumber(*t, IsAngleKey(name), &value)) {
        *why = "+" + t->key + "=" + t->value + " is not " +
               (IsAngleKey(name) ? "an angle" : "a number");
        return false;
      }
      bool clash = false;
      // Two names mapping to one code must agree in value. For example, lat_0=40 with lat_1=41
      // where both share a code does not fit this template.
      for (const auto& [c, v] : p) clash = clash || (c == code && v != value);
      if (clash) {
        fits = false;
        if (reason.empty())
          reason = "+proj=" + method + " with these parameters matches no method zonvert converts";
        break;
      }
      p.emplace_back(code, value);
    }
    if (!fits) continue;
    // A strictly greater score is required to replace the current best, so among equal scores the
    // earliest candidate is kept.
    if (best == nullptr || score > bestScore) {
      best = m;
      bestParameters = std::move(p);
      bestScore = score;
    }
  }
  if (best == nullptr) {
    // A parameter no method of this +proj takes is the reason first.
    for (const Token& t : own) {
      // A key no candidate template mentions, as " key=" or " +key", is reported first because it
      // is the clearest cause.
      const std::string word = t.key + "=", flag = "+" + t.key;
      const bool taken =
          std::any_of(candidates.begin(), candidates.end(), [&](const crsdef::EpsgMethod* m) {
            const std::string_view tmpl = m->definitionTemplate;
            return tmpl.find(" " + word) != std::string_view::npos ||
                   tmpl.find(" " + flag) != std::string_view::npos;
          });
      if (!taken) {
        *why = "+" + t.key + " is not a parameter of +proj=" + method + " as zonvert converts it";
        return false;
      }
    }
    *why = reason.empty()
               ? "+proj=" + method + " with these parameters matches no method zonvert converts"
               : reason;
    return false;
  }
  // A code given twice (lat_0 and lat_1 of the 1SP) appears once.
  crsdef::Parameters unique;
  // Keeps the first occurrence of each code. The clash check already guaranteed that any later
  // duplicates carried the same value.
  for (const auto& parameter : bestParameters) {
    if (std::none_of(unique.begin(), unique.end(),
                     [&](const auto& u) { return u.first == parameter.first; })) {
      unique.push_back(parameter);
    }
  }
  return crsdef::WriteProjected(best->code, "", unique, e, out, why);
}

}  // namespace

// Recognises the three forms without parsing them: PROJJSON opening with '{', WKT, or a projection
// string.
bool IsCrsDefinitionText(std::string_view text) {
  const std::string_view s = Trim(text);
  if (s.empty()) return false;
  if (s.front() == '{') return true;
  return StartsWithWktKeyword(s) || IsProjectionString(s);
}

// Resets *out and *why, refuses overlong text before trimming, and hands the trimmed text to the
// JSON, projection-string or WKT reader in that order of checks.
bool ParseCrsDefinition(std::string_view text, CrsDefinition* out, std::string* why) {
  *out = CrsDefinition{};
  why->clear();
  if (text.size() > crsdef::kMaxDefinitionBytes) {
    *why = "the definition is longer than 1 MB";
    return false;
  }
  const std::string_view s = Trim(text);
  if (s.empty()) {
    *why = "the definition is empty";
    return false;
  }
  bool ok;
  // Anything that is neither JSON nor a projection string goes to the WKT reader, which reports
  // its own reason when the text is not WKT either.
  if (s.front() == '{') {
    ok = crsdef::ParseProjJson(s, out, why);
  } else if (IsProjectionString(s)) {
    ok = ParseProjString(s, out, why);
  } else {
    ok = crsdef::ParseWkt(s, out, why);
  }
  // On failure *out is reset so that no partly filled fields escape, and *why always ends up
  // holding a non-empty reason.
  if (!ok) {
    const std::string reason = *why;
    *out = CrsDefinition{};
    *why = reason.empty() ? "the definition was not understood" : reason;
  }
  return ok;
}

}  // namespace zonvert
