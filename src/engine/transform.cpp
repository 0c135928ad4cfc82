// Transformers: a source and a target side (a zone or a geographic
// system) and the datum step between them, run block by block through the
// engine's batch functions.  The datum step is an operation of the EPSG
// registry (chosen per point among the ranked candidates, or pinned), the
// NADCON shift of zv_shift, or none.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/context.h"
#include "projections/units.h"
#include "zv.h"

namespace {

using zonvert::engine::IsSoundGeographic;
using zonvert::engine::kFullTurnDeg;
using zonvert::engine::kNaN;
using zonvert::engine::SetError;

constexpr size_t kBlock = 512;             // points converted per stage call

constexpr char kNad27[] = "nad27";
constexpr char kNad83[] = "nad83";
constexpr char kWgs84[] = "wgs84";
constexpr char kWgs72[] = "wgs72";
constexpr char kNad27Code[] = "6267";  // EPSG datum codes of NAD 27 and NAD 83 (1986)
constexpr char kNad83Code[] = "6269";
constexpr char kWgs84Code[] = "6326";

struct Side {
  bool geographic = false;
  zv_zone* zone = nullptr;  // owned; degrees inside, the caller's grid unit outside
  bool arcSeconds = false;  // geographic side: angles in arc-seconds
  std::string datum;        // "" when not known
  std::string datumCode;    // EPSG datum code, "" when not known
  std::string name;         // as the caller gave it
  int crs = 0;              // EPSG geographic 2D CRS of a registry side, else 0
  double primeMeridianDeg = 0.0;  // geographic side: Greenwich longitude of its prime meridian
  double degreesPerUnit = 1.0;    // geographic side: degrees per angle unit (0.9 for grads)
};

// The EPSG code of an operation named "EPSG:N", "epsg:N", "EPSG::N" or
// "urn:ogc:def:coordinateOperation:EPSG::N" (blanks around ignored,
// letters of any case), else 0.
int EpsgCodeOf(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  const auto startsWith = [&text](std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
      if (c != prefix[i]) return false;
    }
    return true;
  };
  for (std::string_view prefix : {"urn:ogc:def:coordinateoperation:epsg::", "epsg::", "epsg:"}) {
    if (startsWith(prefix)) {
      text.remove_prefix(prefix.size());
      break;
    }
  }
  constexpr size_t kMaxDigits = 9;  // EPSG codes are below 2^31
  if (text.empty() || text.size() > kMaxDigits) return 0;
  int code = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

// EPSG datum codes of the catalogue's datum names, for sides that give a
// name but no code (a bare zone code of a known datum).
std::string DatumCodeOfName(const std::string& datum) {
  if (datum == kNad27) return kNad27Code;
  if (datum == kNad83) return kNad83Code;
  if (datum == kWgs84) return kWgs84Code;
  return std::string();
}

// Opens one side.  False with a message and an error code.
bool OpenSide(const zv_context* context, const char* name, const zv_zone_options& options,
              Side* side, int* code, std::string* why) {
  side->name = name;
  const long row = zv_catalogue_find(context, name);
  zv_catalogue_row entry{};
  const bool catalogueGeographic = row >= 0 &&
                                   zv_catalogue_row_at(context, static_cast<size_t>(row), &entry) &&
                                   std::strcmp(entry.family, "geog") == 0;
  // EPSG geographic 2D CRSs of the registry, named by code; the catalogue's
  // own rows (nad27, nad83, wgs84) come first.
  const zonvert::datum::GeographicCrs* crs = nullptr;
  if (!catalogueGeographic && row < 0) {
    if (const zonvert::datum::Registry* registry = context->datum->Registry()) {
      crs = registry->Crs(registry->CrsOfName(name));
    }
  }
  if (catalogueGeographic || crs != nullptr) {
    if (options.angle_unit != ZV_DEGREE && options.angle_unit != ZV_ARC_SECOND) {
      *code = ZV_ERR_ARGUMENT;
      *why = "angle_unit must be ZV_DEGREE or ZV_ARC_SECOND";
      return false;
    }
    side->geographic = true;
    side->arcSeconds = options.angle_unit == ZV_ARC_SECOND;
    if (crs != nullptr) {
      if (side->arcSeconds && crs->degreesPerUnit != 1.0) {
        *code = ZV_ERR_ARGUMENT;
        *why = side->name + " (" + crs->name +
               ") is not given in degrees: ZV_ARC_SECOND applies to degree systems only";
        return false;
      }
      side->crs = crs->code;
      side->datum = crs->datumName;
      side->datumCode = std::to_string(crs->datumCode);
      side->primeMeridianDeg = crs->primeMeridianDeg;
      side->degreesPerUnit = crs->degreesPerUnit;
    } else {
      side->datum = entry.datum;
      side->datumCode = entry.datum_code;
    }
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

// The refusal when no operation is known between two datums: both named,
// with the error that leaving the step out would make.
std::string NoStepMessage(const Side& from, const Side& to) {
  return "no datum transformation from " + DatumLabel(from) + " to " + DatumLabel(to) +
         " is available; converting without one would put points off by " +
         DatumGap(from.datum, to.datum);
}

using zonvert::datum::Operation;
using zonvert::datum::StepStatus;

constexpr char kNoStepName[] = "no datum step";
constexpr char kNoStepAskedName[] = "no datum step (ZV_DATUM_NONE)";
constexpr char kNadconForwardName[] = "NADCON NAD 27 to NAD 83 (the areas of zv_shift)";
constexpr char kNadconInverseName[] = "NADCON NAD 83 to NAD 27 (the areas of zv_shift)";

// An operation with the texts zv_operation_info points into.
struct Described {
  Operation op;
  std::string grids;      // EPSG names, comma-separated
  std::string gridPaths;  // where found, comma-separated
  std::string missing;    // "name (alternatives)" of the grids not found
};

Described Describe(Operation op) {
  Described d;
  for (const zonvert::datum::GridUse& g : op.grids) {
    const auto append = [](std::string* list, const std::string& item) {
      if (!list->empty()) *list += ", ";
      *list += item;
    };
    append(&d.grids, g.epsgName);
    if (!g.path.empty()) {
      append(&d.gridPaths, g.path);
    } else {
      append(&d.missing, g.alternatives.empty() ? g.epsgName : g.epsgName + " (" + g.alternatives + ")");
    }
  }
  d.op = std::move(op);
  return d;
}

// An entry that is no registry operation (no step, or the NADCON step).
Described Pseudo(const char* name, double accuracy) {
  Operation op;
  op.name = name;
  op.accuracy = accuracy;
  return Describe(std::move(op));
}

void Fill(const Described& d, zv_operation_info* info) {
  info->code = d.op.code.c_str();
  info->name = d.op.name.c_str();
  info->accuracy = d.op.accuracy;
  info->south = d.op.area.south;
  info->west = d.op.area.west;
  info->north = d.op.area.north;
  info->east = d.op.area.east;
  info->area_name = d.op.areaName.c_str();
  info->grids = d.grids.c_str();
  info->grid_paths = d.gridPaths.c_str();
  info->missing = d.missing.c_str();
  info->available = d.op.Available() ? 1 : 0;
  info->reversed = d.op.reversed ? 1 : 0;
}

// The refusal when every candidate lacks a grid: the files by name, the
// most preferred operation's first (at most kMissingNamed of them, and how
// many more), then where to put them.
constexpr size_t kMissingNamed = 12;
std::string MissingGridMessage(const zv_context* context, const Side& from, const Side& to,
                               const std::vector<Described>& candidates) {
  std::string files;
  std::vector<std::string> named;
  size_t more = 0;
  for (const Described& d : candidates) {
    for (const zonvert::datum::GridUse& g : d.op.grids) {
      if (!g.path.empty()) continue;
      bool seen = false;
      for (const std::string& n : named) seen = seen || n == g.epsgName;
      if (seen) continue;
      named.push_back(g.epsgName);
      if (named.size() > kMissingNamed) {
        ++more;
        continue;
      }
      if (!files.empty()) files += "; ";
      files += g.epsgName;
      if (!g.alternatives.empty()) files += " (or " + g.alternatives + ")";
      files += " for " + d.op.code;
      if (!g.why.empty()) files += " [found but not usable: " + g.why + "]";
    }
  }
  if (more > 0) files += "; and " + std::to_string(more) + " more";
  return "no datum operation from " + DatumLabel(from) + " to " + DatumLabel(to) +
         " can run: the grid files it needs are not installed: " + files +
         ". Put one of them into the data directory (" + context->datum->DataDir() +
         ") or into a folder named by ZONVERT_DATA or PROJ_DATA";
}

// The EPSG datum code of a side (from its name when it gives none), or 0.
int DatumCodeOf(const Side& side) {
  const std::string text = side.datumCode.empty() ? DatumCodeOfName(side.datum) : side.datumCode;
  int code = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || code > 99999999) return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

// The datum step of a pair of sides.
struct Plan {
  int step = ZV_DATUM_NONE;
  bool pinned = false;
  std::vector<Described> candidates;  // ranked; the transformer keeps the available ones
  // NAD 27 <-> NAD 83 (1986): the seven-area NADCON shift of zv_shift
  // (ZV_NAD27_TO_NAD83 or ZV_NAD83_TO_NAD27) for points that no registry
  // operation takes, the last candidate; 0 for none.
  int nadconFallback = 0;
};

// Plans the datum step from `from` to `to`: ZV_ERR_NONE, or an error code
// and *why.  `listing` keeps every registry operation, available or not,
// and refuses nothing for want of grids.
int PlanStep(const zv_context* context, const Side& from, const Side& to,
             const zv_transformer_options& o, bool listing, Plan* plan, std::string* why) {
  const zonvert::datum::GridFinder find = [context](const std::vector<zonvert::datum::GridName>& names) {
    return context->datum->FindGrid(names);
  };
  const char* pinnedText = o.operation != nullptr ? o.operation : "";
  if (*pinnedText != '\0') {
    if (o.datum != ZV_DATUM_AUTO) {
      *why = "an operation can be pinned with ZV_DATUM_AUTO only";
      return ZV_ERR_ARGUMENT;
    }
    const int code = EpsgCodeOf(pinnedText);
    if (code == 0) {
      *why = std::string("operation \"") + pinnedText + "\" is not an EPSG code (write EPSG:NNNN)";
      return ZV_ERR_ARGUMENT;
    }
    std::string problem;
    const zonvert::datum::Registry* registry = context->datum->Registry(&problem);
    if (registry == nullptr) {
      *why = "cannot pin EPSG:" + std::to_string(code) + ": the datum registry cannot be read (" +
             problem + ")";
      return ZV_ERR_ARGUMENT;
    }
    const zonvert::datum::OperationRecord* record = registry->Operation(code);
    if (record == nullptr) {
      *why = "EPSG:" + std::to_string(code) +
             " is no operation of the registry (a transformation between two geographic "
             "systems by a method zonvert runs)";
      return ZV_ERR_ARGUMENT;
    }
    const zonvert::datum::GeographicCrs* source = registry->Crs(record->sourceCrs);
    const zonvert::datum::GeographicCrs* target = registry->Crs(record->targetCrs);
    const int a = DatumCodeOf(from);
    const int b = DatumCodeOf(to);
    const bool forward = source != nullptr && target != nullptr && a == source->datumCode &&
                         b == target->datumCode;
    const bool reversed = source != nullptr && target != nullptr && a == target->datumCode &&
                          b == source->datumCode;
    if (!forward && !reversed) {
      *why = "EPSG:" + std::to_string(code) + " (" + record->name + ") transforms " +
             (source != nullptr ? source->name : std::string("?")) + " to " +
             (target != nullptr ? target->name : std::string("?")) + ", not " + DatumLabel(from) +
             " to " + DatumLabel(to);
      return ZV_ERR_ARGUMENT;
    }
    plan->pinned = true;
    plan->step = ZV_DATUM_OPERATION;
    plan->candidates.push_back(Describe(zonvert::datum::BuildPinned(*registry, *record, !forward, find)));
    if (!listing && !plan->candidates.front().op.Available()) {
      *why = MissingGridMessage(context, from, to, plan->candidates);
      return ZV_ERR_GRID_MISSING;
    }
    return ZV_ERR_NONE;
  }

  const std::string& nameA = from.datum;
  const std::string& nameB = to.datum;
  switch (o.datum) {
    case ZV_DATUM_NONE: {
      const int a = DatumCodeOf(from);
      const bool same = (a != 0 && a == DatumCodeOf(to)) || (!nameA.empty() && nameA == nameB);
      plan->step = ZV_DATUM_NONE;
      plan->candidates.push_back(Pseudo(same ? kNoStepName : kNoStepAskedName, same ? 0.0 : kNaN));
      return ZV_ERR_NONE;
    }
    case ZV_DATUM_27TO83:
    case ZV_DATUM_83TO27: {
      const char* source = o.datum == ZV_DATUM_27TO83 ? kNad27 : kNad83;
      const char* target = o.datum == ZV_DATUM_27TO83 ? kNad83 : kNad27;
      if ((!nameA.empty() && nameA != source) || (!nameB.empty() && nameB != target)) {
        *why = std::string("a ") + source + " to " + target + " shift does not fit " +
               DatumLabel(from) + " to " + DatumLabel(to);
        return ZV_ERR_DATUM;
      }
      plan->step = o.datum;
      plan->candidates.push_back(
          Pseudo(o.datum == ZV_DATUM_27TO83 ? kNadconForwardName : kNadconInverseName, kNaN));
      return ZV_ERR_NONE;
    }
    case ZV_DATUM_AUTO:
      break;
    default:
      *why = "datum must be ZV_DATUM_AUTO, ZV_DATUM_NONE, ZV_DATUM_27TO83 or ZV_DATUM_83TO27";
      return ZV_ERR_ARGUMENT;
  }

  // EPSG datum codes decide (from the datum names where a side has no
  // code): the same datum needs no step; NAD83(HARN), NAD83(2011) ... are
  // datums of their own.
  const int a = DatumCodeOf(from);
  const int b = DatumCodeOf(to);
  if ((a != 0 && a == b) || ((a == 0 || b == 0) && !nameA.empty() && nameA == nameB)) {
    plan->step = ZV_DATUM_NONE;
    plan->candidates.push_back(Pseudo(kNoStepName, 0.0));
    return ZV_ERR_NONE;
  }
  if (a == 0 || b == 0) {
    if (listing) return ZV_ERR_NONE;
    *why = NoStepMessage(from, to);
    return ZV_ERR_DATUM;
  }
  std::string problem;
  const zonvert::datum::Registry* registry = context->datum->Registry(&problem);
  if (registry == nullptr) {
    // Without the registry's files the NADCON step between NAD 27 and
    // NAD 83 (1986) still serves, as before the registry.
    const bool toNad83 = a == std::stoi(kNad27Code) && b == std::stoi(kNad83Code);
    const bool toNad27 = a == std::stoi(kNad83Code) && b == std::stoi(kNad27Code);
    if (toNad83 || toNad27) {
      plan->step = toNad83 ? ZV_DATUM_27TO83 : ZV_DATUM_83TO27;
      plan->candidates.push_back(Pseudo(toNad83 ? kNadconForwardName : kNadconInverseName, kNaN));
      return ZV_ERR_NONE;
    }
    if (listing) return ZV_ERR_NONE;
    *why = NoStepMessage(from, to) + " (the datum registry cannot be read: " + problem + ")";
    return ZV_ERR_DATUM;
  }
  const int crsA = from.crs != 0 ? from.crs : registry->CrsOfDatum(a);
  const int crsB = to.crs != 0 ? to.crs : registry->CrsOfDatum(b);
  std::vector<Operation> operations;
  if (crsA != 0 && crsB != 0) {
    for (const zonvert::datum::Registry::Path& path : registry->Paths(crsA, crsB)) {
      operations.push_back(zonvert::datum::BuildOperation(*registry, path, find));
    }
  }
  zonvert::datum::RankOperations(&operations);
  std::vector<Described> all;
  for (Operation& op : operations) all.push_back(Describe(std::move(op)));
  plan->step = ZV_DATUM_OPERATION;
  if (listing) {
    plan->candidates = std::move(all);
    return ZV_ERR_NONE;
  }
  if (all.empty()) {
    *why = NoStepMessage(from, to);
    return ZV_ERR_DATUM;
  }
  for (Described& d : all) {
    if (d.op.Available()) plan->candidates.push_back(d);
  }
  if (plan->candidates.empty()) {
    *why = MissingGridMessage(context, from, to, all);
    return ZV_ERR_GRID_MISSING;
  }
  // NADCON's areas beyond EPSG's NAD 27 operations (Hawaii, Puerto Rico
  // and the Virgin Islands, the Pribilof and St. Lawrence islands where
  // EPSG's Alaska operation does not reach) keep the shift they had
  // before the registry.
  const bool toNad83 = a == std::stoi(kNad27Code) && b == std::stoi(kNad83Code);
  const bool toNad27 = a == std::stoi(kNad83Code) && b == std::stoi(kNad27Code);
  if (toNad83 || toNad27) {
    plan->nadconFallback = toNad83 ? ZV_NAD27_TO_NAD83 : ZV_NAD83_TO_NAD27;
    plan->candidates.push_back(Pseudo(toNad83 ? kNadconForwardName : kNadconInverseName, kNaN));
  }
  return ZV_ERR_NONE;
}

// Keeps the first failure of a point.
void Merge(int* status, const int* stage, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (status[i] == ZV_OK) status[i] = stage[i];
  }
}

// A longitude brought within [-180, 180] degrees when it lies beyond (a
// prime meridian added or taken away); others as they are.
double WithinHalfTurn(double lonDeg) {
  constexpr double kHalfTurnDeg = 180.0;
  return std::fabs(lonDeg) <= kHalfTurnDeg ? lonDeg : std::remainder(lonDeg, kFullTurnDeg);
}

int StatusOfStep(StepStatus status, bool pinned) {
  switch (status) {
    case StepStatus::kOk: return ZV_OK;
    case StepStatus::kOutside: return pinned ? ZV_OUTSIDE_GRID : ZV_NO_OPERATION;
    case StepStatus::kNoConvergence: return ZV_NO_CONVERGENCE;
    case StepStatus::kNoResult: return ZV_NO_RESULT;
  }
  return ZV_NO_RESULT;
}

}  // namespace

struct zv_transformer {
  const zv_context* context = nullptr;
  Side from;
  Side to;
  int step = ZV_DATUM_NONE;
  bool pinned = false;
  std::vector<Described> described;  // what zv_transformer_describe gives
  std::vector<Operation> run;        // the registry operations run, in order of preference
  int nadconFallback = 0;            // Plan::nadconFallback; its entry follows run's in described
  ~zv_transformer() {
    zv_zone_close(from.zone);
    zv_zone_close(to.zone);
  }
};

struct zv_operation_list {
  std::vector<Described> entries;
};

namespace {

// Opens both sides and plans the step: ZV_ERR_NONE or the code with *why.
int OpenSides(const zv_context* context, const char* from, const char* to,
              const zv_transformer_options& o, bool listing, Side* a, Side* b, Plan* plan,
              std::string* why) {
  int code = ZV_ERR_NONE;
  if (!OpenSide(context, from, o.from, a, &code, why) || !OpenSide(context, to, o.to, b, &code, why)) {
    return code;
  }
  return PlanStep(context, *a, *b, o, listing, plan, why);
}

}  // namespace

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
    Plan plan;
    const int code = OpenSides(context, from, to, o, false, &t->from, &t->to, &plan, &why);
    if (code != ZV_ERR_NONE) {
      codeOut = code;
      SetError(error, error_size, why);
      return nullptr;
    }
    t->step = plan.step;
    t->pinned = plan.pinned;
    t->described = std::move(plan.candidates);
    t->nadconFallback = plan.nadconFallback;
    if (t->step == ZV_DATUM_OPERATION) {
      const size_t registered = t->described.size() - (t->nadconFallback != 0 ? 1 : 0);
      for (size_t k = 0; k < registered; ++k) t->run.push_back(t->described[k].op);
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

ZV_API size_t ZV_CALL zv_transformer_operation_count(const zv_transformer* transformer) {
  return transformer != nullptr ? transformer->described.size() : 0;
}

ZV_API int ZV_CALL zv_transformer_describe(const zv_transformer* transformer, size_t index,
                                           zv_operation_info* info) {
  if (transformer == nullptr || info == nullptr || index >= transformer->described.size()) return 0;
  Fill(transformer->described[index], info);
  return 1;
}

ZV_API size_t ZV_CALL zv_transform(const zv_transformer* t, size_t n, const double* a,
                                   const double* b, double* out_a, double* out_b, int* status) {
  return zv_transform_checked(t, n, a, b, out_a, out_b, status, 0.0, nullptr);
}

}  // extern "C"

namespace {

// zv_transform_checked and zv_transform_operations: `used` (may be NULL)
// receives the candidate that shifted each point.
size_t TransformPoints(const zv_transformer* t, size_t n, const double* a, const double* b,
                       double* out_a, double* out_b, int* status, double margin_deg, int* outside,
                       int* used) {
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
    // Source side to geographic degrees east of Greenwich.
    if (t->from.geographic) {
      const double perUnit = t->from.degreesPerUnit;
      const double pm = t->from.primeMeridianDeg;
      for (size_t i = 0; i < m; ++i) {
        double phi = pa[i];
        double lam = pb[i];
        if (t->from.arcSeconds) {
          phi = phi * zonvert::units::kArcSecondsToDegrees;
          lam = lam * zonvert::units::kArcSecondsToDegrees;
        }
        if (perUnit != 1.0) {
          phi = phi * perUnit;
          lam = lam * perUnit;
        }
        if (pm != 0.0) lam = WithinHalfTurn(lam + pm);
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
    if (t->step == ZV_DATUM_27TO83 || t->step == ZV_DATUM_83TO27) {
      const int direction = t->step == ZV_DATUM_27TO83 ? ZV_NAD27_TO_NAD83 : ZV_NAD83_TO_NAD27;
      zv_shift(t->context, direction, m, lat, lon, lat, lon, stage);
      Merge(st, stage, m);
    } else if (t->step == ZV_DATUM_OPERATION) {
      // The points run through the batch kernels: the pinned operation over
      // the block, or the choice in groups by candidate (ApplyFirstN),
      // each point with the status, candidate and bits it gets alone.
      double bx[kBlock];
      double by[kBlock];
      StepStatus bs[kBlock];
      int bu[kBlock];
      if (t->pinned) {
        t->run.front().ForwardN(m, lon, lat, bx, by, bs);
      } else {
        bool active[kBlock];
        for (size_t i = 0; i < m; ++i) active[i] = st[i] == ZV_OK;
        zonvert::datum::ApplyFirstN(t->run, m, lon, lat, active, bx, by, bs, bu);
      }
      for (size_t i = 0; i < m; ++i) {
        if (st[i] != ZV_OK) continue;
        double x = kNaN;
        double y = kNaN;
        const StepStatus result = bs[i];
        const int which = t->pinned ? 0 : bu[i];
        if (result == StepStatus::kOk) {
          x = bx[i];
          y = by[i];
        }
        if (used != nullptr) used[start + i] = result == StepStatus::kOk ? which : -1;
        st[i] = StatusOfStep(result, t->pinned);
        if (st[i] == ZV_NO_OPERATION && t->nadconFallback != 0) {
          int shifted = ZV_NO_OPERATION;
          zv_shift(t->context, t->nadconFallback, 1, &lat[i], &lon[i], &y, &x, &shifted);
          if (shifted == ZV_OK) {
            st[i] = ZV_OK;
            if (used != nullptr) used[start + i] = static_cast<int>(t->run.size());
          }
        }
        lon[i] = st[i] == ZV_OK ? x : kNaN;
        lat[i] = st[i] == ZV_OK ? y : kNaN;
      }
    }
    // Geographic degrees to the target side.
    double* qa = out_a + start;
    double* qb = out_b + start;
    if (t->to.geographic) {
      const double perUnit = t->to.degreesPerUnit;
      const double pm = t->to.primeMeridianDeg;
      for (size_t i = 0; i < m; ++i) {
        double phi = st[i] == ZV_OK ? lat[i] : kNaN;
        double lam = st[i] == ZV_OK ? lon[i] : kNaN;
        if (pm != 0.0) lam = WithinHalfTurn(lam - pm);
        if (perUnit != 1.0) {
          phi = phi / perUnit;
          lam = lam / perUnit;
        }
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
        // Without a registry operation, the one entry of the transformer.
        if (used != nullptr && t->step != ZV_DATUM_OPERATION) used[start + i] = 0;
      } else {
        qa[i] = kNaN;
        qb[i] = kNaN;
        if (outside != nullptr) outside[start + i] = 0;
        if (used != nullptr) used[start + i] = -1;
      }
      if (status != nullptr) status[start + i] = st[i];
    }
  }
  return done;
}

}  // namespace

extern "C" {

ZV_API size_t ZV_CALL zv_transform_checked(const zv_transformer* t, size_t n, const double* a,
                                           const double* b, double* out_a, double* out_b,
                                           int* status, double margin_deg, int* outside) {
  return TransformPoints(t, n, a, b, out_a, out_b, status, margin_deg, outside, nullptr);
}

ZV_API size_t ZV_CALL zv_transform_operations(const zv_transformer* t, size_t n, const double* a,
                                              const double* b, double* out_a, double* out_b,
                                              int* status, int* operation) {
  return TransformPoints(t, n, a, b, out_a, out_b, status, 0.0, nullptr, operation);
}

ZV_API zv_operation_list* ZV_CALL zv_operations_open(const zv_context* context, const char* from,
                                                      const char* to,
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
  // The sides are opened only to learn their systems.
  struct Sides {
    Side a;
    Side b;
    ~Sides() {
      zv_zone_close(a.zone);
      zv_zone_close(b.zone);
    }
  };
  try {
    zv_transformer_options o;
    zv_transformer_options_init(&o);
    if (options != nullptr) o = *options;
    if (o.operation == nullptr || *o.operation == '\0') o.datum = ZV_DATUM_AUTO;  // every operation
    Sides sides;
    Plan plan;
    std::string why;
    const int code = OpenSides(context, from, to, o, true, &sides.a, &sides.b, &plan, &why);
    if (code != ZV_ERR_NONE) {
      codeOut = code;
      SetError(error, error_size, why);
      return nullptr;
    }
    auto list = std::make_unique<zv_operation_list>();
    list->entries = std::move(plan.candidates);
    return list.release();
  } catch (const std::bad_alloc&) {
    codeOut = ZV_ERR_MEMORY;
    SetError(error, error_size, "out of memory");
    return nullptr;
  }
}

ZV_API size_t ZV_CALL zv_operations_count(const zv_operation_list* list) {
  return list != nullptr ? list->entries.size() : 0;
}

ZV_API int ZV_CALL zv_operations_get(const zv_operation_list* list, size_t index,
                                     zv_operation_info* info) {
  if (list == nullptr || info == nullptr || index >= list->entries.size()) return 0;
  Fill(list->entries[index], info);
  return 1;
}

ZV_API void ZV_CALL zv_operations_close(zv_operation_list* list) { delete list; }

}  // extern "C"
