// WKT: ISO 19162 in its 2015 and 2019 editions (PROJCRS, GEOGCRS,
// BOUNDCRS ...) and the older OGC 01-009 form as GDAL and ESRI write it
// (PROJCS, GEOGCS, TOWGS84, AUTHORITY).  The text is read into a tree of
// keywords and values first, then the tree into a CrsDefinition.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "zones/crs_definition_common.h"

namespace zonvert::crsdef {
namespace {

// ---------------------------------------------------------------------------
// The tree.

struct WktValue {
  // A bare word such as an axis direction written without quotes is kWord, which is also the
  // default. A nested KEYWORD[...] is kNode, and its contents live in the tree rather than in this
  // value.
  enum Kind { kString, kNumber, kWord, kNode } kind = kWord;
  std::string text;  // a string's or a word's text, a number as written
  double number = 0.0;
  // The parser sets this before it descends into the child. The child pushes itself before any of
  // its own children, so this index is the slot the child lands in.
  int node = -1;  // kNode: index in WktTree::nodes
};

// The values keep their written order. Later lookups such as "the first child with this keyword"
// and "value 1 is the factor" rely on that order.
struct WktNode {
  std::string keyword;  // upper case
  std::vector<WktValue> values;
};

struct WktTree {
  // Nodes are appended in pre-order: a node is pushed before its children, so every child's index
  // is larger than its parent's.
  std::vector<WktNode> nodes;  // nodes[0] is the root
};

// These are the six ASCII whitespace characters, the same set std::isspace uses in the C locale,
// but with no locale dependence.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
// Only ASCII letters, digits and underscore count. Keywords and bare words are made of these
// characters, so a hyphen or dot ends a word.
bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
// The scan is greedy, so a run such as "1-2" or "1e5e" is taken whole and left to ParseNumber to
// accept or refuse.
bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

// A recursive descent parser. p_ is the cursor into s_, each node is appended to tree_ as it is
// met, and each error goes to why_ with the cursor's position.
class WktParser {
 public:
  explicit WktParser(std::string_view text) : s_(text) {}

  // Exactly one top-level node is accepted, with optional whitespace around it. tree and why are
  // kept in members for the helpers, and on false why holds the reason.
  bool Parse(WktTree* tree, std::string* why) {
    tree_ = tree;
    why_ = why;
    Skip();
    if (!Node(0)) return false;
    Skip();
    if (p_ != s_.size()) {
      // ESRI writes a compound system as its two systems in a row.
      if (s_[p_] == ',') {
        *why_ = "a compound system (horizontal and vertical, " + tree->nodes[0].keyword +
                " and another): heights are not converted yet; give its horizontal system";
        return false;
      }
      return Fail("text after the end of the definition");
    }
    return true;
  }

 private:
  // The position is 1-based: a failure with p_ at 0 reports "character 1".
  bool Fail(const std::string& what) {
    *why_ = "WKT: " + what + " at character " + std::to_string(p_ + 1);
    return false;
  }

  void Skip() {
    while (p_ < s_.size() && IsSpace(s_[p_])) ++p_;
  }

  // KEYWORD [ values ]; the node is appended to the tree.
  bool Node(int depth) {
    // The root is read at depth 0 and each nested node at depth + 1. This cap bounds the recursion
    // on deeply nested input.
    if (depth >= kMaxNesting) return Fail("nesting deeper than " + std::to_string(kMaxNesting));
    const size_t start = p_;
    while (p_ < s_.size() && IsWordChar(s_[p_])) ++p_;
    if (p_ == start) return Fail("a keyword expected");
    WktNode node;
    // The keyword is upper-cased in ASCII only, so "projcs[" and "PROJCS[" meet the same keyword
    // comparisons later.
    for (size_t i = start; i < p_; ++i) {
      const char c = s_[i];
      node.keyword += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    Skip();
    if (p_ >= s_.size() || (s_[p_] != '[' && s_[p_] != '('))
      return Fail("'[' expected after " + node.keyword);
    // The closing bracket must match the opener: PROJCS[ ... ) fails with "',' or ']' expected".
    const char close = s_[p_] == '[' ? ']' : ')';
    ++p_;
    // The node is pushed before its values are read, and it is reached through its index
    // afterwards. Parsing a nested child pushes more nodes and may reallocate the vector, which
    // would leave any earlier reference or pointer into it dangling.
    const int index = static_cast<int>(tree_->nodes.size());
    tree_->nodes.push_back(std::move(node));
    Skip();
    // Empty brackets such as KEYWORD[] give a node with no values.
    if (p_ < s_.size() && s_[p_] == close) {
      ++p_;
      return true;
    }
    // Each pass reads one value, then needs either ',' or the closing bracket. A trailing comma,
    // as in A[1,], makes Value meet ']' and fail with "unexpected ']'".
    while (true) {
      Skip();
      WktValue v;
      if (!Value(depth, &v)) return false;
      tree_->nodes[index].values.push_back(std::move(v));
      Skip();
      if (p_ >= s_.size())
        return Fail("unbalanced brackets: '" + std::string(1, close) + "' expected");
      if (s_[p_] == ',') {
        ++p_;
        continue;
      }
      if (s_[p_] == close) {
        ++p_;
        return true;
      }
      return Fail(std::string("',' or '") + close + "' expected");
    }
  }

  bool Value(int depth, WktValue* v) {
    if (p_ >= s_.size()) return Fail("a value expected");
    const char c = s_[p_];
    // The only escape is a doubled quote, so "a""b" reads as a"b. A backslash is kept as written.
    if (c == '"') {
      v->kind = WktValue::kString;
      ++p_;
      while (true) {
        if (p_ >= s_.size()) return Fail("unterminated string");
        if (s_[p_] == '"') {
          if (p_ + 1 < s_.size() && s_[p_ + 1] == '"') {  // "" stands for "
            v->text += '"';
            p_ += 2;
            continue;
          }
          ++p_;
          return true;
        }
        v->text += s_[p_++];
      }
    }
    // A number starts with a digit, a sign or a dot. On failure the cursor is put back to its
    // start, so the reported character is the number's first.
    if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
      const size_t start = p_;
      while (p_ < s_.size() && IsNumberChar(s_[p_])) ++p_;
      v->kind = WktValue::kNumber;
      v->text = std::string(s_.substr(start, p_ - start));
      if (!ParseNumber(v->text, &v->number)) {
        p_ = start;
        return Fail("'" + v->text + "' is not a number");
      }
      return true;
    }
    // A word is read, then the parser looks past any whitespace. If '[' or '(' follows, the cursor
    // rewinds so Node reads the word again as a keyword. Otherwise the word stands alone as a
    // kWord value.
    if (IsWordChar(c)) {
      const size_t start = p_;
      while (p_ < s_.size() && IsWordChar(s_[p_])) ++p_;
      size_t q = p_;
      while (q < s_.size() && IsSpace(s_[q])) ++q;
      if (q < s_.size() && (s_[q] == '[' || s_[q] == '(')) {
        p_ = start;
        v->kind = WktValue::kNode;
        v->node = static_cast<int>(tree_->nodes.size());
        return Node(depth + 1);
      }
      v->kind = WktValue::kWord;
      v->text = std::string(s_.substr(start, p_ - start));
      return true;
    }
    // This is reached, for example, by ']' after a comma or by an unquoted symbol.
    return Fail(std::string("unexpected '") + c + "'");
  }

  // s_ is only a view: the text given to the constructor must outlive the parser.
  std::string_view s_;
  size_t p_ = 0;
  WktTree* tree_ = nullptr;
  std::string* why_ = nullptr;
};

// ---------------------------------------------------------------------------
// Reading the tree.

class Reader {
 public:
  // Holds a reference, so the tree must outlive the Reader. Root assumes nodes[0] exists, which a
  // successful Parse guarantees.
  explicit Reader(const WktTree& tree) : t_(tree) {}

  const WktNode& Root() const { return t_.nodes[0]; }

  // The first direct child node whose keyword is one of `keywords`.
  const WktNode* Child(const WktNode& n, std::initializer_list<std::string_view> keywords) const {
    // The search is not recursive, and the node's written order decides the match, not the order
    // of `keywords`. With {"ELLIPSOID","SPHEROID"}, whichever of the two appears first is
    // returned.
    for (const WktValue& v : n.values) {
      if (v.kind != WktValue::kNode) continue;
      const WktNode& c = t_.nodes[v.node];
      for (std::string_view k : keywords) {
        if (c.keyword == k) return &c;
      }
    }
    return nullptr;
  }
  std::vector<const WktNode*> Children(const WktNode& n, std::string_view keyword) const {
    // Keeps every direct child with exactly this keyword, in written order.
    std::vector<const WktNode*> out;
    for (const WktValue& v : n.values) {
      if (v.kind == WktValue::kNode && t_.nodes[v.node].keyword == keyword)
        out.push_back(&t_.nodes[v.node]);
    }
    return out;
  }

  static std::string Name(const WktNode& n) {
    // Only a quoted first value counts as a name; otherwise the name is empty.
    return !n.values.empty() && n.values[0].kind == WktValue::kString ? n.values[0].text : "";
  }
  static bool NumberAt(const WktNode& n, size_t i, double* value) {
    // Only unquoted numbers are accepted here. "4326" written as a string is refused, unlike in
    // EpsgId.
    if (i >= n.values.size() || n.values[i].kind != WktValue::kNumber) return false;
    *value = n.values[i].number;
    return true;
  }

  // The EPSG code of ID["EPSG",4326] or AUTHORITY["EPSG","4326"] among the
  // node's direct children; 0 when none.
  int EpsgId(const WktNode& n) const {
    // The code may be written as a number or as a string parsed with ParseNumber. A bare word
    // leaves number at 0 and is skipped by the range check. Only whole values from 1 to INT_MAX
    // are accepted: 4326.0 gives 4326, while 4326.5 is skipped and a later ID may still match.
    for (const WktValue& v : n.values) {
      if (v.kind != WktValue::kNode) continue;
      const WktNode& c = t_.nodes[v.node];
      if ((c.keyword != "ID" && c.keyword != "AUTHORITY") || c.values.size() < 2) continue;
      if (Squeeze(Name(c)) != "epsg") continue;
      const WktValue& code = c.values[1];
      double number = 0.0;
      if (code.kind == WktValue::kNumber) {
        number = code.number;
      } else if (code.kind == WktValue::kString && !ParseNumber(code.text, &number)) {
        continue;
      }
      if (number >= 1 && number <= 2147483647.0 && number == std::floor(number))
        return static_cast<int>(number);
    }
    return 0;
  }

 private:
  const WktTree& t_;
};

// Radians (ANGLEUNIT) or metres (LENGTHUNIT) or unity (SCALEUNIT) per
// unit of a unit node, false when its factor is missing or not positive.
bool UnitFactor(const WktNode& unit, double* factor) {
  // The factor is the unit node's second value, e.g. UNIT["metre",1] gives 1. It is written to
  // *factor even when it is then refused for being zero, negative, NaN or infinite.
  return Reader::NumberAt(unit, 1, factor) && *factor > 0.0 && std::isfinite(*factor);
}

std::string Refusal(std::string_view keyword) {
  // Builds the message for a top-level keyword that is not read. Compound, vertical, geocentric
  // and engineering systems get their own wording; any other keyword gets the general one.
  if (keyword == "COMPD_CS" || keyword == "COMPOUNDCRS") {
    return "a compound system (horizontal and vertical, " + std::string(keyword) +
           "): heights are not converted yet; give its horizontal system (3D systems are not "
           "converted)";
  }
  if (keyword == "VERT_CS" || keyword == "VERTCS" || keyword == "VERTCRS" ||
      keyword == "VERTICALCRS") {
    return "a vertical system (" + std::string(keyword) + "): heights are not converted yet";
  }
  if (keyword == "GEOCCS") return "a geocentric system (GEOCCS) is not converted";
  if (keyword == "LOCAL_CS" || keyword == "ENGCRS" || keyword == "ENGINEERINGCRS") {
    return "an engineering system (" + std::string(keyword) + ") is not converted";
  }
  return "WKT keyword " + std::string(keyword) + " is not a geographic 2D or projected system";
}

// Turns the tree into out_. The geodetic part fills ellipsoid_, which WriteGeographic or
// WriteProjected consumes at the end. Axes appends to meridianAxes_, which Wkt2Projected resolves
// once its parameters are known. State accumulates, so one instance serves one definition.
class CrsReader {
 public:
  CrsReader(const Reader& r, CrsDefinition* out, std::string* why) : r_(r), out_(out), why_(why) {}

  // Called for the top-level node, and called again from Bound for the source system inside a
  // BOUNDCRS.
  bool Crs(const WktNode& n) {
    const std::string& k = n.keyword;
    if (k == "PROJCS") return Wkt1Projected(n);
    if (k == "GEOGCS") return Wkt1Geographic(n, true);
    if (k == "PROJCRS" || k == "PROJECTEDCRS") return Wkt2Projected(n);
    if (k == "GEOGCRS" || k == "GEOGRAPHICCRS" || k == "GEODCRS" || k == "GEODETICCRS")
      return Wkt2Geodetic(n, true);
    if (k == "BOUNDCRS") return Bound(n);
    return Fail(Refusal(k));
  }

 private:
  // Returns false so callers can write `return Fail(...)`. The first failure ends the read,
  // leaving out_ partly filled.
  bool Fail(std::string reason) {
    *why_ = std::move(reason);
    return false;
  }

  bool Ellipsoid(const WktNode& datum, double metresPerLength) {
    // The ellipsoid must be a direct child of the datum. Value 1 is the semi-major axis in the
    // ellipsoid's own length unit, or metresPerLength when it has none. Value 2, the inverse
    // flattening, has no unit.
    const WktNode* e = r_.Child(datum, {"ELLIPSOID", "SPHEROID"});
    if (e == nullptr) return Fail("the datum '" + Reader::Name(datum) + "' gives no ellipsoid");
    out_->ellipsoidName = Reader::Name(*e);
    double a, rf;
    if (!Reader::NumberAt(*e, 1, &a) || !Reader::NumberAt(*e, 2, &rf)) {
      return Fail("the ellipsoid '" + out_->ellipsoidName +
                  "' needs a semi-major axis and an inverse flattening");
    }
    double metres = metresPerLength;
    if (const WktNode* u = r_.Child(*e, {"LENGTHUNIT", "UNIT"})) {
      if (!UnitFactor(*u, &metres)) return Fail("the ellipsoid's unit has no factor");
    }
    ellipsoid_.a = a * metres;
    ellipsoid_.rf = rf;
    // Only an inverse flattening of 0 fixes b, as a sphere: SPHEROID["s",6378137,0] gives b = a =
    // 6378137 m. Otherwise b is passed as 0 alongside a and rf.
    ellipsoid_.b = rf == 0.0 ? ellipsoid_.a : 0.0;
    return SetEllipsoid(ellipsoid_, out_, why_);
  }

  // TOWGS84[tx,ty,tz,rx,ry,rz,ds] of WKT 1 (position vector, as GDAL writes it).
  bool Towgs84(const WktNode& datum) {
    // A missing TOWGS84 is not an error. With three numbers only towgs84[0..2] are written, and
    // the rotations and scale keep what out_ already held.
    const WktNode* t = r_.Child(datum, {"TOWGS84"});
    if (t == nullptr) return true;
    if (t->values.size() != 7 && t->values.size() != 3) return Fail("TOWGS84 takes 3 or 7 numbers");
    for (size_t i = 0; i < t->values.size(); ++i) {
      if (!Reader::NumberAt(*t, i, &out_->towgs84[i])) return Fail("TOWGS84 takes 3 or 7 numbers");
    }
    out_->hasTowgs84 = true;
    return true;
  }

  bool Axes(const WktNode& n, std::string* letters, size_t* count) {
    // The direction is the axis's second value and must be a bare word, as in
    // AXIS["Easting",EAST]; a quoted direction is refused. letters gets one letter per axis in
    // written order. count is the number of AXIS nodes, including any beyond two, so callers can
    // refuse 3D systems.
    letters->clear();
    const std::vector<const WktNode*> axes = r_.Children(n, "AXIS");
    *count = axes.size();
    for (const WktNode* a : axes) {
      if (a->values.size() < 2 || a->values[1].kind != WktValue::kWord)
        return Fail("AXIS without a direction");
      char c;
      if (!AxisLetter(a->values[1].text, &c))
        return Fail("axis direction '" + a->values[1].text + "' is not converted");
      // A polar grid's axis along a meridian: its grid direction is settled
      // with the origin's longitude (ResolveMeridianAxes).
      if (const WktNode* m = r_.Child(*a, {"MERIDIAN"})) {
        // degrees starts at 1, so a MERIDIAN without an angle unit is read in degrees.
        // letters->size() is taken before this axis's letter is added, so it is the axis's
        // position: 1 for the second axis.
        double longitude, degrees = 1.0;
        if ((c != 'n' && c != 's') || !Reader::NumberAt(*m, 0, &longitude) ||
            !AngleUnitOf(*m, &degrees) || !std::isfinite(longitude)) {
          return Fail("MERIDIAN takes a longitude of an axis running north or south");
        }
        meridianAxes_.push_back({letters->size(), c, longitude * degrees});
      }
      *letters += c;
    }
    return true;
  }

  // ----- WKT 1.
  bool Wkt1Geographic(const WktNode& g, bool self) {
    // self is true when the GEOGCS is the whole definition and false when it sits inside a PROJCS.
    // Only then does it set the system's name and EPSG code and write the geographic result.
    out_->geodeticName = Reader::Name(g);
    out_->geodeticEpsg = r_.EpsgId(g);
    const WktNode* datum = r_.Child(g, {"DATUM"});
    if (datum == nullptr) return Fail("GEOGCS without DATUM");
    out_->datumName = Reader::Name(*datum);
    out_->datumEpsg = r_.EpsgId(*datum);
    // The ellipsoid comes before TOWGS84 because both read the same datum, and a missing ellipsoid
    // is reported first.
    if (!Ellipsoid(*datum, 1.0) || !Towgs84(*datum)) return false;
    // The prime meridian in degrees, whatever the angle unit, as GDAL and
    // ESRI write it.
    if (const WktNode* pm = r_.Child(g, {"PRIMEM", "PRIMEMERIDIAN"})) {
      out_->primeMeridianName = Reader::Name(*pm);
      // Unlike in WKT 2, the longitude is not scaled by the UNIT, and it must lie within ±180.
      if (!Reader::NumberAt(*pm, 1, &out_->primeMeridianDeg) ||
          std::fabs(out_->primeMeridianDeg) > 180.0) {
        return Fail("PRIMEM needs a longitude");
      }
    }
    if (const WktNode* u = r_.Child(g, {"UNIT"})) {
      double radians;
      if (!UnitFactor(*u, &radians)) return Fail("the angle unit has no factor");
      // Without a UNIT, degreesPerAngleUnit keeps the value out_ already held. The projected
      // reader scales its angle parameters by this value.
      out_->degreesPerAngleUnit = DegreesPerAngleUnit(radians);
    }
    std::string letters;
    size_t count;
    if (!Axes(g, &letters, &count)) return false;
    if (count > 2) return Fail("a 3D geographic system (3 axes) is not converted");
    // With one axis or none the order falls back to "en". Two axes must form a valid pair in
    // either order.
    if (count == 2) {
      if (!ValidAxisPair(letters))
        return Fail("geographic axes '" + letters + "' are not a longitude and a latitude");
      out_->geographicAxes = letters;
    } else {
      out_->geographicAxes = "en";
    }
    if (self) {
      out_->name = out_->geodeticName;
      out_->epsg = out_->geodeticEpsg;
      WriteGeographic(ellipsoid_, out_);
    }
    return true;
  }

  bool Wkt1Projected(const WktNode& p) {
    out_->name = Reader::Name(p);
    out_->epsg = r_.EpsgId(p);
    // WKT 1 writes Popular Visualisation Pseudo Mercator as Mercator_1SP
    // with EXTENSION["PROJ4", string], the string naming the method
    // (+proj=merc on a sphere with +nadgrids=@null); the system's datum is
    // the GEOGCS's.  Any other EXTENSION replaces the definition with a
    // string that is not read.
    bool pseudoMercator = false;
    // Only an EXTENSION whose second value is a quoted string that ParseCrsDefinition reads as
    // method 1024 is accepted. That parse goes into a throw-away definition, and its error text is
    // dropped.
    if (const WktNode* x = r_.Child(p, {"EXTENSION"})) {
      CrsDefinition viaString;
      std::string ignored;
      pseudoMercator = x->values.size() >= 2 && x->values[1].kind == WktValue::kString &&
                       ParseCrsDefinition(x->values[1].text, &viaString, &ignored) &&
                       viaString.methodEpsg == 1024;
      if (!pseudoMercator) {
        return Fail(
            "EXTENSION[...] replaces the definition with a projection string, which is not read");
      }
    }
    const WktNode* g = r_.Child(p, {"GEOGCS"});
    if (g == nullptr) return Fail("PROJCS without GEOGCS");
    // Reading the GEOGCS first sets ellipsoid_ and degreesPerAngleUnit, which the parameter loop
    // below needs.
    if (!Wkt1Geographic(*g, false)) return false;
    const WktNode* method = r_.Child(p, {"PROJECTION"});
    if (method == nullptr) return Fail("PROJCS without PROJECTION");
    out_->methodName = Reader::Name(*method);
    // An ID on PROJECTION wins over the name. byName records that the code came from the name,
    // because only then is the polar split below applied.
    int code = r_.EpsgId(*method);
    const bool byName = code == 0;
    if (code == 0) code = MethodCodeByName(out_->methodName);
    const std::vector<const WktNode*> parameters = r_.Children(p, "PARAMETER");
    if (pseudoMercator) {
      if (code != 9804 && code != 1024)
        return Fail("EXTENSION of Popular Visualisation Pseudo Mercator on another method");
      code = 1024;
    }
    if (byName && code == 9810) {
      // WKT 1 names both polar variants Polar_Stereographic: with a scale
      // factor variant A (latitude_of_origin the pole), without it variant B
      // (latitude_of_origin the standard parallel).
      const bool scaled = std::any_of(parameters.begin(), parameters.end(), [](const WktNode* q) {
        return Squeeze(Reader::Name(*q)) == "scalefactor";
      });
      if (!scaled) code = 9829;
    }
    if (code == kEsriLambertConic) {
      // ESRI's one name for the conic: two parallels (with a scale, the
      // Michigan form) or one at the origin.
      bool two = false, scaled = false;
      // Examples: Standard_Parallel_1 and Standard_Parallel_2 with Scale_Factor 1 give 9802; the
      // same with Scale_Factor 0.9999 give 1051; no second parallel gives 9801 whatever the scale.
      // A parameter without a number leaves v at 0 here and is refused later in the parameter
      // loop.
      for (const WktNode* q : parameters) {
        const std::string s = Squeeze(Reader::Name(*q));
        double v = 0.0;
        Reader::NumberAt(*q, 1, &v);
        two = two || s == "standardparallel2";
        scaled = scaled || (s == "scalefactor" && v != 1.0);
      }
      code = two ? (scaled ? 1051 : 9802) : 9801;
    }
    if (code == 0 || FindEpsgMethod(code) == nullptr) {
      return Fail(MethodLabel(code, out_->methodName) + " is not a method zonvert converts yet");
    }
    double metres = 1.0;
    // Without a UNIT the grid is taken as 1 metre per unit before snapping.
    if (const WktNode* u = r_.Child(p, {"UNIT"})) {
      if (!UnitFactor(*u, &metres)) return Fail("the grid unit has no factor");
      out_->unitName = Reader::Name(*u);
    }
    out_->metresPerUnit = SnapMetresPerUnit(metres);
    Parameters values;
    // Angles are scaled by the GEOGCS's angle unit and lengths by the grid unit, so both must be
    // set before this loop. An ID on the parameter wins over a lookup of its name under the method
    // code.
    for (const WktNode* q : parameters) {
      const std::string name = Reader::Name(*q);
      double v;
      if (!Reader::NumberAt(*q, 1, &v)) return Fail("PARAMETER[\"" + name + "\"] needs a number");
      // Checked before the code lookup, since this ESRI parameter has no EPSG code of its own.
      // Type 0 is accepted and dropped.
      if (code == 1024 && Squeeze(name) == "auxiliaryspheretype") {
        // ESRI's sphere of Mercator_Auxiliary_Sphere: 0 is the sphere of
        // the ellipsoid's semi-major axis, this method; the others (minor
        // axis, authalic) are other projections.
        if (v != 0.0) return Fail("Auxiliary_Sphere_Type other than 0 is not converted");
        continue;
      }
      int pcode = r_.EpsgId(*q);
      if (pcode == 0) pcode = ParameterCodeByName(name, code);
      if (pcode == 0)
        return Fail("parameter '" + name + "' of " + out_->methodName + " is not known");
      switch (KindOfParameter(pcode)) {
        case ParameterKind::kAngle:
          v *= out_->degreesPerAngleUnit;
          break;
        case ParameterKind::kLength:
          v *= out_->metresPerUnit;
          break;
        case ParameterKind::kScale:
          break;
      }
      if (!Add(&values, pcode, v, name)) return false;
    }
    std::string letters;
    size_t count;
    if (!Axes(p, &letters, &count)) return false;
    if (count > 2) return Fail("a 3D projected system (3 axes) is not converted");
    // With fewer than two axes out_->axes is left as it was, and WriteProjected is told through
    // its last argument that no axis pair was given.
    if (count == 2) {
      if (!ValidAxisPair(letters))
        return Fail("grid axes '" + letters + "' are not an easting and a northing");
      out_->axes = letters;
    }
    return WriteProjected(code, out_->methodName, values, ellipsoid_, out_, why_, count == 2);
  }

  bool Add(Parameters* values, int code, double v, const std::string& name) {
    // A duplicate code is accepted once, keeping the first value, when both values agree within
    // 1e-12 relative. The tolerance never goes below 1e-12 absolute: for 500000 it is 5e-7. A
    // non-finite value is refused before any comparison.
    if (!std::isfinite(v)) return Fail("parameter '" + name + "' is out of range");
    for (const auto& [c, w] : *values) {
      if (c != code) continue;
      if (std::fabs(w - v) > 1e-12 * std::max(1.0, std::fabs(w))) {
        return Fail("parameter '" + name +
                    "' disagrees with another that gives the same EPSG parameter " +
                    std::to_string(code));
      }
      return true;
    }
    values->emplace_back(code, v);
    return true;
  }

  // ----- WKT 2.

  // An angle unit child (ANGLEUNIT, or UNIT of 2015), degrees per unit.
  bool AngleUnitOf(const WktNode& n, double* degrees) {
    // When no unit child exists, *degrees is left as the caller set it and true is returned.
    // Callers preset 0 to tell "no unit" from a unit.
    if (const WktNode* u = r_.Child(n, {"ANGLEUNIT", "UNIT"})) {
      double radians;
      if (!UnitFactor(*u, &radians)) return Fail("the angle unit has no factor");
      *degrees = DegreesPerAngleUnit(radians);
      return true;
    }
    return true;
  }

  bool Wkt2Geodetic(const WktNode& g, bool self) {
    out_->geodeticName = Reader::Name(g);
    out_->geodeticEpsg = r_.EpsgId(g);
    // Any of the four datum keywords is taken, whichever is written first. The ellipsoid is
    // searched for directly inside it.
    const WktNode* datum = r_.Child(g, {"DATUM", "GEODETICDATUM", "TRF", "ENSEMBLE"});
    if (datum == nullptr) return Fail(g.keyword + " without DATUM");
    out_->datumName = Reader::Name(*datum);
    out_->datumEpsg = r_.EpsgId(*datum);
    if (!Ellipsoid(*datum, 1.0)) return false;
    // The angle unit: of the axes, of the CS (2015), of the system, of the
    // prime meridian, in that order.
    double degrees = 0.0;
    const WktNode* cs = r_.Child(g, {"CS"});
    for (const WktNode* a : r_.Children(g, "AXIS")) {
      // The first AXIS carrying an angle unit sets the unit; later axes are not consulted once
      // degrees is non-zero.
      if (degrees == 0.0 && !AngleUnitOf(*a, &degrees)) return false;
    }
    if (degrees == 0.0 && !AngleUnitOf(g, &degrees)) return false;
    const WktNode* pm = r_.Child(g, {"PRIMEM", "PRIMEMERIDIAN"});
    double pmDegrees = 0.0;
    if (pm != nullptr && !AngleUnitOf(*pm, &pmDegrees)) return false;
    // Falls back to the prime meridian's unit, then to 1 degree. A prime meridian without a unit
    // of its own takes the system's unit; e.g. a longitude of 10 in a unit of 0.9 degrees gives 9
    // degrees.
    if (degrees == 0.0) degrees = pmDegrees != 0.0 ? pmDegrees : 1.0;
    if (pmDegrees == 0.0) pmDegrees = degrees;
    out_->degreesPerAngleUnit = degrees;
    if (pm != nullptr) {
      out_->primeMeridianName = Reader::Name(*pm);
      double lon;
      if (!Reader::NumberAt(*pm, 1, &lon)) return Fail("PRIMEM needs a longitude");
      out_->primeMeridianDeg = lon * pmDegrees;
      // Written negated so that a NaN longitude is refused too.
      if (!(std::fabs(out_->primeMeridianDeg) <= 180.0))
        return Fail("PRIMEM's longitude is out of range");
    }
    // The CS type is compared in Squeeze's form and must be ellipsoidal, and the dimension must be
    // exactly 2. A missing dimension reads as 0 and is refused.
    if (cs != nullptr) {
      const std::string type = cs->values.empty() ? "" : Squeeze(cs->values[0].text);
      double dimension = 0.0;
      Reader::NumberAt(*cs, 1, &dimension);
      if (type != "ellipsoidal")
        return Fail("a geocentric system (CS[" + type + "]) is not converted");
      if (dimension != 2.0)
        return Fail("a 3D geographic system (ellipsoidal height) is not converted");
    }
    std::string letters;
    size_t count;
    if (!Axes(g, &letters, &count)) return false;
    if (count > 2) return Fail("a 3D geographic system (3 axes) is not converted");
    // Unlike WKT 1, fewer than two axes leave geographicAxes as out_ already held it.
    if (count == 2) {
      if (!ValidAxisPair(letters))
        return Fail("geographic axes '" + letters + "' are not a longitude and a latitude");
      out_->geographicAxes = letters;
    }
    if (self) {
      // A CS is required only for a stand-alone system; the base of a projected system may omit
      // it.
      if (cs == nullptr) return Fail(g.keyword + " without CS");
      out_->name = out_->geodeticName;
      out_->epsg = out_->geodeticEpsg;
      WriteGeographic(ellipsoid_, out_);
    }
    return true;
  }

  bool Wkt2Projected(const WktNode& p) {
    out_->name = Reader::Name(p);
    out_->epsg = r_.EpsgId(p);
    const WktNode* base = r_.Child(p, {"BASEGEOGCRS", "BASEGEODCRS"});
    if (base == nullptr) {
      if (r_.Child(p, {"BASEPROJCRS"}) != nullptr)
        return Fail("a derived projected system is not converted");
      return Fail(p.keyword + " without BASEGEOGCRS");
    }
    // Reads the base with self false. It sets ellipsoid_ and degreesPerAngleUnit, which parameters
    // without a unit of their own fall back to.
    if (!Wkt2Geodetic(*base, false)) return false;
    const WktNode* conversion = r_.Child(p, {"CONVERSION"});
    if (conversion == nullptr) return Fail(p.keyword + " without CONVERSION");
    const WktNode* method = r_.Child(*conversion, {"METHOD", "PROJECTION"});
    if (method == nullptr) return Fail("CONVERSION without METHOD");
    out_->methodName = Reader::Name(*method);
    int code = r_.EpsgId(*method);
    if (code == 0) code = MethodCodeByName(out_->methodName);
    // The ESRI conic name, split by its parameters in WKT 1, is treated as an unknown method here.
    if (code == kEsriLambertConic) code = 0;
    if (code == 0 || FindEpsgMethod(code) == nullptr) {
      return Fail(MethodLabel(code, out_->methodName) + " is not a method zonvert converts yet");
    }

    // The grid: CS, axes and their unit.
    const WktNode* cs = r_.Child(p, {"CS"});
    if (cs != nullptr) {
      double dimension = 0.0;
      Reader::NumberAt(*cs, 1, &dimension);
      if (dimension != 2.0) return Fail("a 3D projected system is not converted");
    }
    double metres = 0.0;
    const std::vector<const WktNode*> axes = r_.Children(p, "AXIS");
    for (const WktNode* a : axes) {
      // The grid unit comes from the first axis that has one, then from the system's own unit
      // child, then defaults to 1 metre.
      if (const WktNode* u = r_.Child(*a, {"LENGTHUNIT", "UNIT"}); u != nullptr && metres == 0.0) {
        if (!UnitFactor(*u, &metres)) return Fail("the grid unit has no factor");
        out_->unitName = Reader::Name(*u);
      }
    }
    if (metres == 0.0) {
      if (const WktNode* u = r_.Child(p, {"LENGTHUNIT", "UNIT"})) {
        if (!UnitFactor(*u, &metres)) return Fail("the grid unit has no factor");
        out_->unitName = Reader::Name(*u);
      }
    }
    out_->metresPerUnit = SnapMetresPerUnit(metres == 0.0 ? 1.0 : metres);
    std::string letters;
    size_t count;
    // Axes are read before the parameters so that any MERIDIAN axes are collected. They are
    // resolved only after the parameters are known.
    if (!Axes(p, &letters, &count)) return false;
    if (count > 2) return Fail("a 3D projected system (3 axes) is not converted");

    Parameters values;
    for (const WktNode* q : r_.Children(*conversion, "PARAMETER")) {
      const std::string name = Reader::Name(*q);
      double v;
      if (!Reader::NumberAt(*q, 1, &v)) return Fail("PARAMETER[\"" + name + "\"] needs a number");
      int pcode = r_.EpsgId(*q);
      if (pcode == 0) pcode = ParameterCodeByName(name, code);
      if (pcode == 0)
        return Fail("parameter '" + name + "' of " + out_->methodName + " is not known");
      ParameterKind kind = KindOfParameter(pcode);
      const WktNode* u = r_.Child(*q, {"ANGLEUNIT", "LENGTHUNIT", "SCALEUNIT", "UNIT"});
      // A typed unit decides the kind over the parameter table; a plain UNIT keeps the table's
      // kind. A parameter with no unit is scaled by the system's angle or grid unit.
      if (u != nullptr && u->keyword != "UNIT") {
        kind = u->keyword == "ANGLEUNIT"    ? ParameterKind::kAngle
               : u->keyword == "LENGTHUNIT" ? ParameterKind::kLength
                                            : ParameterKind::kScale;
      }
      double factor = 0.0;
      if (u != nullptr && !UnitFactor(*u, &factor))
        return Fail("the unit of '" + name + "' has no factor");
      switch (kind) {
        case ParameterKind::kAngle:
          v *= u != nullptr ? DegreesPerAngleUnit(factor) : out_->degreesPerAngleUnit;
          break;
        case ParameterKind::kLength:
          v *= u != nullptr ? SnapMetresPerUnit(factor) : out_->metresPerUnit;
          break;
        case ParameterKind::kScale:
          // Parts per million as a scale: 1 + ppm (EPSG's unit 9202).
          if (u != nullptr && std::fabs(factor - 1e-6) <= 1e-18) v = 1.0 + v * 1e-6;
          break;
      }
      if (!Add(&values, pcode, v, name)) return false;
    }
    // This may rewrite letters for axes that run along a meridian, so the pair is checked only
    // afterwards.
    if (!ResolveMeridianAxes(meridianAxes_, values, &letters, why_)) return false;
    if (count == 2) {
      if (!ValidAxisPair(letters))
        return Fail("grid axes '" + letters + "' are not an easting and a northing");
      out_->axes = letters;
    }
    return WriteProjected(code, out_->methodName, values, ellipsoid_, out_, why_);
  }

  // BOUNDCRS: the source system with Helmert parameters to WGS 84.
  bool Bound(const WktNode& b) {
    // The first values of SOURCECRS and TARGETCRS must be nodes. The target must carry EPSG code
    // 4326, or no EPSG ID together with a name that reads "wgs84" after Squeeze.
    const WktNode* source = r_.Child(b, {"SOURCECRS"});
    const WktNode* target = r_.Child(b, {"TARGETCRS"});
    const WktNode* transformation = r_.Child(b, {"ABRIDGEDTRANSFORMATION"});
    if (source == nullptr || target == nullptr || transformation == nullptr ||
        source->values.empty() || target->values.empty() ||
        source->values[0].kind != WktValue::kNode || target->values[0].kind != WktValue::kNode) {
      return Fail("BOUNDCRS needs SOURCECRS, TARGETCRS and ABRIDGEDTRANSFORMATION");
    }
    const WktNode* targetCrs =
        r_.Child(*target, {"GEOGCRS", "GEODCRS", "GEOGRAPHICCRS", "GEODETICCRS", "GEOGCS"});
    const int targetEpsg = targetCrs != nullptr ? r_.EpsgId(*targetCrs) : 0;
    if (targetCrs == nullptr ||
        (targetEpsg != 4326 &&
         !(targetEpsg == 0 && Squeeze(Reader::Name(*targetCrs)) == "wgs84"))) {
      return Fail("BOUNDCRS to a system other than WGS 84 is not read");
    }
    const WktNode* method = r_.Child(*transformation, {"METHOD", "PROJECTION"});
    if (method == nullptr) return Fail("ABRIDGEDTRANSFORMATION without METHOD");
    int code = r_.EpsgId(*method);
    const std::string methodName = Squeeze(Reader::Name(*method));
    // Without an ID the method is matched by substrings of its name. If several match, the later
    // test wins, so coordinateframe overrides positionvector.
    if (code == 0) {
      if (methodName.find("geocentrictranslation") != std::string::npos) code = 9603;
      if (methodName.find("positionvector") != std::string::npos) code = 9606;
      if (methodName.find("coordinateframe") != std::string::npos) code = 9607;
    }
    bool frame, three;
    if (!TransformationIsHelmert(code, &frame, &three)) {
      return Fail("the transformation '" + Reader::Name(*method) +
                  "' of BOUNDCRS is not a Helmert transformation");
    }
    double h[7] = {};
    bool seen[7] = {};
    for (const WktNode* q : r_.Children(*transformation, "PARAMETER")) {
      const std::string name = Reader::Name(*q);
      double v;
      if (!Reader::NumberAt(*q, 1, &v)) return Fail("PARAMETER[\"" + name + "\"] needs a number");
      int pcode = r_.EpsgId(*q);
      if (pcode == 0) pcode = HelmertCodeByName(name);
      // Codes 8605 to 8611 fill h[0..6] in that order: the three translations, the three
      // rotations, then the scale difference. When a parameter has no unit, a factor of 0 is
      // passed to HelmertValue.
      if (pcode < 8605 || pcode > 8611) continue;  // other parameters (a file name) do not enter
      double factor = 0.0;                         // none written
      if (const WktNode* u = r_.Child(*q, {"ANGLEUNIT", "LENGTHUNIT", "SCALEUNIT", "UNIT"})) {
        if (!UnitFactor(*u, &factor)) return Fail("the unit of '" + name + "' has no factor");
      }
      const int i = pcode - 8605;
      h[i] = HelmertValue(i, v, factor, frame);
      seen[i] = true;
    }
    // Three-parameter methods need only the translations; the others need all seven. Entries never
    // seen stay 0.
    for (int i = 0; i < (three ? 3 : 7); ++i) {
      if (!seen[i])
        return Fail("the Helmert transformation of BOUNDCRS lacks EPSG parameter " +
                    std::to_string(8605 + i));
    }
    // The source system is read after the parameters are checked. Its own TOWGS84, if any, is then
    // replaced by these seven values.
    if (!Crs(*SourceNode(*source))) return false;
    out_->hasTowgs84 = true;
    std::copy(h, h + 7, out_->towgs84);
    return true;
  }

  const WktNode* SourceNode(const WktNode& source) const {
    // The keywords are tried in the list's order, not the written order. Refused kinds are listed
    // so that Crs gives their specific message. With none found the SOURCECRS node itself is
    // returned, and Crs refuses it through Refusal.
    for (const char* k :
         {"PROJCRS", "PROJECTEDCRS", "GEOGCRS", "GEOGRAPHICCRS", "GEODCRS", "GEODETICCRS", "PROJCS",
          "GEOGCS", "COMPOUNDCRS", "VERTCRS", "ENGCRS", "BOUNDCRS", "GEOCCS"}) {
      if (const WktNode* n = r_.Child(source, {k})) return n;
    }
    return &source;
  }

  static int HelmertCodeByName(const std::string& name) {
    // An unknown name gives 0, which the caller's range check skips.
    const std::string s = Squeeze(name);
    if (s == "xaxistranslation") return 8605;
    if (s == "yaxistranslation") return 8606;
    if (s == "zaxistranslation") return 8607;
    if (s == "xaxisrotation") return 8608;
    if (s == "yaxisrotation") return 8609;
    if (s == "zaxisrotation") return 8610;
    if (s == "scaledifference") return 8611;
    return 0;
  }

  const Reader& r_;
  CrsDefinition* out_;
  std::string* why_;
  // Filled by Ellipsoid during the geodetic part, and read when the result is written.
  EllipsoidValues ellipsoid_;
  std::vector<MeridianAxis> meridianAxes_;  // of the projected system's axes
};

}  // namespace

bool ParseWkt(std::string_view text, CrsDefinition* out, std::string* why) {
  // Two stages: the text is parsed into a local tree, then CrsReader walks it. Both readers only
  // reference the tree, so they must not outlive this call. On false, why holds the reason and out
  // may be partly filled.
  WktTree tree;
  if (!WktParser(text).Parse(&tree, why)) return false;
  const Reader reader(tree);
  CrsReader crs(reader, out, why);
  return crs.Crs(reader.Root());
}

}  // namespace zonvert::crsdef
