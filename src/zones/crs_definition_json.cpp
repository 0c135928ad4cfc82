// PROJJSON: a CRS as JSON text ("type": "ProjectedCRS", "base_crs",
// "conversion", "coordinate_system" ...), read into a tree of values
// first, then into a CrsDefinition with the same rules as WKT 2.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "zones/crs_definition_common.h"

namespace zonvert::crsdef {
namespace {

// A JSON value as a tagged record: only the fields that match `kind` carry meaning, and an object
// keeps its member names and values in two parallel vectors, so keys[i] names items[i] and the
// members stay in the order they were written.
struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  double number = 0.0;
  bool boolean = false;
  std::string text;
  std::vector<JsonValue> items;   // kArray: the items; kObject: the members' values
  std::vector<std::string> keys;  // kObject: the members' names

  // A linear search over the member names that returns the first match, so a key written twice
  // gives its first value; any non-object yields nullptr, which lets callers chain lookups such as
  // v.Get("a")->Get("b") without checking kinds.
  const JsonValue* Get(std::string_view key) const {
    if (kind != kObject) return nullptr;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return &items[i];
    }
    return nullptr;
  }
  // Gives "" both when the member is absent and when it is not a string, so callers compare names
  // without null checks; {"type": 5} gives "" for "type".
  std::string String(std::string_view key) const {
    const JsonValue* v = Get(key);
    return v != nullptr && v->kind == kString ? v->text : "";
  }
};

// A recursive-descent reader over one string_view with a single cursor p_. Each method advances p_
// past what it consumed. On an error it writes a message with a 1-based position to *why_ and
// returns false, and every caller passes that false straight up.
class JsonParser {
 public:
  explicit JsonParser(std::string_view text) : s_(text) {}

  // why_ is set before anything can Fail. After the root value only whitespace may follow: "{} x"
  // fails at character 4.
  bool Parse(JsonValue* root, std::string* why) {
    why_ = why;
    Skip();
    if (!Value(root, 0)) return false;
    Skip();
    if (p_ != s_.size()) return Fail("text after the end of the definition");
    return true;
  }

 private:
  // p_ + 1 turns the 0-based cursor into the character position a user counts; the cursor is
  // wherever the failing check left it.
  bool Fail(const std::string& what) {
    *why_ = "PROJJSON: " + what + " at character " + std::to_string(p_ + 1);
    return false;
  }
  // Only the four JSON whitespace characters are skipped; any other byte stops the loop and is
  // judged by the next check.
  void Skip() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n' || s_[p_] == '\r'))
      ++p_;
  }
  // substr clamps at the end of the text, so a truncated "tru" is a mismatch rather than a read
  // past the end.
  bool Literal(std::string_view word) {
    if (s_.substr(p_, word.size()) != word) return Fail("unexpected text");
    p_ += word.size();
    return true;
  }

  // depth counts the enclosing containers (root 0, +1 for each member or item), so recursion stops
  // at kMaxNesting levels however deeply the input nests. The first character alone picks the kind
  // of value.
  bool Value(JsonValue* v, int depth) {
    if (depth >= kMaxNesting) return Fail("nesting deeper than " + std::to_string(kMaxNesting));
    if (p_ >= s_.size()) return Fail("a value expected");
    const char c = s_[p_];
    if (c == '{') {
      v->kind = JsonValue::kObject;
      ++p_;
      Skip();
      // An empty object is accepted only directly after '{'; a '}' that follows a ',' fails as a
      // missing member name, so trailing commas are refused.
      if (p_ < s_.size() && s_[p_] == '}') {
        ++p_;
        return true;
      }
      while (true) {
        Skip();
        std::string key;
        if (p_ >= s_.size() || s_[p_] != '"') return Fail("a member name expected");
        if (!String(&key)) return false;
        Skip();
        if (p_ >= s_.size() || s_[p_] != ':') return Fail("':' expected");
        ++p_;
        Skip();
        JsonValue member;
        // The member is parsed into a local and pushed only on success, so keys and items always
        // keep the same length.
        if (!Value(&member, depth + 1)) return false;
        v->keys.push_back(std::move(key));
        v->items.push_back(std::move(member));
        Skip();
        if (p_ < s_.size() && s_[p_] == ',') {
          ++p_;
          continue;
        }
        if (p_ < s_.size() && s_[p_] == '}') {
          ++p_;
          return true;
        }
        return Fail("',' or '}' expected");
      }
    }
    if (c == '[') {
      v->kind = JsonValue::kArray;
      ++p_;
      Skip();
      // As with objects, ']' is accepted at once only for an empty array; "[1,]" fails when Value
      // meets ']'.
      if (p_ < s_.size() && s_[p_] == ']') {
        ++p_;
        return true;
      }
      while (true) {
        Skip();
        JsonValue item;
        if (!Value(&item, depth + 1)) return false;
        v->items.push_back(std::move(item));
        Skip();
        if (p_ < s_.size() && s_[p_] == ',') {
          ++p_;
          continue;
        }
        if (p_ < s_.size() && s_[p_] == ']') {
          ++p_;
          return true;
        }
        return Fail("',' or ']' expected");
      }
    }
    if (c == '"') {
      v->kind = JsonValue::kString;
      return String(&v->text);
    }
    if (c == 't') {
      // The kind is set before the literal is checked; if the word does not match, the whole parse
      // fails and the value is discarded.
      v->kind = JsonValue::kBool;
      v->boolean = true;
      return Literal("true");
    }
    if (c == 'f') {
      v->kind = JsonValue::kBool;
      return Literal("false");
    }
    // null leaves v at its default kind, kNull.
    if (c == 'n') return Literal("null");
    // The scan gathers any run of digits, points, signs and exponent letters and leaves the
    // grammar to ParseNumber, so "1-2" is taken whole and then refused. On refusal the cursor goes
    // back to the number's start, and the message points there.
    if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t start = p_;
      while (p_ < s_.size() && ((s_[p_] >= '0' && s_[p_] <= '9') || s_[p_] == '.' ||
                                s_[p_] == '-' || s_[p_] == '+' || s_[p_] == 'e' || s_[p_] == 'E')) {
        ++p_;
      }
      v->kind = JsonValue::kNumber;
      if (!ParseNumber(s_.substr(start, p_ - start), &v->number)) {
        p_ = start;
        return Fail("not a number");
      }
      return true;
    }
    return Fail(std::string("unexpected '") + c + "'");
  }

  // Encodes one code point as 1 to 4 UTF-8 bytes chosen by its range: U+00E9 is below 0x800,
  // giving 0xC0|3 = 0xC3 and 0x80|0x29 = 0xA9. String passes at most 0x10FFFF, the largest value a
  // surrogate pair can form.
  static void Utf8(uint32_t cp, std::string* out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (cp >> 18));
      *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Reads exactly four hex digits of either case into *cp ("00e9" gives 0xE9). The length is
  // checked first, so the loop never indexes past the text.
  bool Hex4(uint32_t* cp) {
    if (p_ + 4 > s_.size()) return Fail("a short \\u escape");
    *cp = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = s_[p_++];
      *cp <<= 4;
      if (h >= '0' && h <= '9')
        *cp |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        *cp |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        *cp |= static_cast<uint32_t>(h - 'A' + 10);
      else
        return Fail("a bad \\u escape");
    }
    return true;
  }

  // Called with the cursor on the opening quote. Appends to *out without clearing it and leaves
  // the cursor after the closing quote. Unescaped bytes of 0x20 and above are copied unchanged, so
  // UTF-8 text passes through as it is.
  bool String(std::string* out) {
    ++p_;  // the opening quote
    while (true) {
      if (p_ >= s_.size()) return Fail("unterminated string");
      const char c = s_[p_++];
      if (c == '"') return true;
      // JSON forbids unescaped characters below 0x20 inside strings, raw newlines and tabs among
      // them.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character in a string");
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (p_ >= s_.size()) return Fail("unterminated string");
      const char e = s_[p_++];
      switch (e) {
        case '"':
          *out += '"';
          break;
        case '\\':
          *out += '\\';
          break;
        case '/':
          *out += '/';
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          uint32_t cp = 0;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00) {
            uint32_t low = 0;
            if (s_.substr(p_, 2) != "\\u") return Fail("a lone surrogate");
            p_ += 2;
            if (!Hex4(&low)) return false;
            if (low < 0xDC00 || low >= 0xE000) return Fail("a lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            return Fail("a lone surrogate");
          }
          Utf8(cp, out);
          break;
        }
        default:
          return Fail("a bad escape");
      }
    }
  }

  // The parser does not own the text: the caller's buffer must outlive it. p_ is the cursor, and
  // why_ points to the caller's message string.
  std::string_view s_;
  size_t p_ = 0;
  std::string* why_ = nullptr;
};

// The EPSG code of "id" (or the first EPSG one of "ids"), 0 when none.
int EpsgId(const JsonValue& v) {
  // Reads one identifier object. The authority is compared after Squeeze, so "EPSG" and "epsg"
  // both match, and the code may be written as a number or as a numeric string such as "4326".
  auto one = [](const JsonValue* id) {
    if (id == nullptr || id->kind != JsonValue::kObject ||
        Squeeze(id->String("authority")) != "epsg")
      return 0;
    const JsonValue* code = id->Get("code");
    double n = 0.0;
    if (code == nullptr) return 0;
    if (code->kind == JsonValue::kNumber)
      n = code->number;
    else if (code->kind != JsonValue::kString || !ParseNumber(code->text, &n))
      return 0;
    // Only whole numbers from 1 to INT_MAX become codes; 0, -5 and 32631.5 give 0, which callers
    // read as no code. The range is checked before the cast, so the cast cannot overflow.
    return n >= 1 && n <= 2147483647.0 && n == std::floor(n) ? static_cast<int>(n) : 0;
  };
  // "id" is tried before "ids", and within "ids" the first entry with an EPSG authority wins.
  if (int code = one(v.Get("id"))) return code;
  if (const JsonValue* ids = v.Get("ids"); ids != nullptr && ids->kind == JsonValue::kArray) {
    for (const JsonValue& id : ids->items) {
      if (int code = one(&id)) return code;
    }
  }
  return 0;
}

// The kinds of ParameterKind plus kUnknown, for a unit whose "type" is missing or not one of the
// three known.
enum class UnitKind { kUnknown, kAngle, kLength, kScale };

// A unit: "degree", "metre", "unity" or {"type": ..., "conversion_factor": F}.
// Factor in radians, metres or unity.
bool Unit(const JsonValue* u, UnitKind* kind, double* factor, std::string* name) {
  *kind = UnitKind::kUnknown;
  if (u == nullptr) return false;
  // A bare string is understood only for the four names handled here; any other name gives false,
  // though *name has already been written.
  if (u->kind == JsonValue::kString) {
    *name = u->text;
    if (u->text == "degree")
      *kind = UnitKind::kAngle, *factor = std::numbers::pi / 180.0;
    else if (u->text == "metre")
      *kind = UnitKind::kLength, *factor = 1.0;
    else if (u->text == "unity")
      *kind = UnitKind::kScale, *factor = 1.0;
    else if (u->text == "radian")
      *kind = UnitKind::kAngle, *factor = 1.0;
    else
      return false;
    return true;
  }
  if (u->kind != JsonValue::kObject) return false;
  *name = u->String("name");
  // For an object the kind comes from "type". An unknown type leaves kUnknown, but the unit is
  // still accepted when its factor is valid, and each caller then decides by the kind.
  const std::string type = u->String("type");
  *kind = type == "AngularUnit"  ? UnitKind::kAngle
          : type == "LinearUnit" ? UnitKind::kLength
          : type == "ScaleUnit"  ? UnitKind::kScale
                                 : UnitKind::kUnknown;
  const JsonValue* f = u->Get("conversion_factor");
  // The factor must be finite and above zero; !(x > 0.0) also turns away NaN.
  if (f == nullptr || f->kind != JsonValue::kNumber || !(f->number > 0.0) ||
      !std::isfinite(f->number))
    return false;
  *factor = f->number;
  return true;
}

// A number, or {"value": V, "unit": U}.
bool Measure(const JsonValue* v, double* value, const JsonValue** unit) {
  *unit = nullptr;
  // A string or array has no "value" member, because Get returns nullptr on a non-object, so such
  // a measure gives false. The unit is returned unread for the caller to interpret.
  if (v == nullptr) return false;
  if (v->kind == JsonValue::kNumber) {
    *value = v->number;
    return true;
  }
  const JsonValue* inner = v->Get("value");
  if (inner == nullptr || inner->kind != JsonValue::kNumber) return false;
  *value = inner->number;
  *unit = v->Get("unit");
  return true;
}

// Reads one definition from the tree into *out_. Crs dispatches on "type", and Bound calls Crs
// again for its source. Geodetic fills ellipsoid_, which Projected later passes to WriteProjected;
// Axes collects meridianAxes_, which ResolveMeridianAxes consumes. meridianAxes_ is never cleared,
// so one reader serves one definition.
class CrsReader {
 public:
  CrsReader(CrsDefinition* out, std::string* why) : out_(out), why_(why) {}

  bool Crs(const JsonValue& v) {
    const std::string type = v.String("type");
    if (type == "ProjectedCRS") return Projected(v);
    // A GeodeticCRS is read like a GeographicCRS; Geodetic then refuses any coordinate system that
    // is not ellipsoidal. self = true writes the geographic definition itself.
    if (type == "GeographicCRS" || type == "GeodeticCRS") return Geodetic(v, true);
    if (type == "BoundCRS") return Bound(v);
    if (type == "CompoundCRS") {
      return Fail(
          "a compound system (horizontal and vertical, CompoundCRS): heights are not converted "
          "yet; give its "
          "horizontal system (3D systems are not converted)");
    }
    if (type == "VerticalCRS")
      return Fail("a vertical system (VerticalCRS): heights are not converted yet");
    if (type == "EngineeringCRS")
      return Fail("an engineering system (EngineeringCRS) is not converted");
    if (type.empty()) return Fail("PROJJSON without \"type\"");
    return Fail("PROJJSON type '" + type + "' is not a geographic 2D or projected system");
  }

 private:
  bool Fail(std::string reason) {
    *why_ = std::move(reason);
    return false;
  }

  // Reads an ellipsoid length given as a bare number in metres or as {value, unit}. Any understood
  // unit that is not an angle multiplies the value: 6378.137 with conversion_factor 1000 gives
  // 6378137.
  bool Length(const JsonValue* v, const char* what, double* metres) {
    const JsonValue* unit;
    if (!Measure(v, metres, &unit))
      return Fail(std::string("the ellipsoid's ") + what + " is missing");
    if (unit != nullptr) {
      UnitKind kind;
      double factor;
      std::string name;
      if (!Unit(unit, &kind, &factor, &name) || kind == UnitKind::kAngle) {
        return Fail(std::string("the unit of the ellipsoid's ") + what);
      }
      *metres *= factor;
    }
    return true;
  }

  // The longitude of an axis's meridian, a number in degrees or a value
  // with an angle unit, kept for ResolveMeridianAxes.
  bool MeridianLongitude(const JsonValue* longitude, size_t index, char direction) {
    double degrees = 0.0;
    // Only an axis running north or south may name a meridian; for any other direction ok starts
    // false and the axis is refused.
    bool ok = longitude != nullptr && (direction == 'n' || direction == 's');
    if (ok && longitude->kind == JsonValue::kNumber) {
      degrees = longitude->number;
    } else if (ok && longitude->kind == JsonValue::kObject) {
      const JsonValue* value = longitude->Get("value");
      const JsonValue* unit = longitude->Get("unit");
      UnitKind kind = UnitKind::kUnknown;
      double factor = 0.0;
      std::string name;
      ok = value != nullptr && value->kind == JsonValue::kNumber;
      if (ok && unit != nullptr) ok = Unit(unit, &kind, &factor, &name) && kind == UnitKind::kAngle;
      // A bare number is in degrees. With a unit, its radians factor becomes degrees per unit: a
      // grad (π/200) gives 0.9, so 100 grads become 90°.
      if (ok) degrees = value->number * (unit != nullptr ? DegreesPerAngleUnit(factor) : 1.0);
    } else {
      ok = false;
    }
    if (!ok || !std::isfinite(degrees))
      return Fail("an axis's meridian takes a longitude of an axis running north or south");
    // index is letters->size() at the time of the call, which is the axis's position, because its
    // letter is appended only after this call.
    meridianAxes_.push_back({index, direction, degrees});
    return true;
  }

  // letters gets one direction letter per axis, in order, and count is the number of axes written.
  // A missing or non-array "axis" succeeds with count 0 and leaves the unit outputs untouched.
  // *unitKind must come in as kUnknown for the first unit to be taken.
  bool Axes(const JsonValue* cs, std::string* letters, size_t* count, double* unitFactor,
            UnitKind* unitKind, std::string* unitName) {
    letters->clear();
    *count = 0;
    const JsonValue* axes = cs != nullptr ? cs->Get("axis") : nullptr;
    if (axes == nullptr || axes->kind != JsonValue::kArray) return true;
    *count = axes->items.size();
    for (const JsonValue& a : axes->items) {
      char c;
      const std::string direction = a.String("direction");
      if (!AxisLetter(direction, &c))
        return Fail("axis direction '" + direction + "' is not converted");
      // A polar grid's axis along a meridian: its grid direction is settled
      // with the origin's longitude (ResolveMeridianAxes).
      if (const JsonValue* m = a.Get("meridian")) {
        if (!MeridianLongitude(m->Get("longitude"), letters->size(), c)) return false;
      }
      *letters += c;
      // Only the first axis that carries a unit sets the unit; the units of later axes are not
      // compared with it.
      if (*unitKind == UnitKind::kUnknown) {
        if (const JsonValue* u = a.Get("unit");
            u != nullptr && !Unit(u, unitKind, unitFactor, unitName)) {
          return Fail("the unit of an axis is not understood");
        }
      }
    }
    return true;
  }

  // With self false, g is the base of a projected system: datum, ellipsoid, prime meridian and
  // geographic axes go into *out_, but no geographic definition is written. The ellipsoid is read
  // before the coordinate system because both branches need ellipsoid_ set.
  bool Geodetic(const JsonValue& g, bool self) {
    out_->geodeticName = g.String("name");
    out_->geodeticEpsg = EpsgId(g);
    const JsonValue* datum = g.Get("datum");
    // A datum ensemble is read in the datum's place, with the same members.
    if (datum == nullptr) datum = g.Get("datum_ensemble");
    if (datum == nullptr || datum->kind != JsonValue::kObject)
      return Fail("the geodetic system has no datum");
    out_->datumName = datum->String("name");
    out_->datumEpsg = EpsgId(*datum);
    const JsonValue* e = datum->Get("ellipsoid");
    if (e == nullptr || e->kind != JsonValue::kObject)
      return Fail("the datum '" + out_->datumName + "' has no ellipsoid");
    out_->ellipsoidName = e->String("name");
    // A sphere: the radius sets a = b and leaves rf at 0.
    if (const JsonValue* r = e->Get("radius")) {
      if (!Length(r, "radius", &ellipsoid_.a)) return false;
      ellipsoid_.b = ellipsoid_.a;
    } else {
      if (!Length(e->Get("semi_major_axis"), "semi-major axis", &ellipsoid_.a)) return false;
      if (const JsonValue* rf = e->Get("inverse_flattening")) {
        if (rf->kind != JsonValue::kNumber) return Fail("the inverse flattening is not a number");
        ellipsoid_.rf = rf->number;
        // An inverse flattening of 0 stands for a sphere, so b = a. For any other rf, b stays 0,
        // and SetEllipsoid works from a and rf.
        if (ellipsoid_.rf == 0.0) ellipsoid_.b = ellipsoid_.a;
      } else if (!Length(e->Get("semi_minor_axis"), "semi-minor axis", &ellipsoid_.b)) {
        return false;
      }
    }
    if (!SetEllipsoid(ellipsoid_, out_, why_)) return false;

    const JsonValue* cs = g.Get("coordinate_system");
    if (cs != nullptr) {
      // Squeeze makes the subtype check case- and punctuation-blind. A coordinate system without a
      // subtype squeezes to "" and is refused as well.
      const std::string subtype = Squeeze(cs->String("subtype"));
      if (subtype != "ellipsoidal")
        return Fail("a geocentric system (" + cs->String("subtype") + ") is not converted");
    }
    std::string letters, unitName;
    size_t count;
    UnitKind unitKind = UnitKind::kUnknown;
    double unitFactor = 0.0;
    if (!Axes(cs, &letters, &count, &unitFactor, &unitKind, &unitName)) return false;
    // This angle unit becomes the default for the projected system's angle parameters that give no
    // unit of their own.
    if (unitKind == UnitKind::kAngle) out_->degreesPerAngleUnit = DegreesPerAngleUnit(unitFactor);
    if (const JsonValue* pm = datum->Get("prime_meridian")) {
      out_->primeMeridianName = pm->String("name");
      double lon;
      const JsonValue* unit;
      if (!Measure(pm->Get("longitude"), &lon, &unit))
        return Fail("the prime meridian has no longitude");
      // Only a length unit, or one Unit cannot read, is refused; a unit of unknown or scale kind
      // with a valid factor is taken as an angle.
      double degrees = 1.0;  // a bare number is in degrees
      if (unit != nullptr) {
        UnitKind kind;
        double factor;
        std::string name;
        if (!Unit(unit, &kind, &factor, &name) || kind == UnitKind::kLength) {
          return Fail("the unit of the prime meridian");
        }
        degrees = DegreesPerAngleUnit(factor);
      }
      out_->primeMeridianDeg = lon * degrees;
      // Written as !(|x| <= 180) so that a NaN longitude fails as well.
      if (!(std::fabs(out_->primeMeridianDeg) <= 180.0))
        return Fail("the prime meridian is out of range");
    }
    // The dimension is checked only after the datum, ellipsoid and prime meridian have already
    // been written to *out_.
    if (count > 2) return Fail("a 3D geographic system (ellipsoidal height) is not converted");
    if (count == 2) {
      if (!ValidAxisPair(letters))
        return Fail("geographic axes '" + letters + "' are not a longitude and a latitude");
      out_->geographicAxes = letters;
    }
    if (self) {
      // A coordinate system is required only when the geographic system is the definition itself;
      // a projected system's base may omit it.
      if (cs == nullptr) return Fail("the geographic system has no coordinate_system");
      out_->name = out_->geodeticName;
      out_->epsg = out_->geodeticEpsg;
      WriteGeographic(ellipsoid_, out_);
    }
    return true;
  }

  // The order of steps carries values forward. The base is read first, so degreesPerAngleUnit is
  // ready for angles without a unit. The method code comes before the parameters, which
  // ParameterCodeByName needs. The grid unit also comes first, for lengths without a unit. Axes
  // are resolved last, once the origin longitude is known.
  bool Projected(const JsonValue& p) {
    out_->name = p.String("name");
    out_->epsg = EpsgId(p);
    const JsonValue* base = p.Get("base_crs");
    if (base == nullptr || base->kind != JsonValue::kObject)
      return Fail("the projected system has no base_crs");
    const std::string baseType = base->String("type");
    // A base with no "type" is read as geodetic.
    if (!baseType.empty() && baseType != "GeographicCRS" && baseType != "GeodeticCRS") {
      return Fail("a projected system on a " + baseType + " is not converted");
    }
    if (!Geodetic(*base, false)) return false;
    const JsonValue* conversion = p.Get("conversion");
    const JsonValue* method = conversion != nullptr ? conversion->Get("method") : nullptr;
    if (method == nullptr) return Fail("the projected system has no conversion method");
    out_->methodName = method->String("name");
    int code = EpsgId(*method);
    if (code == 0) code = MethodCodeByName(out_->methodName);
    // An ESRI Lambert name that could mean more than one method is refused here, just like an
    // unknown name.
    if (code == kEsriLambertConic) code = 0;
    if (code == 0 || FindEpsgMethod(code) == nullptr) {
      return Fail(MethodLabel(code, out_->methodName) + " is not a method zonvert converts yet");
    }

    const JsonValue* cs = p.Get("coordinate_system");
    std::string letters;
    size_t count;
    UnitKind unitKind = UnitKind::kUnknown;
    // A grid with no axis unit stays in metres, because Axes overwrites this value only when an
    // axis gives a unit.
    double metres = 1.0;
    if (!Axes(cs, &letters, &count, &metres, &unitKind, &out_->unitName)) return false;
    if (unitKind != UnitKind::kUnknown && unitKind != UnitKind::kLength)
      return Fail("the grid unit is not a length");
    out_->metresPerUnit = SnapMetresPerUnit(metres);
    if (count > 2) return Fail("a 3D projected system (3 axes) is not converted");

    Parameters values;
    const JsonValue* parameters = conversion->Get("parameters");
    if (parameters != nullptr && parameters->kind == JsonValue::kArray) {
      for (const JsonValue& q : parameters->items) {
        const std::string name = q.String("name");
        const JsonValue* value = q.Get("value");
        if (value == nullptr || value->kind != JsonValue::kNumber ||
            !std::isfinite(value->number)) {
          return Fail("parameter '" + name + "' needs a number");
        }
        double v = value->number;
        int pcode = EpsgId(q);
        // Without an id, the method code chooses which EPSG parameter a shared name such as
        // central_meridian stands for.
        if (pcode == 0) pcode = ParameterCodeByName(name, code);
        if (pcode == 0)
          return Fail("parameter '" + name + "' of " + out_->methodName + " is not known");
        ParameterKind kind = KindOfParameter(pcode);
        UnitKind uk = UnitKind::kUnknown;
        double factor = 0.0;
        std::string unitName;
        const JsonValue* unit = q.Get("unit");
        if (unit != nullptr && !Unit(unit, &uk, &factor, &unitName))
          return Fail("the unit of '" + name + "'");
        // A written unit's kind overrides the kind the code implies; a unit of unknown kind keeps
        // the code's kind, but its factor is still applied below.
        if (uk == UnitKind::kAngle) kind = ParameterKind::kAngle;
        if (uk == UnitKind::kLength) kind = ParameterKind::kLength;
        if (uk == UnitKind::kScale) kind = ParameterKind::kScale;
        switch (kind) {
          case ParameterKind::kAngle:
            // An angle becomes degrees: 54 grads × 0.9 = 48.6°. Without a unit, the base system's
            // axis angle unit applies.
            v *= unit != nullptr ? DegreesPerAngleUnit(factor) : out_->degreesPerAngleUnit;
            break;
          case ParameterKind::kLength:
            // Without a unit, a length is in the grid's unit: a false easting of 1640416.667 in US
            // survey feet × 1200/3937 gives about 500000 m.
            v *= unit != nullptr ? SnapMetresPerUnit(factor) : out_->metresPerUnit;
            break;
          case ParameterKind::kScale:
            // A scale in parts per million becomes a ratio (10 gives 1.00001); any other scale
            // unit's value is kept as written.
            if (unit != nullptr && std::fabs(factor - 1e-6) <= 1e-18) v = 1.0 + v * 1e-6;
            break;
        }
        // Two names can map to one EPSG code. Values that agree to 1e-12 relative (absolute below
        // magnitude 1) are merged: 500000 and 500000.0000001 agree, because 1e-7 ≤ 5e-7. Values
        // that disagree are refused.
        bool seen = false;
        for (const auto& [c, w] : values) {
          if (c != pcode) continue;
          seen = true;
          if (std::fabs(w - v) > 1e-12 * std::max(1.0, std::fabs(w))) {
            return Fail("parameter '" + name +
                        "' disagrees with another that gives EPSG parameter " +
                        std::to_string(pcode));
          }
        }
        if (!seen) values.emplace_back(pcode, v);
      }
    }
    // The meridian axes are rewritten in letters as grid directions, using the origin longitude
    // found among the parameters.
    if (!ResolveMeridianAxes(meridianAxes_, values, &letters, why_)) return false;
    // With fewer than two axes, out_->axes keeps whatever it held before, and WriteProjected
    // treats the axes as written.
    if (count == 2) {
      if (!ValidAxisPair(letters))
        return Fail("grid axes '" + letters + "' are not an easting and a northing");
      out_->axes = letters;
    }
    return WriteProjected(code, out_->methodName, values, ellipsoid_, out_, why_);
  }

  // Everything in the transformation is checked before the source is read, and towgs84 is stored
  // only after the source has been read successfully.
  bool Bound(const JsonValue& b) {
    const JsonValue* source = b.Get("source_crs");
    const JsonValue* target = b.Get("target_crs");
    const JsonValue* transformation = b.Get("transformation");
    if (source == nullptr || target == nullptr || transformation == nullptr) {
      return Fail("BoundCRS needs source_crs, target_crs and transformation");
    }
    const int targetEpsg = EpsgId(*target);
    // The target counts as WGS 84 by EPSG 4326, or, when it has no EPSG id, by a name that
    // squeezes to "wgs84" ("WGS 84", "WGS_1984" does not).
    if (targetEpsg != 4326 && !(targetEpsg == 0 && Squeeze(target->String("name")) == "wgs84")) {
      return Fail("BoundCRS to a system other than WGS 84 is not read");
    }
    const JsonValue* method = transformation->Get("method");
    if (method == nullptr) return Fail("the transformation of BoundCRS has no method");
    int code = EpsgId(*method);
    const std::string methodName = Squeeze(method->String("name"));
    // Without an id, the method is recognized by parts of its squeezed name, mapped to 9603, 9606
    // or 9607; later checks override earlier ones.
    if (code == 0) {
      if (methodName.find("geocentrictranslation") != std::string::npos) code = 9603;
      if (methodName.find("positionvector") != std::string::npos) code = 9606;
      if (methodName.find("coordinateframe") != std::string::npos) code = 9607;
    }
    bool frame, three;
    if (!TransformationIsHelmert(code, &frame, &three)) {
      return Fail("the transformation '" + method->String("name") +
                  "' of BoundCRS is not a Helmert transformation");
    }
    double h[7] = {};
    bool seen[7] = {};
    const JsonValue* parameters = transformation->Get("parameters");
    if (parameters != nullptr && parameters->kind == JsonValue::kArray) {
      for (const JsonValue& q : parameters->items) {
        const JsonValue* value = q.Get("value");
        // A parameter whose value is not a number is skipped, as is one without an EPSG id in
        // 8605–8611.
        if (value == nullptr || value->kind != JsonValue::kNumber) continue;  // a file name
        const int pcode = EpsgId(q);
        if (pcode < 8605 || pcode > 8611) continue;
        // A factor of 0 tells HelmertValue that no unit was written, so it assumes metres,
        // arc-seconds and a scale ratio.
        double factor = 0.0;  // none written
        UnitKind uk;
        std::string name;
        if (const JsonValue* unit = q.Get("unit");
            unit != nullptr && !Unit(unit, &uk, &factor, &name)) {
          return Fail("the unit of '" + q.String("name") + "'");
        }
        // The index follows the codes: 8605 gives 0, the first translation, and 8611 gives 6, the
        // scale.
        const int i = pcode - 8605;
        h[i] = HelmertValue(i, value->number, factor, frame);
        seen[i] = true;
      }
    }
    // A three-parameter method needs only the translations; its rotations and scale stay 0 from
    // the initializer.
    for (int i = 0; i < (three ? 3 : 7); ++i) {
      if (!seen[i])
        return Fail("the Helmert transformation of BoundCRS lacks EPSG parameter " +
                    std::to_string(8605 + i));
    }
    // The source goes through Crs, so it may be projected or geographic; if it fails, hasTowgs84
    // and towgs84 are left unset.
    if (!Crs(*source)) return false;
    out_->hasTowgs84 = true;
    // All seven values are copied, the unused ones as zeros.
    std::copy(h, h + 7, out_->towgs84);
    return true;
  }

  CrsDefinition* out_;
  std::string* why_;
  // Filled by Axes in axis order and consumed once by ResolveMeridianAxes in Projected.
  std::vector<MeridianAxis> meridianAxes_;  // of the projected system's axes
  // Set by Geodetic and reused by Projected for WriteProjected.
  EllipsoidValues ellipsoid_;
};

}  // namespace

// The whole text becomes a tree first, so a syntax error is reported before any field of *out is
// written; only an object root is read further.
bool ParseProjJson(std::string_view text, CrsDefinition* out, std::string* why) {
  JsonValue root;
  if (!JsonParser(text).Parse(&root, why)) return false;
  if (root.kind != JsonValue::kObject) {
    *why = "PROJJSON: the text is not a JSON object";
    return false;
  }
  return CrsReader(out, why).Crs(root);
}

}  // namespace zonvert::crsdef
