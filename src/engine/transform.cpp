// Transformers: a source and a target side (a zone or a geographic
// system) and the datum step between them, run block by block through the
// engine's batch functions.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "engine/context.h"
#include "projections/units.h"
#include "zv.h"

namespace {

using zonvert::engine::IsSoundGeographic;
using zonvert::engine::kNaN;
using zonvert::engine::SetError;

constexpr size_t kBlock = 512;             // points converted per stage call

constexpr char kNad27[] = "nad27";
constexpr char kNad83[] = "nad83";
constexpr char kWgs84[] = "wgs84";
constexpr char kWgs72[] = "wgs72";
constexpr char kNad27Code[] = "6267";  // EPSG datum codes of NAD 27 and NAD 83 (1986)
constexpr char kNad83Code[] = "6269";

struct Side {
  bool geographic = false;
  zv_zone* zone = nullptr;  // owned; degrees inside, the caller's grid unit outside
  bool arcSeconds = false;  // geographic side: angles in arc-seconds
  std::string datum;        // "" when not known
  std::string datumCode;    // EPSG datum code, "" when not known
  std::string name;         // as the caller gave it
};

// Opens one side.  False with a message and an error code.
bool OpenSide(const zv_context* context, const char* name, const zv_zone_options& options,
              Side* side, int* code, std::string* why) {
  side->name = name;
  const long row = zv_catalogue_find(context, name);
  zv_catalogue_row entry{};
  if (row >= 0 && zv_catalogue_row_at(context, static_cast<size_t>(row), &entry) &&
      std::strcmp(entry.family, "geog") == 0) {
    if (options.angle_unit != ZV_DEGREE && options.angle_unit != ZV_ARC_SECOND) {
      *code = ZV_ERR_ARGUMENT;
      *why = "angle_unit must be ZV_DEGREE or ZV_ARC_SECOND";
      return false;
    }
    side->geographic = true;
    side->arcSeconds = options.angle_unit == ZV_ARC_SECOND;
    side->datum = entry.datum;
    side->datumCode = entry.datum_code;
    return true;
  }
  zv_zone_options inside = options;
  inside.angle_unit = ZV_DEGREE;
  char error[512];
  side->zone = zv_zone_open_ex(context, name, &inside, code, error, sizeof error);
  if (side->zone == nullptr) {
    *why = error;
    return false;
  }
  zv_zone_info info;
  zv_zone_describe(side->zone, &info);
  side->datum = info.datum;
  side->datumCode = info.datum_code;
  if (side->datum == "none") side->datum.clear();
  return true;
}

// How far apart two datums put the same point, as a phrase: the error a
// conversion makes that leaves the datum step out.  NADCON's own shifts
// (27 to 83) reach about 100 m in the conterminous United States, 100-240 m
// in Alaska and 450 m in Hawaii; NAD 83 and WGS 84 differ by 1-2 m.
std::string DatumGap(const std::string& a, const std::string& b) {
  const auto pair = [&](const char* x, const char* y) {
    return (a == x && b == y) || (a == y && b == x);
  };
  if (pair(kNad27, kNad83) || pair(kNad27, kWgs84)) {
    return "tens of metres to a few hundred (up to about 100 m in the conterminous United States, "
           "100-240 m in Alaska, 450 m in Hawaii)";
  }
  if (pair(kNad83, kWgs84)) return "about 1-2 m (their realizations drift apart by centimetres a year)";
  if (pair(kWgs72, kWgs84) || pair(kWgs72, kNad83)) return "up to about 20 m";
  if (a.empty() || b.empty()) return "an unknown amount: datums differ by metres to hundreds of metres";
  return "metres to hundreds of metres, depending on the datums and the place";
}

std::string DatumLabel(const Side& side) {
  return side.name + (side.datum.empty() ? " (datum not known)" : " (" + side.datum + ")");
}

// The datum step of a pair of sides, or a message.
bool ChooseStep(const Side& from, const Side& to, int asked, int* step, std::string* why) {
  const std::string& a = from.datum;
  const std::string& b = to.datum;
  switch (asked) {
    case ZV_DATUM_NONE:
      *step = ZV_DATUM_NONE;
      return true;
    case ZV_DATUM_27TO83:
    case ZV_DATUM_83TO27: {
      const char* source = asked == ZV_DATUM_27TO83 ? kNad27 : kNad83;
      const char* target = asked == ZV_DATUM_27TO83 ? kNad83 : kNad27;
      if ((!a.empty() && a != source) || (!b.empty() && b != target)) {
        *why = std::string("a ") + source + " to " + target + " shift does not fit " +
               DatumLabel(from) + " to " + DatumLabel(to);
        return false;
      }
      *step = asked;
      return true;
    }
    case ZV_DATUM_AUTO:
      // EPSG datum codes decide where both sides have one: the same code
      // needs no step, NAD 27 and NAD 83 (1986) take NADCON, any other pair
      // is refused (NAD83(HARN), NAD83(2011) ... are datums of their own).
      // Sides without a code fall back on the datum names.
      if (!from.datumCode.empty() && !to.datumCode.empty()) {
        const std::string& ca = from.datumCode;
        const std::string& cb = to.datumCode;
        if (ca == cb) {
          *step = ZV_DATUM_NONE;
          return true;
        }
        if (ca == kNad27Code && cb == kNad83Code) {
          *step = ZV_DATUM_27TO83;
          return true;
        }
        if (ca == kNad83Code && cb == kNad27Code) {
          *step = ZV_DATUM_83TO27;
          return true;
        }
      } else if (!a.empty() && a == b) {
        *step = ZV_DATUM_NONE;
        return true;
      } else if (a == kNad27 && b == kNad83) {
        *step = ZV_DATUM_27TO83;
        return true;
      } else if (a == kNad83 && b == kNad27) {
        *step = ZV_DATUM_83TO27;
        return true;
      }
      *why = "no datum transformation from " + DatumLabel(from) + " to " + DatumLabel(to) +
             " is available; converting without one would put points off by " +
             DatumGap(a, b);
      return false;
    default:
      *why = "datum must be ZV_DATUM_AUTO, ZV_DATUM_NONE, ZV_DATUM_27TO83 or ZV_DATUM_83TO27";
      return false;
  }
}

// Keeps the first failure of a point.
void Merge(int* status, const int* stage, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (status[i] == ZV_OK) status[i] = stage[i];
  }
}

}  // namespace

struct zv_transformer {
  const zv_context* context = nullptr;
  Side from;
  Side to;
  int step = ZV_DATUM_NONE;
  ~zv_transformer() {
    zv_zone_close(from.zone);
    zv_zone_close(to.zone);
  }
};

extern "C" {

ZV_API void ZV_CALL zv_transformer_options_init(zv_transformer_options* options) {
  if (options == nullptr) return;
  zv_zone_options_init(&options->from);
  zv_zone_options_init(&options->to);
  options->datum = ZV_DATUM_AUTO;
  options->operation = nullptr;
}

ZV_API zv_transformer* ZV_CALL zv_transformer_open(const zv_context* context, const char* from,
                                                   const char* to,
                                                   const zv_transformer_options* options,
                                                   char* error, size_t error_size) {
  return zv_transformer_open_ex(context, from, to, options, nullptr, error, error_size);
}

ZV_API zv_transformer* ZV_CALL zv_transformer_open_ex(const zv_context* context,
                                                      const char* from, const char* to,
                                                      const zv_transformer_options* options,
                                                      int* error_code, char* error,
                                                      size_t error_size) {
  SetError(error, error_size, "");
  int ignored = ZV_ERR_NONE;
  int& codeOut = error_code != nullptr ? *error_code : ignored;
  codeOut = ZV_ERR_NONE;
  if (context == nullptr || from == nullptr || to == nullptr) {
    codeOut = ZV_ERR_ARGUMENT;
    SetError(error, error_size, "no context or no side");
    return nullptr;
  }
  try {
    zv_transformer_options o;
    zv_transformer_options_init(&o);
    if (options != nullptr) o = *options;
    auto t = std::make_unique<zv_transformer>();
    t->context = context;
    std::string why;
    int code = ZV_ERR_NONE;
    if (!OpenSide(context, from, o.from, &t->from, &code, &why) ||
        !OpenSide(context, to, o.to, &t->to, &code, &why)) {
      codeOut = code;
      SetError(error, error_size, why);
      return nullptr;
    }
    if (!ChooseStep(t->from, t->to, o.datum, &t->step, &why)) {
      codeOut = o.datum == ZV_DATUM_AUTO || o.datum == ZV_DATUM_NONE || o.datum == ZV_DATUM_27TO83 ||
                        o.datum == ZV_DATUM_83TO27
                    ? ZV_ERR_DATUM
                    : ZV_ERR_ARGUMENT;
      SetError(error, error_size, why);
      return nullptr;
    }
    return t.release();
  } catch (const std::bad_alloc&) {
    codeOut = ZV_ERR_MEMORY;
    SetError(error, error_size, "out of memory");
    return nullptr;
  }
}

ZV_API const zv_zone* ZV_CALL zv_transformer_zone(const zv_transformer* transformer, int side) {
  if (transformer == nullptr) return nullptr;
  if (side == ZV_SOURCE) return transformer->from.zone;
  if (side == ZV_TARGET) return transformer->to.zone;
  return nullptr;
}

ZV_API void ZV_CALL zv_transformer_close(zv_transformer* transformer) { delete transformer; }

ZV_API int ZV_CALL zv_transformer_datum_step(const zv_transformer* transformer) {
  return transformer != nullptr ? transformer->step : ZV_DATUM_NONE;
}

ZV_API size_t ZV_CALL zv_transform(const zv_transformer* t, size_t n, const double* a,
                                   const double* b, double* out_a, double* out_b, int* status) {
  return zv_transform_checked(t, n, a, b, out_a, out_b, status, 0.0, nullptr);
}

ZV_API size_t ZV_CALL zv_transform_checked(const zv_transformer* t, size_t n, const double* a,
                                           const double* b, double* out_a, double* out_b,
                                           int* status, double margin_deg, int* outside) {
  if (t == nullptr || n == 0 || a == nullptr || b == nullptr || out_a == nullptr || out_b == nullptr) {
    return 0;
  }
  double lat[kBlock];
  double lon[kBlock];
  int st[kBlock];
  int stage[kBlock];
  size_t done = 0;
  for (size_t start = 0; start < n; start += kBlock) {
    const size_t m = n - start < kBlock ? n - start : kBlock;
    const double* pa = a + start;
    const double* pb = b + start;
    // Source side to geographic degrees.
    if (t->from.geographic) {
      for (size_t i = 0; i < m; ++i) {
        double phi = pa[i];
        double lam = pb[i];
        if (t->from.arcSeconds) {
          phi = phi * zonvert::units::kArcSecondsToDegrees;
          lam = lam * zonvert::units::kArcSecondsToDegrees;
        }
        const bool sound = IsSoundGeographic(phi, lam);
        lat[i] = sound ? phi : kNaN;
        lon[i] = sound ? lam : kNaN;
        st[i] = sound ? ZV_OK : ZV_BAD_INPUT;
      }
    } else {
      zv_to_geo(t->from.zone, m, pa, pb, lat, lon, st);
    }
    // The source position against each zone side's area (the zones of a
    // transformer take degrees); a datum step moves it by far less than
    // any margin.
    if (outside != nullptr) {
      int* flags = outside + start;
      for (size_t i = 0; i < m; ++i) flags[i] = 0;
      for (const zv_zone* zone : {t->from.zone, t->to.zone}) {
        if (zone == nullptr) continue;
        zv_check_area(zone, m, lat, lon, margin_deg, stage);
        for (size_t i = 0; i < m; ++i) flags[i] |= stage[i];
      }
    }
    // The datum step.
    if (t->step != ZV_DATUM_NONE) {
      const int direction = t->step == ZV_DATUM_27TO83 ? ZV_NAD27_TO_NAD83 : ZV_NAD83_TO_NAD27;
      zv_shift(t->context, direction, m, lat, lon, lat, lon, stage);
      Merge(st, stage, m);
    }
    // Geographic degrees to the target side.
    double* qa = out_a + start;
    double* qb = out_b + start;
    if (t->to.geographic) {
      for (size_t i = 0; i < m; ++i) {
        double phi = st[i] == ZV_OK ? lat[i] : kNaN;
        double lam = st[i] == ZV_OK ? lon[i] : kNaN;
        if (t->to.arcSeconds) {
          phi = phi * zonvert::units::kDegreesToArcSeconds;
          lam = lam * zonvert::units::kDegreesToArcSeconds;
        }
        qa[i] = phi;
        qb[i] = lam;
      }
    } else {
      zv_to_grid(t->to.zone, m, lat, lon, qa, qb, stage);
      Merge(st, stage, m);
    }
    for (size_t i = 0; i < m; ++i) {
      if (st[i] == ZV_OK) {
        ++done;
      } else {
        qa[i] = kNaN;
        qb[i] = kNaN;
        if (outside != nullptr) outside[start + i] = 0;
      }
      if (status != nullptr) status[start + i] = st[i];
    }
  }
  return done;
}

ZV_API size_t ZV_CALL zv_transformer_operation_count(const zv_transformer*) { return 0; }

ZV_API int ZV_CALL zv_transformer_describe(const zv_transformer*, size_t, zv_operation_info*) {
  return 0;
}

}  // extern "C"

struct zv_operation_list {};

extern "C" {

ZV_API zv_operation_list* ZV_CALL zv_operations_open(const zv_context* context, const char* from,
                                                      const char* to,
                                                      const zv_transformer_options*,
                                                      int* error_code, char* error,
                                                      size_t error_size) {
  SetError(error, error_size, "");
  if (error_code != nullptr) *error_code = ZV_ERR_NONE;
  if (context == nullptr || from == nullptr || to == nullptr) {
    if (error_code != nullptr) *error_code = ZV_ERR_ARGUMENT;
    SetError(error, error_size, "no context or no side");
    return nullptr;
  }
  return new (std::nothrow) zv_operation_list;
}

ZV_API size_t ZV_CALL zv_operations_count(const zv_operation_list*) { return 0; }

ZV_API int ZV_CALL zv_operations_get(const zv_operation_list*, size_t, zv_operation_info*) {
  return 0;
}

ZV_API void ZV_CALL zv_operations_close(zv_operation_list* list) { delete list; }

}  // extern "C"
