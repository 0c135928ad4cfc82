/*
 * Turns text of +key=value words, either one operation or a +proj=pipeline of +step groups, into
 * operations run in order over a PointSet, and writes such text back for a pair of sides and a
 * datum operation. SplitPipelineText parses the words into PipelineStepText records, MakeOperation
 * builds each one, and ProjPipeline::Open joins them and takes the pipeline's input and output
 * units from its end steps. Run passes the points through every step, with coordinate stacks that
 * live for one call. ProjPipelineStep lets a built pipeline run as a Step on a Block.
 */
#include "engine/proj_pipeline.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "datum/geocentric.h"
#include "datum/grid.h"
#include "datum/helmert.h"
#include "datum/operation.h"
#include "datum/registry.h"
#include "engine/context.h"
#include "projections/units.h"
#include "zones/catalogue.h"
#include "zv.h"

namespace zonvert::engine {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kRadiansPerDegree = kPi / 180.0;
// 648000 arc-seconds make pi radians (180 × 3600), so one arc-second is about 4.848e-6 radians.
constexpr double kRadiansPerArcSecond = kPi / 648000.0;
constexpr double kPpm = 1e-6;  // parts per million

using Parameters = std::vector<std::pair<std::string, std::string>>;

// ---------------------------------------------------------------------------
// Reading the text.

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char keeps std::tolower defined for bytes above 127, which are negative
  // as plain char on many platforms.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The words of the text, each without its leading '+'.
std::vector<std::string> Words(std::string_view text) {
  // Splits on any whitespace and strips only one '+': "+proj=utm   +zone=33" gives "proj=utm" and
  // "zone=33", and a lone "+" gives an empty word, which SplitWord then refuses.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i > start) {
      std::string_view word = text.substr(start, i - start);
      if (word.front() == '+') word.remove_prefix(1);
      words.emplace_back(word);
    }
  }
  return words;
}

// Only the key is lower-cased; the value, such as a grid file name, is kept as written. A word
// without '=' is a flag with an empty value, as in "inv", and a word starting with '=' has an
// empty key and fails.
bool SplitWord(const std::string& word, std::string* key, std::string* value) {
  const std::size_t eq = word.find('=');
  *key = Lower(word.substr(0, eq));
  *value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
  return !key->empty();
}

bool Has(const Parameters& p, std::string_view key) {
  for (const auto& [k, v] : p) {
    if (k == key) return true;
  }
  return false;
}

// The first value of `key` (the first occurrence wins), or nullptr.
const std::string* Find(const Parameters& p, std::string_view key) {
  for (const auto& [k, v] : p) {
    if (k == key) return &v;
  }
  return nullptr;
}

// A finite number written as text, to its end; false otherwise.
bool ReadNumber(const std::string& text, double* value) {
  // Refuses empty text, text over 64 characters, trailing characters after the number ("1.5m"),
  // and the infinities and NaN that strtod would accept; value is written only on success.
  if (text.empty() || text.size() > 64) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// ---------------------------------------------------------------------------
// The operations.

bool Sound(int status) { return status == ZV_OK; }

// Leaves every point as it is in both directions.
class Noop final : public PipelineOperation {
 public:
  void Forward(PointSet&) const override {}
  void Inverse(PointSet&) const override {}
};

// unitconvert: x, y (and z) times a factor each way.
class UnitConvert final : public PipelineOperation {
 public:
  // Left and Right report the units at the step's input and output ends; Open reads them from the
  // end steps of a pipeline.
  UnitConvert(double xyFactor, double zFactor, PipelineUnits left, PipelineUnits right)
      : xy_(xyFactor), z_(zFactor), left_(left), right_(right) {}
  void Forward(PointSet& p) const override { Scale(p, xy_, z_); }
  // The inverse divides by the same factors; MakeUnitConvert only builds positive factors, so the
  // reciprocals are finite.
  void Inverse(PointSet& p) const override { Scale(p, 1.0 / xy_, 1.0 / z_); }
  PipelineUnits Left() const override { return left_; }
  PipelineUnits Right() const override { return right_; }

 private:
  // Failed points keep their values, and z is scaled by its own factor.
  static void Scale(PointSet& p, double xy, double z) {
    for (std::size_t i = 0; i < p.n; ++i) {
      if (!Sound(p.status[i])) continue;
      p.x[i] *= xy;
      p.y[i] *= xy;
      p.z[i] *= z;
    }
  }
  double xy_, z_;
  PipelineUnits left_, right_;
};

// axisswap: output component i is sign[i] times input component from[i].
class AxisSwap final : public PipelineOperation {
 public:
  // from_ holds 0-based source places and sign_ holds ±1, as MakeAxisSwap builds them.
  AxisSwap(const int from[3], const double sign[3]) {
    for (int i = 0; i < 3; ++i) {
      from_[i] = from[i];
      sign_[i] = sign[i];
    }
  }
  // Place i gets input component from_[i] times sign_[i]; the copy in `in` is needed because the
  // places are overwritten in place. With +order=2,1, from_ is {1, 0, 2}, so x and y swap.
  void Forward(PointSet& p) const override {
    double* c[3] = {p.x, p.y, p.z};
    for (std::size_t k = 0; k < p.n; ++k) {
      if (!Sound(p.status[k])) continue;
      const double in[3] = {c[0][k], c[1][k], c[2][k]};
      for (int i = 0; i < 3; ++i) c[i][k] = sign_[i] * in[from_[i]];
    }
  }
  // Place i goes back to place from_[i] with the same sign. This undoes Forward because from_ is a
  // permutation and each sign squares to 1; for {1, 0, 2} it is the same swap.
  void Inverse(PointSet& p) const override {
    double* c[3] = {p.x, p.y, p.z};
    for (std::size_t k = 0; k < p.n; ++k) {
      if (!Sound(p.status[k])) continue;
      const double in[3] = {c[0][k], c[1][k], c[2][k]};
      for (int i = 0; i < 3; ++i) c[from_[i]][k] = sign_[i] * in[i];
    }
  }

 private:
  int from_[3];
  double sign_[3];
};

// cart: geographic radians (longitude, latitude) and height <-> X, Y, Z.
class Cart final : public PipelineOperation {
 public:
  // Forward takes x as longitude and y as latitude in radians and z as height; the geocentric
  // object is called with latitude first.
  explicit Cart(const datum::Ellipsoid& e) : geocentric_(e) {}
  void Forward(PointSet& p) const override {
    for (std::size_t i = 0; i < p.n; ++i) {
      if (!Sound(p.status[i])) continue;
      const double lam = p.x[i];
      const double phi = p.y[i];
      // Non-finite values and |latitude| > pi/2 fail with ZV_BAD_INPUT before any conversion.
      if (!std::isfinite(lam) || !std::isfinite(phi) || !std::isfinite(p.z[i]) ||
          std::fabs(phi) > kPi / 2) {
        p.status[i] = ZV_BAD_INPUT;
        continue;
      }
      geocentric_.Forward(phi, lam, p.z[i], &p.x[i], &p.y[i], &p.z[i]);
    }
  }
  void Inverse(PointSet& p) const override {
    for (std::size_t i = 0; i < p.n; ++i) {
      if (!Sound(p.status[i])) continue;
      double phi = 0.0;
      double lam = 0.0;
      double h = 0.0;
      // A geocentric point the inverse cannot resolve fails with ZV_NO_RESULT; otherwise x, y, z
      // become longitude, latitude and height.
      if (!geocentric_.Inverse(p.x[i], p.y[i], p.z[i], &phi, &lam, &h)) {
        p.status[i] = ZV_NO_RESULT;
        continue;
      }
      p.x[i] = lam;
      p.y[i] = phi;
      p.z[i] = h;
    }
  }
  PipelineUnits Left() const override { return PipelineUnits::kRadians; }

 private:
  datum::Geocentric geocentric_;
};

// helmert: the similarity X' = T + (1 + s 10^-6) R X in geocentric metres,
// R the coordinate-frame rotation matrix (its transpose for the
// position-vector convention), linearised or, with +exact, the product of
// the three rotations; the inverse X = R^T (X' - T) / (1 + s 10^-6).  The
// fifteen-parameter form moves each parameter by its rate times the time
// since +t_epoch, at the point's time (none: +t_epoch itself).
struct HelmertValues {
  double t[3] = {};   // metres
  double r[3] = {};   // arc-seconds
  double s = 0.0;     // ppm
};

class Helmert final : public PipelineOperation {
 public:
  // timed_ is set when any rate is non-zero. Untimed points use fixed_, prepared once here from
  // the parameters at +t_epoch.
  Helmert(const HelmertValues& at, const HelmertValues& rate, double epoch, bool positionVector,
          bool exact)
      : at_(at), rate_(rate), epoch_(epoch), positionVector_(positionVector), exact_(exact) {
    timed_ = false;
    for (int k = 0; k < 3; ++k) timed_ = timed_ || rate.t[k] != 0.0 || rate.r[k] != 0.0;
    timed_ = timed_ || rate.s != 0.0;
    Prepare(at_, &fixed_);
  }
  void Forward(PointSet& p) const override { Apply(p, true); }
  void Inverse(PointSet& p) const override { Apply(p, false); }

 private:
  // Parameters ready to apply: translation, the 3×3 rotation and the scale factor.
  struct Matrix {
    double t[3];
    double m[3][3];  // the rotation applied forward
    double scale;
  };
  // Turns rotations from arc-seconds to radians, builds the coordinate-frame matrix, exact or
  // linearised, and transposes it for the position-vector convention. The scale is 1 + s·10^-6, so
  // s = 2 ppm gives 1.000002.
  void Prepare(const HelmertValues& v, Matrix* out) const {
    const double rx = v.r[0] * kRadiansPerArcSecond;
    const double ry = v.r[1] * kRadiansPerArcSecond;
    const double rz = v.r[2] * kRadiansPerArcSecond;
    double cf[3][3];  // coordinate frame
    if (exact_) {
      const double sf = std::sin(rx), cfx = std::cos(rx);
      const double st = std::sin(ry), ct = std::cos(ry);
      const double sp = std::sin(rz), cp = std::cos(rz);
      cf[0][0] = ct * cp;
      cf[0][1] = cfx * sp + sf * st * cp;
      cf[0][2] = sf * sp - cfx * st * cp;
      cf[1][0] = -ct * sp;
      cf[1][1] = cfx * cp - sf * st * sp;
      cf[1][2] = sf * cp + cfx * st * sp;
      cf[2][0] = st;
      cf[2][1] = -sf * ct;
      cf[2][2] = cfx * ct;
    } else {
      // The linearised form keeps ones on the diagonal and the angles off it; it differs from the
      // exact matrix only by terms in products and powers of the angles.
      cf[0][0] = 1.0;
      cf[0][1] = rz;
      cf[0][2] = -ry;
      cf[1][0] = -rz;
      cf[1][1] = 1.0;
      cf[1][2] = rx;
      cf[2][0] = ry;
      cf[2][1] = -rx;
      cf[2][2] = 1.0;
    }
    for (int i = 0; i < 3; ++i) {
      out->t[i] = v.t[i];
      for (int j = 0; j < 3; ++j) out->m[i][j] = positionVector_ ? cf[j][i] : cf[i][j];
    }
    out->scale = 1.0 + v.s * kPpm;
  }
  // In a timed transformation, a point with a finite, non-zero epoch gets its own matrix, each
  // parameter moved by rate × (t - epoch_). With +t_epoch=2010, +dx=0.001 and t = 2020.5, the x
  // translation grows by 0.0105 m. Other points use fixed_.
  void Apply(PointSet& p, bool forward) const {
    // Scratch reused across points; m points at it only for the point just prepared.
    Matrix timed;
    for (std::size_t i = 0; i < p.n; ++i) {
      if (!Sound(p.status[i])) continue;
      const Matrix* m = &fixed_;
      if (timed_ && p.t != nullptr && std::isfinite(p.t[i]) && p.t[i] != 0.0) {
        const double dt = p.t[i] - epoch_;
        HelmertValues v = at_;
        for (int k = 0; k < 3; ++k) {
          v.t[k] += rate_.t[k] * dt;
          v.r[k] += rate_.r[k] * dt;
        }
        v.s += rate_.s * dt;
        Prepare(v, &timed);
        m = &timed;
      }
      const double in[3] = {p.x[i], p.y[i], p.z[i]};
      double out[3];
      if (forward) {
        for (int r = 0; r < 3; ++r) {
          out[r] = m->t[r] +
                   m->scale * (m->m[r][0] * in[0] + m->m[r][1] * in[1] + m->m[r][2] * in[2]);
        }
      } else {
        // The inverse removes the translation, applies the transpose of the rotation and divides
        // by the scale, the forward formula's steps in reverse order.
        const double d[3] = {in[0] - m->t[0], in[1] - m->t[1], in[2] - m->t[2]};
        for (int r = 0; r < 3; ++r) {
          out[r] = (m->m[0][r] * d[0] + m->m[1][r] * d[1] + m->m[2][r] * d[2]) / m->scale;
        }
      }
      // A non-finite result fails the point and leaves its coordinates unchanged.
      if (!std::isfinite(out[0]) || !std::isfinite(out[1]) || !std::isfinite(out[2])) {
        p.status[i] = ZV_BAD_INPUT;
        continue;
      }
      p.x[i] = out[0];
      p.y[i] = out[1];
      p.z[i] = out[2];
    }
  }

  HelmertValues at_, rate_;
  double epoch_;
  bool positionVector_, exact_, timed_;
  Matrix fixed_;
};

// hgridshift: the first of the grids that holds a point shifts it.
class GridShift final : public PipelineOperation {
 public:
  // One grid of the step, with the direction it must be run in.
  struct Use {
    std::shared_ptr<const datum::HorizontalGrid> grid;
    bool reversed;  // the file runs the other way round from the step
  };
  explicit GridShift(std::vector<Use> grids) : grids_(std::move(grids)) {}
  void Forward(PointSet& p) const override { Apply(p, true); }
  void Inverse(PointSet& p) const override { Apply(p, false); }
  PipelineUnits Left() const override { return PipelineUnits::kRadians; }
  PipelineUnits Right() const override { return PipelineUnits::kRadians; }

 private:
  // Grids are tried in list order on degrees. kOutside moves on to the next grid, success shifts
  // the point, and any other status fails it without trying more grids. A point that no grid holds
  // ends with ZV_OUTSIDE_GRID. Status is written for every point tried, success included.
  void Apply(PointSet& p, bool forward) const {
    for (std::size_t i = 0; i < p.n; ++i) {
      if (!Sound(p.status[i])) continue;
      const double lon = p.x[i] * kDegreesPerRadian;
      const double lat = p.y[i] * kDegreesPerRadian;
      if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lat) > 90.0) {
        p.status[i] = ZV_BAD_INPUT;
        continue;
      }
      int status = ZV_OUTSIDE_GRID;
      for (const Use& use : grids_) {
        double outLon = 0.0;
        double outLat = 0.0;
        // A reversed file runs the other way: an inverse run calls a reversed grid's Forward, and
        // a forward run calls its Inverse.
        const bool run = forward != use.reversed;
        const datum::StepStatus s = run ? use.grid->Forward(lon, lat, &outLon, &outLat)
                                        : use.grid->Inverse(lon, lat, &outLon, &outLat);
        if (s == datum::StepStatus::kOutside) continue;
        if (s == datum::StepStatus::kOk) {
          p.x[i] = outLon * kRadiansPerDegree;
          p.y[i] = outLat * kRadiansPerDegree;
          status = ZV_OK;
        } else {
          status = s == datum::StepStatus::kNoConvergence ? ZV_NO_CONVERGENCE : ZV_NO_RESULT;
        }
        break;
      }
      p.status[i] = status;
    }
  }
  std::vector<Use> grids_;
};

// push / pop: components saved on and taken from the run's stacks.
class Stack final : public PipelineOperation {
 public:
  // push_ is true for push. With +inv the roles swap, so an inverted push pops and an inverted pop
  // pushes.
  Stack(bool push, const bool which[3]) : push_(push) {
    for (int k = 0; k < 3; ++k) which_[k] = which[k];
  }
  void Forward(PointSet& p) const override { Apply(p, push_); }
  void Inverse(PointSet& p) const override { Apply(p, !push_); }

 private:
  void Apply(PointSet& p, bool push) const {
    // With no stacks attached, push and pop do nothing; ProjPipeline::Run attaches fresh ones.
    if (p.stacks == nullptr) return;
    double* c[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      if (!which_[k]) continue;
      std::vector<double>& stack = p.stacks[k];
      if (push) {
        // Push saves all n values, failed points included, so a later pop of the same block lines
        // up value for value.
        stack.insert(stack.end(), c[k], c[k] + p.n);
      } else if (stack.size() >= p.n) {
        // An empty stack leaves the coordinate as it is.
        const std::size_t base = stack.size() - p.n;
        for (std::size_t i = 0; i < p.n; ++i) {
          // Only sound points take the saved value; failed points keep whatever the steps in
          // between left.
          if (Sound(p.status[i])) c[k][i] = stack[base + i];
        }
        // Cutting off the popped values returns the stack to its size before the matching push.
        stack.resize(base);
      }
    }
  }
  bool push_;
  bool which_[3];
};

// ---------------------------------------------------------------------------
// Building the operations from their parameters.

struct EllipsoidName {
  const char* name;
  double a;        // metres
  double rf;       // inverse flattening, or 0 with b
  double b;        // metres, where rf is 0
};

// The ellipsoids a step names with +ellps (and +datum's).
constexpr EllipsoidName kEllipsoids[] = {
    {"wgs84", 6378137.0, 298.257223563, 0.0},
    {"grs80", 6378137.0, 298.257222101, 0.0},
    {"wgs72", 6378135.0, 298.26, 0.0},
    {"wgs66", 6378145.0, 298.25, 0.0},
    {"intl", 6378388.0, 297.0, 0.0},
    {"krass", 6378245.0, 298.3, 0.0},
    {"clrk66", 6378206.4, 0.0, 6356583.8},
    {"clrk80", 6378249.145, 293.4663, 0.0},
    {"clrk80ign", 6378249.2, 293.4660212936269, 0.0},
    {"bessel", 6377397.155, 299.1528128, 0.0},
    {"bess_nam", 6377483.865280419, 299.1528128, 0.0},
    {"airy", 6377563.396, 0.0, 6356256.910},
    {"mod_airy", 6377340.189, 0.0, 6356034.446},
    {"grs67", 6378160.0, 298.2471674270, 0.0},
    {"aust_sa", 6378160.0, 298.25, 0.0},
    {"helmert", 6378200.0, 298.3, 0.0},
    {"evrst30", 6377276.345, 300.8017, 0.0},
    {"hough", 6378270.0, 297.0, 0.0},
    {"iau76", 6378140.0, 298.257, 0.0},
};

// The datums +datum names, by their ellipsoid.
constexpr std::pair<const char*, const char*> kDatumEllipsoids[] = {
    {"wgs84", "wgs84"}, {"nad83", "grs80"}, {"nad27", "clrk66"}, {"ggrs87", "grs80"},
    {"potsdam", "bessel"}, {"carthage", "clrk80ign"}, {"hermannskogel", "bessel"},
    {"ire65", "mod_airy"}, {"osgb36", "airy"}, {"nzgd49", "intl"},
};

// Used when none of +R, +a, +ellps and +datum is given.
constexpr char kDefaultEllipsoid[] = "grs80";

// Picks the ellipsoid by precedence: +R makes a sphere; otherwise +a together with, in this order,
// +rf, +f, +b or +es (none of them gives a sphere); otherwise +ellps; otherwise the ellipsoid of
// +datum; otherwise kDefaultEllipsoid. The result is {a, flattening}. An invalid value stops with
// a reason in why.
bool EllipsoidOf(const Parameters& p, datum::Ellipsoid* e, std::string* why) {
  double a = 0.0;
  if (const std::string* r = Find(p, "r")) {
    if (!ReadNumber(*r, &a) || !(a > 0.0)) {
      *why = "+R must be a positive number of metres";
      return false;
    }
    *e = {a, 0.0};
    return true;
  }
  if (const std::string* text = Find(p, "a")) {
    if (!ReadNumber(*text, &a) || !(a > 0.0)) {
      *why = "+a must be a positive number of metres";
      return false;
    }
    double v = 0.0;
    if (const std::string* rf = Find(p, "rf")) {
      if (!ReadNumber(*rf, &v) || !(v > 1.0)) {
        *why = "+rf must be a number above 1";
        return false;
      }
      *e = {a, 1.0 / v};
    } else if (const std::string* f = Find(p, "f")) {
      if (!ReadNumber(*f, &v) || !(v >= 0.0 && v < 1.0)) {
        *why = "+f must be a number in [0, 1)";
        return false;
      }
      *e = {a, v};
    } else if (const std::string* b = Find(p, "b")) {
      if (!ReadNumber(*b, &v) || !(v > 0.0 && v <= a)) {
        *why = "+b must be a positive number of metres, at most +a";
        return false;
      }
      *e = {a, (a - v) / a};
    } else if (const std::string* es = Find(p, "es")) {
      // From +es the flattening is 1 - sqrt(1 - es): +es=0.00669438 gives 1 - sqrt(0.99330562) ≈
      // 0.0033528.
      if (!ReadNumber(*es, &v) || !(v >= 0.0 && v < 1.0)) {
        *why = "+es must be a number in [0, 1)";
        return false;
      }
      *e = {a, 1.0 - std::sqrt(1.0 - v)};
    } else {
      *e = {a, 0.0};  // a sphere
    }
    return true;
  }
  std::string name = kDefaultEllipsoid;
  if (const std::string* ellps = Find(p, "ellps")) {
    // Names are matched lower-cased, so +ellps=WGS84 finds wgs84, and +ellps wins over +datum.
    name = Lower(*ellps);
  } else if (const std::string* d = Find(p, "datum")) {
    const std::string datumName = Lower(*d);
    name.clear();
    for (const auto& [datum, ellipsoid] : kDatumEllipsoids) {
      if (datumName == datum) name = ellipsoid;
    }
    // A +datum missing from kDatumEllipsoids is an error rather than a fall back to the default
    // ellipsoid.
    if (name.empty()) {
      *why = "+datum=" + *d + " is not a datum known here";
      return false;
    }
  }
  for (const EllipsoidName& known : kEllipsoids) {
    if (name != known.name) continue;
    *e = {known.a, known.rf != 0.0 ? 1.0 / known.rf : (known.a - known.b) / known.a};
    return true;
  }
  *why = "+ellps=" + name + " is not an ellipsoid known here";
  return false;
}

struct UnitName {
  const char* name;
  double factor;  // metres, or radians, per unit
  bool angular;
};

// The units of unitconvert, metres or radians per unit.
constexpr UnitName kUnits[] = {
    {"rad", 1.0, true},
    {"deg", 0.017453292519943296, true},
    {"grad", 0.015707963267948967, true},
    {"km", 1000.0, false},
    {"m", 1.0, false},
    {"dm", 0.1, false},
    {"cm", 0.01, false},
    {"mm", 0.001, false},
    {"kmi", 1852.0, false},
    {"in", 0.0254, false},
    {"ft", 0.3048, false},
    {"yd", 0.9144, false},
    {"mi", 1609.344, false},
    {"fath", 1.8288, false},
    {"ch", 20.1168, false},
    {"link", 0.201168, false},
    {"us-in", 1.0 / 39.37, false},
    {"us-ft", 1200.0 / 3937.0, false},
    {"us-yd", 3600.0 / 3937.0, false},
    {"us-ch", 79200.0 / 3937.0, false},
    {"us-mi", 6336000.0 / 3937.0, false},
    {"ind-yd", 0.91439523, false},
    {"ind-ft", 0.30479841, false},
    {"ind-ch", 20.11669506, false},
};

// Known names match exactly, so case matters (us-ft, not US-FT). Any other positive number is
// taken as metres per unit, with an empty name and not angular.
bool UnitOf(const std::string& text, UnitName* out) {
  for (const UnitName& u : kUnits) {
    if (text == u.name) {
      *out = u;
      return true;
    }
  }
  double v = 0.0;
  if (ReadNumber(text, &v) && v > 0.0) {
    *out = {"", v, false};
    return true;
  }
  return false;
}

using Made = std::unique_ptr<const PipelineOperation>;

// Builds the xy factor (axis 0) and the z factor (axis 1) as input factor over output factor.
// xy_in=deg, xy_out=rad gives 0.0174532925.../1, turning degrees into radians. A side not given
// copies the other, so a lone xy_in gives a factor of 1, and neither key gives 1 as well.
Made MakeUnitConvert(const Parameters& p, std::string* why) {
  double factors[2] = {1.0, 1.0};
  PipelineUnits units[2] = {PipelineUnits::kOther, PipelineUnits::kOther};
  const char* keys[2][2] = {{"xy_in", "xy_out"}, {"z_in", "z_out"}};
  for (int axis = 0; axis < 2; ++axis) {
    const std::string* in = Find(p, keys[axis][0]);
    const std::string* out = Find(p, keys[axis][1]);
    UnitName u[2] = {{"", 1.0, false}, {"", 1.0, false}};
    for (int side = 0; side < 2; ++side) {
      const std::string* text = side == 0 ? in : out;
      if (text == nullptr) continue;
      if (!UnitOf(*text, &u[side])) {
        *why = std::string("+") + keys[axis][side] + "=" + *text + " is no unit known here";
        return nullptr;
      }
      // z must be a length.
      if (axis == 1 && u[side].angular) {
        *why = std::string("+") + keys[axis][side] + " must be a unit of length";
        return nullptr;
      }
    }
    if (in != nullptr && out != nullptr && u[0].angular != u[1].angular) {
      *why = std::string("+") + keys[axis][0] + " and +" + keys[axis][1] +
             " are not both angles or both lengths";
      return nullptr;
    }
    if (in != nullptr && out == nullptr) u[1] = u[0];
    if (in == nullptr && out != nullptr) u[0] = u[1];
    factors[axis] = u[0].factor / u[1].factor;
    // Only the xy units are reported: kRadians for rad, kDegrees for deg, and kOther for every
    // other unit, lengths and plain numbers included.
    if (axis == 0) {
      for (int side = 0; side < 2; ++side) {
        const std::string name = u[side].name;
        units[side] = name == "rad"   ? PipelineUnits::kRadians
                      : name == "deg" ? PipelineUnits::kDegrees
                                      : PipelineUnits::kOther;
      }
    }
  }
  const std::string* tIn = Find(p, "t_in");
  const std::string* tOut = Find(p, "t_out");
  // Time units pass only when both are given and equal, so nothing needs converting, or when
  // neither is given.
  if ((tIn != nullptr || tOut != nullptr) && (tIn == nullptr || tOut == nullptr || *tIn != *tOut)) {
    *why = "time units (+t_in, +t_out) are not converted here";
    return nullptr;
  }
  return std::make_unique<UnitConvert>(factors[0], factors[1], units[0], units[1]);
}

// Reads +order (comma-separated signed axis numbers 1 to 4) or, when it is absent, +axis letters e
// w n s u d as ±1, ±2, ±3, into the from and sign arrays of AxisSwap. Two to four distinct axes
// are needed, and the time axis 4 may only stay unturned at place 4.
Made MakeAxisSwap(const Parameters& p, std::string* why) {
  std::vector<int> order;
  if (const std::string* text = Find(p, "order")) {
    std::size_t start = 0;
    // The loop runs while start ≤ size, so a trailing comma yields an empty piece, which
    // ReadNumber refuses.
    while (start <= text->size()) {
      const std::size_t comma = std::min(text->find(',', start), text->size());
      double v = 0.0;
      if (!ReadNumber(text->substr(start, comma - start), &v) || v != std::trunc(v) ||
          std::fabs(v) < 1.0 || std::fabs(v) > 4.0) {
        *why = "+order must list axes 1 to 4, each signed or not (+order=2,1)";
        return nullptr;
      }
      order.push_back(static_cast<int>(v));
      start = comma + 1;
    }
  } else if (const std::string* axis = Find(p, "axis")) {
    for (const char c : Lower(*axis)) {
      const int k = c == 'e' ? 1 : c == 'w' ? -1 : c == 'n' ? 2 : c == 's' ? -2 : c == 'u' ? 3
                    : c == 'd' ? -3 : 0;
      if (k == 0) {
        *why = "+axis must be written with the letters e w n s u d (+axis=neu)";
        return nullptr;
      }
      order.push_back(k);
    }
  } else {
    *why = "+order or +axis is missing";
    return nullptr;
  }
  if (order.size() < 2 || order.size() > 4) {
    *why = "+order and +axis name two to four axes";
    return nullptr;
  }
  // Indexed by axis number 1 to 4; index 0 is unused.
  bool seen[5] = {};
  for (const int k : order) {
    const int a = std::abs(k);
    if (seen[a]) {
      *why = "an axis is named twice";
      return nullptr;
    }
    seen[a] = true;
  }
  int from[3] = {0, 1, 2};
  double sign[3] = {1.0, 1.0, 1.0};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int a = std::abs(order[i]);
    // i == 3 is place 4 and a == 4 is axis 4: either is accepted only as +4 at place 4.
    if (i == 3 || a == 4) {
      if (i == 3 && order[i] == 4) continue;
      *why = "the time axis cannot be moved or turned here";
      return nullptr;
    }
    from[i] = a - 1;
    sign[i] = order[i] < 0 ? -1.0 : 1.0;
  }
  // The axes not listed keep their place; one listed elsewhere must be
  // moved from a place listed too.
  for (std::size_t i = order.size(); i < 3; ++i) {
    if (seen[i + 1]) {
      *why = "the axes named do not make a permutation of the first ones";
      return nullptr;
    }
  }
  return std::make_unique<AxisSwap>(from, sign);
}

// Only the ellipsoid parameters are read.
Made MakeCart(const Parameters& p, std::string* why) {
  datum::Ellipsoid e{};
  if (!EllipsoidOf(p, &e, why)) return nullptr;
  return std::make_unique<Cart>(e);
}

// Reads the seven values, their seven rates and +t_epoch, each 0 when absent, so a
// translation-only step needs only +x, +y and +z. +convention is required only when a rotation or
// a rotation rate is non-zero.
Made MakeHelmert(const Parameters& p, std::string* why) {
  HelmertValues at;
  HelmertValues rate;
  double epoch = 0.0;
  const std::pair<const char*, double*> numbers[] = {
      {"x", &at.t[0]},      {"y", &at.t[1]},      {"z", &at.t[2]},      {"rx", &at.r[0]},
      {"ry", &at.r[1]},     {"rz", &at.r[2]},     {"s", &at.s},         {"dx", &rate.t[0]},
      {"dy", &rate.t[1]},   {"dz", &rate.t[2]},   {"drx", &rate.r[0]},  {"dry", &rate.r[1]},
      {"drz", &rate.r[2]},  {"ds", &rate.s},      {"t_epoch", &epoch}};
  for (const auto& [key, value] : numbers) {
    const std::string* text = Find(p, key);
    if (text != nullptr && !ReadNumber(*text, value)) {
      *why = std::string("+") + key + "=" + *text + " is not a number";
      return nullptr;
    }
  }
  for (const char* refused : {"theta", "transpose", "t_obs"}) {
    if (Has(p, refused)) {
      *why = std::string("+") + refused + " is not supported here";
      return nullptr;
    }
  }
  bool rotates = false;
  for (int k = 0; k < 3; ++k) rotates = rotates || at.r[k] != 0.0 || rate.r[k] != 0.0;
  bool positionVector = false;
  if (const std::string* convention = Find(p, "convention")) {
    if (*convention == "position_vector") {
      positionVector = true;
    } else if (*convention != "coordinate_frame") {
      *why = "+convention must be position_vector or coordinate_frame";
      return nullptr;
    }
  } else if (rotates) {
    *why = "+convention (position_vector or coordinate_frame) is needed with rotations";
    return nullptr;
  }
  // The scale 1 + s·10^-6 must stay positive: s = -1e6 gives 0 and is refused.
  if (!(1.0 + at.s * kPpm > 0.0)) {
    *why = "+s makes the scale zero or negative";
    return nullptr;
  }
  return std::make_unique<Helmert>(at, rate, epoch, positionVector, Has(p, "exact"));
}

// Names of a grid: itself, then the names the registry gives the same file
// (EPSG's and other spellings) with whether each runs the other way round.
std::vector<datum::GridName> GridNames(const DatumData& data, const std::string& name) {
  // Starts with the name as given, not reversed. For each grid record of the registry that lists
  // that name (case-insensitive), it adds the record's other names not yet present, reversed when
  // their direction differs from the given name's. If a record lists A forward and B inverse,
  // asking for A yields A, then B reversed.
  std::vector<datum::GridName> names{{name, false}};
  const datum::Registry* registry = data.Registry();
  if (registry == nullptr) return names;
  const std::string folded = Lower(name);
  for (const datum::OperationRecord& record : registry->Operations()) {
    if (record.kind != datum::OperationKind::kGrid) continue;
    bool inverse = false;
    bool listed = false;
    for (const datum::GridName& g : record.grids) {
      if (Lower(g.name) == folded) {
        listed = true;
        inverse = g.inverse;
      }
    }
    if (!listed) continue;
    for (const datum::GridName& g : record.grids) {
      bool seen = false;
      for (const datum::GridName& have : names) seen = seen || Lower(have.name) == Lower(g.name);
      if (!seen) names.push_back({g.name, g.inverse != inverse});
    }
  }
  return names;
}

// +grids is a comma list, and a leading '@' makes a grid optional, skipped when missing. A name
// with a slash or backslash is opened as a path and never reversed; any other name is looked up
// through the registry's alias names. A missing required grid fails the step, as does a list whose
// grids are all optional and all missing.
Made MakeGridShift(const Parameters& p, const DatumData* data, std::string* why) {
  const std::string* list = Find(p, "grids");
  if (list == nullptr || list->empty()) {
    *why = "+grids is missing";
    return nullptr;
  }
  for (const char* refused : {"t_epoch", "t_final"}) {
    if (Has(p, refused)) {
      *why = std::string("+") + refused + " (a grid shift in time) is not supported here";
      return nullptr;
    }
  }
  // The data directory is required even when every grid is given as a path.
  if (data == nullptr) {
    *why = "no data directory to find the grids in";
    return nullptr;
  }
  std::vector<GridShift::Use> uses;
  std::size_t start = 0;
  while (start <= list->size()) {
    const std::size_t comma = std::min(list->find(',', start), list->size());
    std::string name = list->substr(start, comma - start);
    start = comma + 1;
    const bool optional = !name.empty() && name.front() == '@';
    if (optional) name.erase(0, 1);
    // Empty pieces, as in "a,,b" or a bare "@", are skipped.
    if (name.empty()) continue;
    datum::FoundGrid found;
    bool reversed = false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) {
      found.grid = datum::HorizontalGrid::Open(name, &found.why);
    } else {
      const std::vector<datum::GridName> names = GridNames(*data, name);
      found = data->FindGrid(names);
      if (found.grid != nullptr) {
        // FoundGrid::inverse says the file found runs the other way from
        // the first name's.
        reversed = found.inverse;
      }
    }
    // An empty found.why means the file was not found; otherwise it was found but could not be
    // read, and the message says which.
    if (found.grid == nullptr) {
      if (optional) continue;
      *why = "grid " + name + (found.why.empty() ? " is not installed (the data directory is " +
                                                       data->DataDir() + ")"
                                                 : " cannot be read: " + found.why);
      return nullptr;
    }
    uses.push_back({found.grid, reversed});
  }
  if (uses.empty()) {
    *why = "none of the optional grids of +grids is installed";
    return nullptr;
  }
  return std::make_unique<GridShift>(std::move(uses));
}

// +v_1 to +v_3 pick x, y and z; with none of them the step uses no stack and does nothing.
Made MakeStack(bool push, const Parameters& p, std::string* why) {
  bool which[3] = {Has(p, "v_1"), Has(p, "v_2"), Has(p, "v_3")};
  if (Has(p, "v_4")) {
    *why = "+v_4 (the time) cannot be saved here";
    return nullptr;
  }
  return std::make_unique<Stack>(push, which);
}

// Operations of the other kinds that are not run here, by name.
constexpr const char* kNotSupported[] = {
    "vgridshift", "deformation", "xyzgridshift", "gridshift", "tinshift", "molodensky",
    "affine", "geogoffset", "set", "topocentric", "vertoffset", "horner", "defmodel",
    "geoc", "latlon", "lonlat", "longlat", "latlong", "noop_3d", "tpeqd"};

// Dispatches on the lower-cased step name. Names in kNotSupported are refused, and every other
// name goes to MakePipelineProjection.
Made MakeOperation(const PipelineStepText& step, const DatumData* data, std::string* why) {
  const std::string& name = step.name;
  const Parameters& p = step.parameters;
  if (name == "noop") return std::make_unique<Noop>();
  if (name == "unitconvert") return MakeUnitConvert(p, why);
  if (name == "axisswap") return MakeAxisSwap(p, why);
  if (name == "cart") return MakeCart(p, why);
  if (name == "helmert") return MakeHelmert(p, why);
  if (name == "hgridshift") return MakeGridShift(p, data, why);
  if (name == "push" || name == "pop") return MakeStack(name == "push", p, why);
  for (const char* refused : kNotSupported) {
    if (name == refused) {
      *why = "the operation is not supported here";
      return nullptr;
    }
  }
  return MakePipelineProjection(step, why);
}

}  // namespace

// ---------------------------------------------------------------------------

bool SplitPipelineText(std::string_view text, std::vector<PipelineStepText>* steps,
                       std::string* why) {
  // Parses the words in order. Without +proj=pipeline, all words describe one step. With it, the
  // words before the first +step are global: +inv there inverts the whole pipeline, and other keys
  // become defaults copied into every step that lacks them. On success the result holds at least
  // one step, and each step has a name.
  steps->clear();
  const std::vector<std::string> words = Words(text);
  if (words.empty()) {
    *why = "the pipeline text is empty";
    return false;
  }
  bool pipeline = false;
  bool inverse = false;
  Parameters global;
  std::vector<PipelineStepText> out;
  PipelineStepText* current = nullptr;
  PipelineStepText single;
  for (const std::string& word : words) {
    std::string key;
    std::string value;
    if (!SplitWord(word, &key, &value)) {
      *why = "the word '" + word + "' names no parameter";
      return false;
    }
    // +proj=pipeline may appear only once, before any word that gives a step a name or a
    // parameter.
    if (key == "proj" && Lower(value) == "pipeline") {
      if (pipeline || current != nullptr || !single.name.empty() || !single.parameters.empty()) {
        *why = "+proj=pipeline may only open the text (pipelines do not nest)";
        return false;
      }
      pipeline = true;
      continue;
    }
    if (key == "step") {
      if (!pipeline) {
        *why = "+step outside a pipeline (the text must begin with +proj=pipeline)";
        return false;
      }
      out.emplace_back();
      current = &out.back();
      continue;
    }
    PipelineStepText* target = current;
    // current is null both before the first +step and in text without a pipeline; only the second
    // case uses single.
    if (target == nullptr && !pipeline) target = &single;
    if (key == "init") {
      *why = "+init files are not read here";
      return false;
    }
    if (target == nullptr) {
      // Before the first step of a pipeline.
      if (key == "inv") {
        inverse = !inverse;
      } else if (key == "proj" || key == "omit_fwd" || key == "omit_inv") {
        *why = "+" + key + " before the first +step of a pipeline";
        return false;
      } else {
        global.emplace_back(key, value);
      }
      continue;
    }
    if (key == "inv") {
      // +inv toggles, so "+inv +inv" leaves the step forward.
      target->inverse = !target->inverse;
    } else if (key == "omit_fwd") {
      target->omitForward = true;
    } else if (key == "omit_inv") {
      target->omitInverse = true;
    } else if (key == "proj") {
      if (!target->name.empty()) {
        *why = "a step names two operations (+proj=" + target->name + " and +proj=" + value + ")";
        return false;
      }
      if (value.empty()) {
        *why = "+proj has no value";
        return false;
      }
      // Operation names are lower-cased; parameter values are not.
      target->name = Lower(value);
    } else {
      target->parameters.emplace_back(key, value);
    }
  }
  if (!pipeline) {
    out.push_back(std::move(single));
  } else if (out.empty()) {
    *why = "the pipeline has no +step";
    return false;
  }
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].name.empty()) {
      *why = "step " + std::to_string(i + 1) + " names no operation (+proj=)";
      return false;
    }
    // A step's own value wins over a global one: in "+proj=pipeline +ellps=intl +step +proj=cart
    // +step +proj=cart +ellps=wgs84" the first cart gets intl and the second keeps wgs84.
    for (const auto& g : global) {
      if (!Has(out[i].parameters, g.first)) out[i].parameters.push_back(g);
    }
  }
  // Inverting the whole pipeline runs the steps backwards, each in its other direction. omit_fwd
  // and omit_inv swap because each step's forward run is now its inverse one.
  if (inverse) {
    std::reverse(out.begin(), out.end());
    for (PipelineStepText& s : out) {
      s.inverse = !s.inverse;
      std::swap(s.omitForward, s.omitInverse);
    }
  }
  *steps = std::move(out);
  return true;
}

// Writes a single forward step on its own, and anything else as +proj=pipeline with one +step per
// step and +inv where the step is inverted. Flags with empty values are written bare, and global
// parameters appear inside each step they were merged into.
std::string WritePipelineText(const std::vector<PipelineStepText>& steps) {
  const auto parameters = [](const PipelineStepText& s) {
    std::string text = "+proj=" + s.name;
    for (const auto& [key, value] : s.parameters) {
      text += " +" + key;
      if (!value.empty()) text += "=" + value;
    }
    if (s.omitForward) text += " +omit_fwd";
    if (s.omitInverse) text += " +omit_inv";
    return text;
  };
  if (steps.size() == 1 && !steps[0].inverse) return parameters(steps[0]);
  std::string text = "+proj=pipeline";
  for (const PipelineStepText& s : steps) {
    text += " +step";
    if (s.inverse) text += " +inv";
    text += ' ';
    text += parameters(s);
  }
  return text;
}

ProjPipeline::~ProjPipeline() = default;

// Builds one operation per step and fails with "step N (+proj=name): reason" at the first step
// that cannot be built or cannot run inverted. SplitPipelineText returns at least one step on
// success, so front() and back() exist.
std::unique_ptr<const ProjPipeline> ProjPipeline::Open(std::string_view text,
                                                       const DatumData* data, std::string* why) {
  std::vector<PipelineStepText> steps;
  if (!SplitPipelineText(text, &steps, why)) return nullptr;
  std::unique_ptr<ProjPipeline> pipeline(new ProjPipeline());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PipelineStepText& s = steps[i];
    std::string problem;
    Prepared prepared;
    prepared.operation = MakeOperation(s, data, &problem);
    const std::string label = "step " + std::to_string(i + 1) + " (" + (s.inverse ? "+inv " : "") +
                              "+proj=" + s.name + ")";
    if (prepared.operation == nullptr) {
      *why = label + ": " + problem;
      return nullptr;
    }
    if (s.inverse && !prepared.operation->HasInverse()) {
      *why = label + ": the operation has no inverse";
      return nullptr;
    }
    prepared.inverse = s.inverse;
    prepared.omitForward = s.omitForward;
    prepared.omitInverse = s.omitInverse;
    pipeline->steps_.push_back(std::move(prepared));
  }
  const Prepared& first = pipeline->steps_.front();
  const Prepared& last = pipeline->steps_.back();
  // An inverted end step is read from its other end: the input is the first step's Right when that
  // step runs inverted, and the output is the last step's Left.
  pipeline->input_ = first.inverse ? first.operation->Right() : first.operation->Left();
  pipeline->output_ = last.inverse ? last.operation->Left() : last.operation->Right();
  // text_ holds the parsed steps written back, with the globals merged and a whole-pipeline +inv
  // applied.
  pipeline->text_ = WritePipelineText(steps);
  return pipeline;
}

// The stacks are made fresh for each call, so a push in one call is never popped in another. Steps
// with omitForward are skipped, and the rest run forward or inverse as prepared.
void ProjPipeline::Run(PointSet& points) const {
  std::vector<double> stacks[3];
  PointSet p = points;
  p.stacks = stacks;
  for (const Prepared& step : steps_) {
    if (step.omitForward) continue;
    if (step.inverse) {
      step.operation->Inverse(p);
    } else {
      step.operation->Forward(p);
    }
  }
}

// Drops adjacent pairs in which the second step undoes the first. Kept steps form a stack, so
// pairs that meet once an inner pair is gone also cancel. Degrees in and out with no datum steps
// give axisswap, unitconvert deg→rad, unitconvert rad→deg, axisswap, and all four go.
void DropCancellingSteps(std::vector<PipelineStepText>* steps) {
  const auto undoes = [](const PipelineStepText& a, const PipelineStepText& b) {
    // Steps with omit flags or different directions never cancel.
    if (a.name != b.name || a.inverse != b.inverse || a.omitForward || a.omitInverse ||
        b.omitForward || b.omitInverse) {
      return false;
    }
    if (a.name == "axisswap") {
      const std::string* x = Find(a.parameters, "order");
      const std::string* y = Find(b.parameters, "order");
      // Only two axisswap steps with +order=2,1 as their sole parameter count, since that swap is
      // its own inverse.
      return a.parameters.size() == 1 && b.parameters.size() == 1 && x != nullptr &&
             y != nullptr && *x == "2,1" && *y == "2,1";
    }
    if (a.name == "unitconvert") {
      const std::string* inA = Find(a.parameters, "xy_in");
      const std::string* outA = Find(a.parameters, "xy_out");
      const std::string* inB = Find(b.parameters, "xy_in");
      const std::string* outB = Find(b.parameters, "xy_out");
      // Two unitconvert steps cancel only when each has just xy_in and xy_out, and the values are
      // swapped between them.
      return a.parameters.size() == 2 && b.parameters.size() == 2 && inA != nullptr &&
             outA != nullptr && inB != nullptr && outB != nullptr && *inA == *outB &&
             *outA == *inB;
    }
    return false;
  };
  std::vector<PipelineStepText> kept;
  for (PipelineStepText& step : *steps) {
    if (!kept.empty() && undoes(kept.back(), step)) {
      kept.pop_back();
    } else {
      kept.push_back(std::move(step));
    }
  }
  *steps = std::move(kept);
}

namespace {

// A number in the fewest digits (12 at least) that read back to it within
// a part in 10^15: the registry's values, some of them converted from
// other units, as they were published.
std::string NumberText(double v) {
  // Tries 12 to 17 significant digits and keeps the first that reads back within 1e-15 relative:
  // 6378137 is written "6378137" and 0.1 "0.1". Zero passes at 12 digits, and a value that never
  // passes keeps its 17-digit form.
  char text[40];
  for (int digits = 12; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    if (std::fabs(std::strtod(text, nullptr) - v) <= 1e-15 * std::fabs(v)) break;
  }
  return text;
}

PipelineStepText StepOf(std::string name, Parameters parameters, bool inverse = false) {
  PipelineStepText step;
  step.name = std::move(name);
  step.parameters = std::move(parameters);
  step.inverse = inverse;
  return step;
}

// A zero flattening is written as a sphere with +r; otherwise +a is written with +rf as the
// reciprocal of the flattening.
Parameters EllipsoidParameters(const datum::Ellipsoid& e) {
  if (e.f == 0.0) return {{"r", NumberText(e.a)}};
  return {{"a", NumberText(e.a)}, {"rf", NumberText(1.0 / e.f)}};
}

// The steps that take a side's coordinates to geographic radians (forward)
// or give them (`toSide`).
bool SideSteps(const zv_context& context, const PipelineSide& side, bool toSide,
               std::vector<PipelineStepText>* out, std::string* why) {
  // A geographic side (no zone) in degrees or grads becomes axisswap +order=2,1 followed by
  // unitconvert to radians. A zone side becomes the inverse of its catalogue projection, with its
  // grid units rewritten from metresPerGridUnit. A side the text cannot express stops with a
  // reason.
  std::vector<PipelineStepText> steps;
  if (side.zone == nullptr) {
    if (side.arcSeconds) {
      *why = "a geographic side in arc-seconds is not written as a pipeline";
      return false;
    }
    if (side.primeMeridianDeg != 0.0) {
      *why = "a geographic side whose prime meridian is not Greenwich is not written as a "
             "pipeline";
      return false;
    }
    // 0.9 degrees per unit is the grad.
    const char* unit = side.degreesPerUnit == 1.0   ? "deg"
                       : side.degreesPerUnit == 0.9 ? "grad"
                                                    : nullptr;
    if (unit == nullptr) {
      *why = "a geographic side in an angle unit other than degrees and grads is not written "
             "as a pipeline";
      return false;
    }
    steps.push_back(StepOf("axisswap", {{"order", "2,1"}}));
    steps.push_back(StepOf("unitconvert", {{"xy_in", unit}, {"xy_out", "rad"}}));
  } else {
    const zv_zone& zone = *side.zone;
    if (zone.row < 0 || zone.row >= static_cast<int>(context.catalogue.size())) {
      *why = "a zone without a catalogue definition is not written as a pipeline";
      return false;
    }
    const CatalogueRow& row = context.catalogue[static_cast<std::size_t>(zone.row)];
    if (zone.valuesFromCall) {
      *why = std::string(row.name) + " takes values from the call: not written as a pipeline";
      return false;
    }
    if (zone.westing || zone.southing) {
      *why = std::string(row.name) + " counts its axes west or south: not written as a pipeline";
      return false;
    }
    std::vector<PipelineStepText> definition;
    std::string problem;
    // The catalogue definition must parse to one forward step; its units, to_meter, axis and south
    // keys are replaced below from the zone itself.
    if (row.definition.empty() || !SplitPipelineText(row.definition, &definition, &problem) ||
        definition.size() != 1 || definition[0].inverse) {
      *why = std::string(row.name) + " has no definition to write";
      return false;
    }
    PipelineStepText projection = std::move(definition[0]);
    Parameters kept;
    for (auto& parameter : projection.parameters) {
      if (parameter.first != "units" && parameter.first != "to_meter" &&
          parameter.first != "axis" && parameter.first != "south") {
        kept.push_back(std::move(parameter));
      }
    }
    // A southern zone is expressed with +south, which is allowed only on utm.
    if (zone.south) {
      if (projection.name != "utm") {
        *why = std::string(row.name) + " has a southern false northing only a UTM zone can write";
        return false;
      }
      kept.emplace_back("south", "");
    }
    const double m = zone.metresPerGridUnit;
    // The two foot lengths get their unit names; any other length besides the metre is written as
    // +to_meter with NumberText's digits.
    if (m == units::kExactUsFootMetres) {
      kept.emplace_back("units", "us-ft");
    } else if (m == units::kInternationalFootMetres) {
      kept.emplace_back("units", "ft");
    } else if (m != 1.0) {
      kept.emplace_back("to_meter", NumberText(m));
    }
    projection.parameters = std::move(kept);
    // The projection runs inverse here, from the side's grid coordinates to geographic radians.
    projection.inverse = true;
    steps.push_back(std::move(projection));
  }
  // For the target side, the steps run in reverse order, each in its other direction. unitconvert
  // then swaps its xy_in and xy_out values (parameters[0] and [1], as written above), and axisswap
  // +order=2,1 is its own inverse, so neither needs +inv. This also lets DropCancellingSteps pair
  // them with the source side's steps.
  if (toSide) {
    std::reverse(steps.begin(), steps.end());
    for (PipelineStepText& step : steps) step.inverse = !step.inverse;
    // unitconvert and axisswap are written the other way round rather
    // than with +inv.
    for (PipelineStepText& step : steps) {
      if (step.name == "unitconvert") {
        std::swap(step.parameters[0].second, step.parameters[1].second);
        step.inverse = false;
      } else if (step.name == "axisswap") {
        step.inverse = false;
      }
    }
  }
  out->insert(out->end(), steps.begin(), steps.end());
  return true;
}

// The Helmert transformation of an EPSG record between cart steps.
bool HelmertSteps(const datum::Registry& registry, const datum::OperationRecord& record,
                  bool reversed, std::vector<PipelineStepText>* out, std::string* why) {
  // Writes only EPSG records of the geocentric translation, position vector and coordinate frame
  // methods, and none that are time-dependent. The Helmert step sits between cart steps on each
  // system's ellipsoid, and push and pop of +v_3 keep the point's third coordinate across the
  // shift.
  const datum::HelmertParameters& h = record.helmert;
  const int method = datum::GeographicForm(record.method);
  if (datum::IsTimeDependentMethod(record.method) ||
      (method != datum::kMethodGeocentricTranslations &&
       method != datum::kMethodPositionVector && method != datum::kMethodCoordinateFrame)) {
    *why = "EPSG:" + std::to_string(record.code) + " (" + record.name +
           ") is of a method not written as a pipeline (method " +
           std::to_string(record.method) + ")";
    return false;
  }
  const datum::GeographicCrs* source = registry.Crs(record.sourceCrs);
  const datum::GeographicCrs* target = registry.Crs(record.targetCrs);
  if (source == nullptr || target == nullptr) {
    *why = "EPSG:" + std::to_string(record.code) + " names a system the registry lacks";
    return false;
  }
  Parameters helmert;
  const std::pair<const char*, double> values[] = {{"x", h.tx}, {"y", h.ty}, {"z", h.tz}};
  for (const auto& [key, value] : values) helmert.emplace_back(key, NumberText(value));
  // A translation-only record writes no rotations and no +convention, which MakeHelmert accepts
  // because nothing rotates.
  if (method != datum::kMethodGeocentricTranslations) {
    const std::pair<const char*, double> rotations[] = {
        {"rx", h.rx}, {"ry", h.ry}, {"rz", h.rz}, {"s", h.ds}};
    for (const auto& [key, value] : rotations) helmert.emplace_back(key, NumberText(value));
    helmert.emplace_back("convention", method == datum::kMethodPositionVector
                                           ? "position_vector"
                                           : "coordinate_frame");
  }
  // Reversed, the point starts on the target system: the first cart uses that system's ellipsoid
  // and the Helmert step is written with +inv.
  const datum::Ellipsoid& first = reversed ? target->ellipsoid : source->ellipsoid;
  const datum::Ellipsoid& last = reversed ? source->ellipsoid : target->ellipsoid;
  out->push_back(StepOf("push", {{"v_3", ""}}));
  out->push_back(StepOf("cart", EllipsoidParameters(first)));
  out->push_back(StepOf("helmert", std::move(helmert), reversed));
  out->push_back(StepOf("cart", EllipsoidParameters(last), true));
  out->push_back(StepOf("pop", {{"v_3", ""}}));
  return true;
}

bool DatumSteps(const zv_context& context, const datum::Operation& op,
                std::vector<PipelineStepText>* out, std::string* why) {
  if (op.steps.empty()) return true;  // two systems of one datum
  // Only a single direct step with one registry code is written; chains through an intermediate
  // datum are refused.
  if (op.stepCount != 1 || op.codes.size() != 1 || op.steps.size() != 1) {
    *why = "the datum step " + op.code + " runs through another datum: not written as a pipeline";
    return false;
  }
  const datum::Registry* registry = context.datum->Registry();
  const datum::OperationRecord* record =
      registry != nullptr ? registry->Operation(op.codes[0]) : nullptr;
  const datum::RunStep& run = op.steps[0];
  if (record == nullptr) {
    *why = "the datum step " + op.code + " is not in the registry";
    return false;
  }
  switch (run.kind) {
    case datum::RunStep::Kind::kNull:
      return true;
    case datum::RunStep::Kind::kHelmert:
      if (record->kind != datum::OperationKind::kHelmert) break;
      return HelmertSteps(*registry, *record, op.reversed, out, why);
    case datum::RunStep::Kind::kGrid: {
      // The grid is written by file name alone, so MakeGridShift finds it again through the data
      // directory and its alias names.
      if (op.grids.size() != 1 || op.grids[0].path.empty()) break;
      const std::string& path = op.grids[0].path;
      const std::size_t slash = path.find_last_of("/\\");
      const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
      out->push_back(StepOf("hgridshift", {{"grids", file}}, run.inverse));
      return true;
    }
    case datum::RunStep::Kind::kOffsets:
      // Offsets, and a run step whose kind does not match its record, fall through to the refusal
      // below.
      break;
  }
  *why = "the datum step " + op.code + " (" + op.name + ") is not written as a pipeline";
  return false;
}

}  // namespace

// The text runs the from side forward to radians, then the datum steps, then the to side inverted.
// With no datum operation the sides meet directly and may cancel down to +proj=noop.
bool WriteSidesPipeline(const zv_context& context, const PipelineSide& from,
                        const PipelineSide& to, const datum::Operation* operation,
                        std::string* text, std::string* why) {
  std::vector<PipelineStepText> steps;
  if (!SideSteps(context, from, false, &steps, why)) return false;
  if (operation != nullptr && !DatumSteps(context, *operation, &steps, why)) return false;
  if (!SideSteps(context, to, true, &steps, why)) return false;
  DropCancellingSteps(&steps);
  *text = steps.empty() ? std::string("+proj=noop") : WritePipelineText(steps);
  return true;
}

// Runs a built pipeline as a Step: a and b become x and y, z is a zero array, and the block's
// epochs feed timed Helmert steps. Points that enter with non-finite values fail as ZV_BAD_INPUT,
// and points a step leaves non-finite without failing them are marked ZV_NO_RESULT.
void ProjPipelineStep::Run(Block& block) const {
  // Block::c is not passed to the pipeline.
  std::vector<double> z(block.n, 0.0);  // height 0 in, dropped out
  PointSet points;
  points.n = block.n;
  points.x = block.a;
  points.y = block.b;
  points.z = z.data();
  points.t = block.epoch;
  points.status = block.status;
  for (std::size_t i = 0; i < block.n; ++i) {
    if (Sound(block.status[i]) && (!std::isfinite(block.a[i]) || !std::isfinite(block.b[i]))) {
      block.status[i] = ZV_BAD_INPUT;
    }
  }
  pipeline_->Run(points);
  for (std::size_t i = 0; i < block.n; ++i) {
    if (Sound(block.status[i]) && (!std::isfinite(block.a[i]) || !std::isfinite(block.b[i]))) {
      block.status[i] = ZV_NO_RESULT;
    }
  }
}

}  // namespace zonvert::engine
