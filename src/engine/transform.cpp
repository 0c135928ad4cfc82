// Transformers: a source and a target side (a zone or a geographic
// system) and the datum step between them, run block by block through the
// engine's batch functions.  The datum step is an operation of the EPSG
// registry (chosen per point among the ranked candidates, or pinned), the
// NADCON shift of zv_shift, or none.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/context.h"
#include "engine/pipeline.h"
#include "engine/proj_pipeline.h"
#include "engine/steps.h"
#include "engine/zone_ops.h"
#include "projections/units.h"
#include "zones/crs_name.h"
#include "zv.h"

namespace {

using zonvert::engine::IsSoundGeographic;
using zonvert::engine::kFullTurnDeg;
using zonvert::engine::kNaN;
using zonvert::engine::SetError;


constexpr char kNad27[] = "nad27";
constexpr char kNad83[] = "nad83";
constexpr char kWgs84[] = "wgs84";
constexpr char kWgs72[] = "wgs72";
constexpr char kNad27Code[] = "6267";  // EPSG datum codes of NAD 27 and NAD 83 (1986)
constexpr char kNad83Code[] = "6269";
constexpr char kWgs84Code[] = "6326";

struct Side {
  bool geographic = false;
  std::unique_ptr<zv_zone> zone;  // degrees inside, the caller's grid unit outside
  bool arcSeconds = false;  // geographic side: angles in arc-seconds
  std::string datum;        // "" when not known
  std::string datumCode;    // EPSG datum code, "" when not known
  std::string name;         // as the caller gave it
  int crs = 0;              // EPSG geographic 2D CRS of a registry side, else 0
  double primeMeridianDeg = 0.0;  // geographic side: Greenwich longitude of its prime meridian
  double degreesPerUnit = 1.0;    // geographic side: degrees per angle unit (0.9 for grads)
  int epsg = 0;                   // geographic side: its EPSG code, 0 when not known
  std::string systemName;         // geographic side: the system's name
  // A side given as a definition: what it reads as (its Helmert
  // parameters to WGS 84, its ellipsoid).
  std::shared_ptr<const zonvert::engine::DefinedSystem> defined;
  // The third coordinate: none (a 2D side), an ellipsoidal height (a
  // geographic 3D side, `geographic` set), X Y Z (a geocentric side), or
  // the gravity-related height of a compound side's vertical system.
  enum class Height { kNone, kEllipsoidal, kGeocentric, kGravity };
  Height height = Height::kNone;
  int crs3d = 0;                    // EPSG geographic 3D or geocentric CRS, else 0
  int vertical = 0;                 // a compound side's vertical CRS
  int verticalDatum = 0;            // its EPSG vertical datum
  double heightMetresPerUnit = 1.0; // of c (geocentric: of X, Y and Z)
  bool depth = false;               // c is a depth (positive down)
  std::string heightName;           // "EGM96 height (metre)", for the heights line
  zonvert::datum::Ellipsoid ellipsoid{0.0, 0.0};  // a geocentric side's
  std::string horizontalName;       // the name of the side's horizontal system, as it opens
};

bool Carries(const Side& side) { return side.height != Side::Height::kNone; }
bool Ellipsoidal(const Side& side) {
  return side.height == Side::Height::kEllipsoidal || side.height == Side::Height::kGeocentric;
}

// EPSG datum codes of the catalogue's datum names, for sides that give a
// name but no code (a bare zone code of a known datum).
std::string DatumCodeOfName(const std::string& datum) {
  if (datum == kNad27) return kNad27Code;
  if (datum == kNad83) return kNad83Code;
  if (datum == kWgs84) return kWgs84Code;
  return std::string();
}

// Makes `side` geographic in the angle unit the options ask for:
// degrees, or arc-seconds of a system in degrees (`degreesPerUnit` 1).
// False with ZV_ERR_ARGUMENT and the reason otherwise; `shown` names the
// system in it.
bool SetGeographicUnit(const zv_zone_options& options, double degreesPerUnit, const std::string& shown,
                       Side* side, int* code, std::string* why) {
  if (options.angle_unit != ZV_DEGREE && options.angle_unit != ZV_ARC_SECOND) {
    *code = ZV_ERR_ARGUMENT;
    *why = "angle_unit must be ZV_DEGREE or ZV_ARC_SECOND";
    return false;
  }
  side->geographic = true;
  side->arcSeconds = options.angle_unit == ZV_ARC_SECOND;
  if (side->arcSeconds && degreesPerUnit != 1.0) {
    *code = ZV_ERR_ARGUMENT;
    *why = shown + " is not given in degrees: ZV_ARC_SECOND applies to degree systems only";
    return false;
  }
  return true;
}

// Opens a side given as a definition (WKT, PROJJSON, a projection
// string): a geographic system in its own angle unit and prime meridian,
// or a zone; its datum as the definition names it.
bool OpenDefinedSide(const zv_context* context, const char* name, const zv_zone_options& options,
                     Side* side, int* code, std::string* why) {
  using zonvert::engine::DefinedSystem;
  std::shared_ptr<const DefinedSystem> defined = zonvert::engine::ReadDefinition(*context, name, code, why);
  if (defined == nullptr) return false;
  const zonvert::CrsDefinition& d = defined->definition;
  side->name = defined->name;
  if (d.kind == zonvert::CrsDefinitionKind::kGeographic) {
    if (!SetGeographicUnit(options, d.degreesPerAngleUnit, defined->name, side, code, why)) return false;
    side->crs = defined->geographicCrs;
    side->datum = defined->row.datum == "none" ? std::string() : std::string(defined->row.datum);
    side->datumCode = defined->datumCodeText;
    side->primeMeridianDeg = d.primeMeridianDeg;
    side->degreesPerUnit = d.degreesPerAngleUnit;
    side->epsg = d.epsg;
    side->systemName = defined->name;
    side->defined = std::move(defined);
    return true;
  }
  zv_zone_options inside = options;
  inside.angle_unit = ZV_DEGREE;
  side->zone = zonvert::engine::OpenDefinedZone(*context, defined, &inside, code, why);
  if (side->zone == nullptr) return false;
  side->datum = defined->row.datum == "none" ? std::string() : std::string(defined->row.datum);
  side->datumCode = defined->datumCodeText;
  side->defined = std::move(defined);
  return true;
}

// EPSG's axis letters of the geographic (2D or 3D) system `epsg`: "ne"
// (latitude first) or "en"; "ne" when the registry does not have it.
std::string GeographicAxisLetters(const zv_context& context, int epsg) {
  const zonvert::datum::Registry* registry = context.datum->Registry();
  const zonvert::datum::GeographicCrs* crs = registry != nullptr ? registry->Crs(epsg) : nullptr;
  const zonvert::datum::Geodetic3dCrs* crs3d = registry != nullptr ? registry->Crs3d(epsg) : nullptr;
  return (crs != nullptr && crs->lonFirst) || (crs3d != nullptr && crs3d->lonFirst) ? "en" : "ne";
}

bool OpenSide(const zv_context* context, const char* name, const zv_zone_options& options,
              Side* side, int* code, std::string* why);

// The unit phrase of a height unit: "metre", "US survey foot", ...
std::string UnitPhrase(const std::string& unit) { return unit.empty() ? std::string("metre") : unit; }

// The vertical CRS `verticalCode` joined to an opened 2D side as a compound
// side.  False with the reason where the registry lacks it.
bool JoinVertical(const zonvert::datum::Registry& registry, int verticalCode, const std::string& shown,
                  Side* side, int* code, std::string* why) {
  const zonvert::datum::VerticalCrs* vertical = registry.Vertical(verticalCode);
  if (vertical == nullptr) {
    *code = ZV_ERR_UNKNOWN_NAME;
    *why = shown + ": EPSG:" + std::to_string(verticalCode) + " is no vertical system of the registry";
    return false;
  }
  if (Carries(*side)) {
    *code = ZV_ERR_ARGUMENT;
    *why = shown + ": the horizontal part of a compound system must be 2D (a geographic 2D system or a zone)";
    return false;
  }
  side->height = Side::Height::kGravity;
  side->vertical = vertical->code;
  side->verticalDatum = vertical->datumCode;
  side->heightMetresPerUnit = vertical->metresPerUnit;
  side->depth = vertical->depth;
  side->heightName = vertical->name + " (" + UnitPhrase(vertical->unitName) + (vertical->depth ? ", a depth" : "") + ")";
  return true;
}

// Opens the sides of heights: a compound system written "H+V"
// ("EPSG:2229+5703"; the vertical part's EPSG code may be bare digits:
// "EPSG:32633+5773", "spcs83:0405+5703"), or an EPSG code of the
// registry's geographic 3D, geocentric, compound or vertical systems.
// Returns 1 when `name` was such a side (opened, or refused with *why),
// 0 when it is none (the 2D sides' opening goes on).
int OpenHeightSide(const zv_context* context, const char* name, const zv_zone_options& options,
                   Side* side, int* code, std::string* why) {
  std::string problem;
  const zonvert::datum::Registry* registry = context->datum->Registry(&problem);
  const std::string_view text = zonvert::TrimNameBlanks(name);
  const std::size_t plus = text.find('+');
  if (plus != std::string_view::npos && plus > 0) {
    // "H+V": the vertical part an EPSG code (bare digits allowed, as the
    // horizontal part's EPSG spelling gives them).
    const std::string horizontal(text.substr(0, plus));
    std::string verticalText(zonvert::TrimNameBlanks(text.substr(plus + 1)));
    bool digits = !verticalText.empty();
    for (char c : verticalText) digits = digits && c >= '0' && c <= '9';
    if (digits) verticalText = "EPSG:" + verticalText;
    const zonvert::NumberedName v = zonvert::ParseCrsName(verticalText);
    if (v.form != zonvert::NameForm::kEpsg || !v.valid) return 0;
    if (registry == nullptr || !registry->HasHeights()) {
      *code = ZV_ERR_DATUM;
      *why = std::string(text) + ": vertical systems need the registry of heights, which cannot be read (" +
             (registry == nullptr ? problem : registry->HeightsProblem()) + ")";
      return 1;
    }
    // The horizontal part is read as any side's name is (a bare number
    // as a zone code first, as everywhere).
    if (!OpenSide(context, horizontal.c_str(), options, side, code, why)) return 1;
    side->name = std::string(text);
    side->horizontalName = horizontal;
    JoinVertical(*registry, v.code, std::string(text), side, code, why);
    return 1;
  }
  const zonvert::NumberedName numbered = zonvert::ParseCrsName(text);
  if (numbered.form != zonvert::NameForm::kEpsg || !numbered.valid) return 0;
  if (registry == nullptr || !registry->HasHeights()) return 0;
  if (const zonvert::datum::Geodetic3dCrs* crs = registry->Crs3d(numbered.code)) {
    side->name = std::string(text);
    side->crs3d = crs->code;
    side->crs = crs->crs2d;
    side->datum = crs->datumName;
    side->datumCode = std::to_string(crs->datumCode);
    side->primeMeridianDeg = crs->primeMeridianDeg;
    side->epsg = crs->code;
    side->systemName = crs->name;
    side->heightMetresPerUnit = crs->metresPerUnit;
    side->ellipsoid = crs->ellipsoid;
    if (crs->geocentric) {
      side->height = Side::Height::kGeocentric;
      side->heightName = "ellipsoidal height (" + crs->datumName + ", from X, Y, Z)";
      return 1;
    }
    if (!SetGeographicUnit(options, crs->degreesPerUnit, side->name + " (" + crs->name + ")", side, code, why)) {
      return 1;
    }
    side->degreesPerUnit = crs->degreesPerUnit;
    side->height = Side::Height::kEllipsoidal;
    side->heightName = "ellipsoidal height (" + crs->datumName + ")";
    return 1;
  }
  if (const zonvert::datum::CompoundCrs* compound = registry->Compound(numbered.code)) {
    const std::string horizontal = "EPSG:" + std::to_string(compound->horizontalCrs);
    if (!OpenSide(context, horizontal.c_str(), options, side, code, why)) {
      *why = std::string(text) + " (" + compound->name + "): its horizontal part " + *why;
      return 1;
    }
    side->name = std::string(text);
    side->horizontalName = horizontal;
    JoinVertical(*registry, compound->verticalCrs, std::string(text), side, code, why);
    return 1;
  }
  if (const zonvert::datum::VerticalCrs* vertical = registry->Vertical(numbered.code)) {
    *code = ZV_ERR_ARGUMENT;
    *why = std::string(text) + " (" + vertical->name +
           ") is a vertical system alone: give it with a horizontal one, as EPSG:4326+" +
           std::to_string(vertical->code) + " or EPSG:2229+" + std::to_string(vertical->code);
    return 1;
  }
  return 0;
}

// Opens one side.  False with a message and an error code.
bool OpenSide(const zv_context* context, const char* name, const zv_zone_options& options,
              Side* side, int* code, std::string* why) {
  side->name = name;
  if (zonvert::IsCrsDefinitionText(name)) return OpenDefinedSide(context, name, options, side, code, why);
  {
    int heightCode = ZV_ERR_NONE;
    if (OpenHeightSide(context, name, options, side, &heightCode, why) != 0) {
      *code = heightCode;
      return heightCode == ZV_ERR_NONE;
    }
  }
  const long row = zonvert::engine::FindCatalogueRow(*context, name);
  const zonvert::CatalogueRow* entry =
      row >= 0 ? &context->catalogue[static_cast<size_t>(row)] : nullptr;
  const bool catalogueGeographic = entry != nullptr && entry->family == "geog";
  // EPSG geographic 2D CRSs of the registry, named by code; the catalogue's
  // own rows (nad27, nad83, wgs84) come first.
  const zonvert::datum::GeographicCrs* crs = nullptr;
  if (!catalogueGeographic && row < 0) {
    if (const zonvert::datum::Registry* registry = context->datum->Registry()) {
      crs = registry->Crs(registry->CrsOfName(name));
    }
  }
  if (catalogueGeographic || crs != nullptr) {
    const std::string shown = crs != nullptr ? side->name + " (" + crs->name + ")" : side->name;
    if (!SetGeographicUnit(options, crs != nullptr ? crs->degreesPerUnit : 1.0, shown, side, code, why)) {
      return false;
    }
    if (crs != nullptr) {
      side->crs = crs->code;
      side->datum = crs->datumName;
      side->datumCode = std::to_string(crs->datumCode);
      side->primeMeridianDeg = crs->primeMeridianDeg;
      side->degreesPerUnit = crs->degreesPerUnit;
      side->epsg = crs->code;
      side->systemName = crs->name;
    } else {
      side->datum = entry->datum;
      side->datumCode = entry->datumCode;
      side->epsg = std::atoi(entry->epsg.c_str());
      side->systemName = entry->name;
    }
    return true;
  }
  zv_zone_options inside = options;
  inside.angle_unit = ZV_DEGREE;
  side->zone = zonvert::engine::OpenZone(*context, name, &inside, code, why);
  if (side->zone == nullptr) return false;
  if (const zonvert::CatalogueRow* zoneRow = zonvert::engine::RowOf(*side->zone)) {
    side->datum = zoneRow->datum;
    side->datumCode = zoneRow->datumCode;
  }
  if (side->datum == "none") side->datum.clear();
  return true;
}

// A side whose definition gives its Helmert parameters to WGS 84
// (+towgs84, TOWGS84, a bound system).
bool HasTowgs84(const Side& side) {
  return side.defined != nullptr && side.defined->definition.hasTowgs84;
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
  if (side.defined != nullptr && side.defined->datumCode == 0 && !HasTowgs84(side)) {
    const std::string& named = side.defined->definition.datumName;
    return side.name + (named.empty() ? std::string(" (its definition names no datum")
                                      : " (datum \"" + named + "\", which the registry does not know,") +
           " and gives no Helmert parameters to WGS 84, +towgs84)";
  }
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
  std::string supersededBy;  // Operation::SupersededByText
  std::string damaged;       // "path: reason" of the grids found but not readable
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
    } else if (!g.why.empty()) {
      d.damaged += (d.damaged.empty() ? "" : "; ") + g.why;
    } else {
      append(&d.missing, g.alternatives.empty() ? g.epsgName : g.epsgName + " (" + g.alternatives + ")");
    }
  }
  d.supersededBy = op.SupersededByText();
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
  info->superseded_by = d.supersededBy.c_str();
  info->damaged = d.damaged.c_str();
}

// The refusal when every candidate lacks a grid: the grids found but
// damaged or unreadable first, by path and reason; then the files not
// found by name, the most preferred operation's first (at most
// kMissingNamed of them, and how many more), and where to put them.
constexpr size_t kMissingNamed = 12;
std::string MissingGridMessage(const zv_context* context, const Side& from, const Side& to,
                               const std::vector<Described>& candidates, const std::string& what = std::string()) {
  std::string damaged;
  std::vector<std::string> seenDamaged;
  for (const Described& d : candidates) {
    for (const zonvert::datum::GridUse& g : d.op.grids) {
      if (!g.path.empty() || g.why.empty()) continue;
      bool seen = false;
      for (const std::string& w : seenDamaged) seen = seen || w == g.why;
      if (seen) continue;
      seenDamaged.push_back(g.why);
      damaged += (damaged.empty() ? "grid " : "; grid ") + g.why + " (for " + d.op.code + ")";
    }
  }
  std::string files;
  std::vector<std::string> named;
  size_t more = 0;
  for (const Described& d : candidates) {
    for (const zonvert::datum::GridUse& g : d.op.grids) {
      if (!g.path.empty() || !g.why.empty()) continue;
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
    }
  }
  if (more > 0) files += "; and " + std::to_string(more) + " more";
  std::string message =
      (what.empty() ? "no datum operation from " + DatumLabel(from) + " to " + DatumLabel(to) : what) + " can run: ";
  if (!damaged.empty()) message += damaged + (files.empty() ? "" : "; and ");
  if (!files.empty()) {
    message += (damaged.empty() ? "the grid files it needs are not installed: "
                                : "the other grid files it needs are not installed: ") +
               files + ". Put one of them into the data directory (" + context->datum->DataDir() +
               ") or into a folder named by ZONVERT_DATA or PROJ_DATA";
  } else {
    message += ". Replace the damaged files (the data directory is " + context->datum->DataDir() + ")";
  }
  return message;
}

std::string AccuracyText(double metres) {
  if (std::isnan(metres)) return "accuracy unknown";
  char text[48];
  std::snprintf(text, sizeof text, "%.10g m", metres);
  return text;
}

// What a damaged grid costs, or "": the first candidate (ranked) that
// cannot run only because a grid of it is damaged (its other grids found).
// One line: the grid and its problem, then the first available candidate
// ranked after it whose area meets its area, with both accuracies, or that
// none takes its place.  Else, where only chains through another datum
// run (no direct operation can), the best direct operation, the grid it
// lacks and the chain that runs instead.
std::string DowngradeNotice(const std::vector<Described>& ranked) {
  for (size_t i = 0; i < ranked.size(); ++i) {
    const Operation& better = ranked[i].op;
    if (better.Available() || ranked[i].damaged.empty() || !ranked[i].missing.empty()) continue;
    const std::string& all = ranked[i].damaged;
    const std::string text = "grid " + all.substr(0, all.find("; ")) + "; ";
    const std::string area = better.areaName.empty() ? std::string("its area") : better.areaName;
    for (size_t j = i + 1; j < ranked.size(); ++j) {
      const Operation& used = ranked[j].op;
      zonvert::datum::Extent common;
      if (!used.Available() || !zonvert::datum::IntersectExtents(better.area, used.area, &common)) continue;
      return text + used.code + " (" + AccuracyText(used.accuracy) + ") runs instead of " + better.code +
             " (" + AccuracyText(better.accuracy) + ") in " + area;
    }
    return text + better.code + " (" + AccuracyText(better.accuracy) + ") cannot run and no other operation takes " +
           area;
  }
  // Chains run because no direct operation can: the best direct one, what
  // it lacks, and the chain that runs instead.
  const Described* direct = nullptr;
  const Described* chain = nullptr;
  for (const Described& d : ranked) {
    if (d.op.stepCount == 1 && direct == nullptr) direct = &d;
    if (d.op.stepCount > 1 && d.op.Available() && chain == nullptr) chain = &d;
    if (d.op.stepCount == 1 && d.op.Available()) return std::string();  // a direct one runs
  }
  if (direct == nullptr || chain == nullptr) return std::string();
  std::string lacks;
  for (const zonvert::datum::GridUse& g : direct->op.grids) {
    if (!g.path.empty() || !lacks.empty()) continue;
    lacks = g.why.empty() ? "grid " + g.epsgName + " is not installed" : "grid " + g.why;
  }
  if (lacks.empty()) lacks = "a step cannot be built";
  return lacks + "; " + direct->op.code + " (" + AccuracyText(direct->op.accuracy) + ") cannot run: " +
         chain->op.code + " (" + AccuracyText(chain->op.accuracy) + ", through another datum) runs instead";
}

// Leaves out the candidates that a candidate superseding them replaces at
// every point: its area of use holds the whole of theirs.  (Those replaced
// over part of their area stay, passed over point by point.)
void DropSuperseded(std::vector<Described>* candidates) {
  std::vector<Operation> ops;
  for (const Described& d : *candidates) ops.push_back(d.op);
  zonvert::datum::LinkReplacements(&ops);
  std::vector<Described> kept;
  for (size_t i = 0; i < ops.size(); ++i) {
    bool covered = false;
    for (const int j : ops[i].replacedBy) {
      zonvert::datum::Extent common;
      const zonvert::datum::Extent& area = ops[i].area;
      covered = covered ||
                (zonvert::datum::IntersectExtents(ops[static_cast<size_t>(j)].area, area, &common) &&
                 common.south == area.south && common.north == area.north && common.west == area.west &&
                 common.east == area.east);
    }
    if (!covered) kept.push_back(std::move((*candidates)[i]));
  }
  *candidates = std::move(kept);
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

// Sets the time-dependent operations of `list` to the coordinate epoch
// `year`; without an epoch (0 or NaN) drops them, and refuses (false with
// *why) when nothing else is left.
bool SetEpoch(double year, std::vector<Described>* list, std::string* why) {
  if (zonvert::datum::IsEpoch(year)) {
    for (Described& d : *list) {
      if (d.op.TimeDependent()) d.op = d.op.AtEpoch(year);
    }
    return true;
  }
  std::vector<Described> kept;
  const Described* timed = nullptr;
  for (Described& d : *list) {
    if (!d.op.TimeDependent()) {
      kept.push_back(std::move(d));
    } else if (timed == nullptr) {
      timed = &d;
    }
  }
  if (kept.empty() && timed != nullptr) {
    *why = timed->op.code + " (" + timed->op.name +
           ") is time-dependent: it needs the coordinate epoch of the points (a decimal year: "
           "options.epoch, the tool's --epoch, Python's epoch=)";
    return false;
  }
  *list = std::move(kept);
  return true;
}

// The datum step of a pair of sides.
struct Plan {
  int step = ZV_DATUM_NONE;
  bool pinned = false;
  std::vector<Described> candidates;  // ranked; the transformer keeps the available ones
  std::string notice;  // DowngradeNotice of the candidates, "" for none
  // NAD 27 <-> NAD 83 (1986): the seven-area NADCON shift of zv_shift
  // (ZV_NAD27_TO_NAD83 or ZV_NAD83_TO_NAD27) for points that no registry
  // operation takes, the last candidate; 0 for none.
  int nadconFallback = 0;
};


constexpr int kWgs84Crs = 4326;  // EPSG: WGS 84, geographic 2D
constexpr int kWgs84Datum = 6326;

// The one operation of a side's Helmert parameters to WGS 84: forward
// from the side's datum, or (inverse) from WGS 84 to it.  Position vector
// rotations (EPSG 9606) as +towgs84 gives them; translations only (9603)
// when rotations and scale are zero.
Operation Towgs84Operation(const Side& side, const zonvert::datum::Ellipsoid& wgs84, bool inverse) {
  const zonvert::CrsDefinition& d = side.defined->definition;
  zonvert::datum::HelmertParameters p{};
  const double* v = d.towgs84;
  p.method = v[3] != 0.0 || v[4] != 0.0 || v[5] != 0.0 || v[6] != 0.0 ? 9606 : 9603;
  p.tx = v[0];
  p.ty = v[1];
  p.tz = v[2];
  p.rx = v[3];
  p.ry = v[4];
  p.rz = v[5];
  p.ds = v[6];
  zonvert::datum::RunStep step;
  step.kind = zonvert::datum::RunStep::Kind::kHelmert;
  step.inverse = inverse;
  step.helmert = std::make_shared<const zonvert::datum::HelmertStep>(
      p, zonvert::datum::Ellipsoid{d.a, d.f}, wgs84);
  Operation op;
  op.code = "definition";
  op.name = inverse ? "WGS 84 to " + side.defined->name + " (the Helmert parameters of its definition)"
                    : side.defined->name + " to WGS 84 (the Helmert parameters of its definition)";
  op.accuracy = kNaN;
  op.stepCount = 1;
  op.reversed = inverse;
  op.steps.push_back(std::move(step));
  return op;
}

// One leg of a definition's datum step, to or from WGS 84: no step (the
// side is on WGS 84), the Helmert parameters of the side's definition
// (which hold everywhere), or an operation of the registry.
struct Leg {
  enum class Kind { kNone, kDefinition, kRegistry };
  Kind kind;
  Operation op;
};

// Leg `first` then `second` as one operation: their steps in order, the
// area of the registry's leg when the first is a definition's, the
// accuracies added (unknown when either is).
Operation Joined(const Leg& firstLeg, const Leg& secondLeg) {
  const Operation& first = firstLeg.op;
  const Operation& second = secondLeg.op;
  Operation op = first;
  const bool firstWorld = firstLeg.kind == Leg::Kind::kDefinition;
  op.code = first.code + " + " + second.code;
  op.name = first.name + " + " + second.name;
  op.areaName = firstWorld ? second.areaName : first.areaName;
  op.area = firstWorld ? second.area : first.area;
  op.accuracy = first.accuracy + second.accuracy;
  op.reversed = first.reversed || second.reversed;
  op.stepCount = first.stepCount + second.stepCount;
  op.steps.insert(op.steps.end(), second.steps.begin(), second.steps.end());
  op.grids.insert(op.grids.end(), second.grids.begin(), second.grids.end());
  op.codes.insert(op.codes.end(), second.codes.begin(), second.codes.end());
  op.supersededBy.insert(op.supersededBy.end(), second.supersededBy.begin(),
                         second.supersededBy.end());
  op.replacedBy.clear();
  return op;
}

// The datum step where a side's definition gives Helmert parameters to
// WGS 84: those parameters, joined to the registry's operations between
// WGS 84 and the other side's datum (none when it is WGS 84, the other
// side's own parameters when it has them).  A side with neither a known
// datum nor parameters is refused: never a step without data.
int PlanTowgs84(const zv_context* context, const Side& from, const Side& to, int a, int b,
                const zv_transformer_options& o, bool listing, Plan* plan, std::string* why) {
  std::string problem;
  const zonvert::datum::Registry* registry = context->datum->Registry(&problem);
  const zonvert::datum::GeographicCrs* wgs84 = registry != nullptr ? registry->Crs(kWgs84Crs) : nullptr;
  if (wgs84 == nullptr) {
    if (listing) return ZV_ERR_NONE;
    *why = NoStepMessage(from, to) + " (the datum registry cannot be read: " + problem + ")";
    return ZV_ERR_DATUM;
  }
  // Each leg's operations, to WGS 84 and from it.
  const auto leg = [&](const Side& side, int datumCode, bool toWgs84, std::vector<Leg>* out) {
    if (HasTowgs84(side)) {
      out->push_back({Leg::Kind::kDefinition, Towgs84Operation(side, wgs84->ellipsoid, !toWgs84)});
      return true;
    }
    if (datumCode == kWgs84Datum) {
      out->push_back({Leg::Kind::kNone, Operation{}});
      return true;
    }
    const int crs = side.crs != 0 ? side.crs : datumCode != 0 ? registry->CrsOfDatum(datumCode) : 0;
    if (crs == 0) return false;
    for (const Operation& op : *context->datum->Operations(toWgs84 ? crs : kWgs84Crs,
                                                           toWgs84 ? kWgs84Crs : crs)) {
      out->push_back({Leg::Kind::kRegistry, op});
    }
    return !out->empty();
  };
  std::vector<Leg> first, second;
  if (!leg(from, a, true, &first) || !leg(to, b, false, &second)) {
    if (listing) return ZV_ERR_NONE;
    *why = NoStepMessage(from, to);
    return ZV_ERR_DATUM;
  }
  std::vector<Described> all;
  for (const Leg& f : first) {
    for (const Leg& g : second) {
      if (f.kind == Leg::Kind::kNone) {
        all.push_back(Describe(g.op));
      } else if (g.kind == Leg::Kind::kNone) {
        all.push_back(Describe(f.op));
      } else {
        all.push_back(Describe(Joined(f, g)));
      }
    }
  }
  plan->step = ZV_DATUM_OPERATION;
  if (listing) {
    plan->candidates = std::move(all);
    return ZV_ERR_NONE;
  }
  if (!SetEpoch(o.epoch, &all, why)) return ZV_ERR_EPOCH_NEEDED;
  for (Described& d : all) {
    if (d.op.Available()) plan->candidates.push_back(d);
  }
  DropSuperseded(&plan->candidates);
  if (plan->candidates.empty()) {
    *why = MissingGridMessage(context, from, to, all);
    return ZV_ERR_GRID_MISSING;
  }
  return ZV_ERR_NONE;
}

// Plans the datum step from `from` to `to`: ZV_ERR_NONE, or an error code
// and *why.  `listing` keeps every registry operation, available or not,
// and refuses nothing for want of grids.
int PlanStep(const zv_context* context, const Side& from, const Side& to,
             const zv_transformer_options& o, bool listing, Plan* plan, std::string* why) {
  const zonvert::datum::GridFinder& find = context->datum->Finder();
  const char* pinnedText = o.operation != nullptr ? o.operation : "";
  if (*pinnedText != '\0') {
    if (o.datum != ZV_DATUM_AUTO) {
      *why = "an operation can be pinned with ZV_DATUM_AUTO only";
      return ZV_ERR_ARGUMENT;
    }
    const int code = zonvert::ParseOperationCode(pinnedText);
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
    if (!listing && !SetEpoch(o.epoch, &plan->candidates, why)) return ZV_ERR_EPOCH_NEEDED;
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
  if (HasTowgs84(from) || HasTowgs84(to)) {
    return PlanTowgs84(context, from, to, a, b, o, listing, plan, why);
  }
  // Two definitions of one unnamed geodetic system (the same datum name
  // or none, ellipsoid and prime meridian, no datum identified): the
  // same datum, no step.  "+proj=longlat +ellps=airy" and "+proj=tmerc
  // ... +ellps=airy" are one datum; either against a named datum is not.
  if (a == 0 && b == 0 && from.defined != nullptr && to.defined != nullptr) {
    const zonvert::CrsDefinition& x = from.defined->definition;
    const zonvert::CrsDefinition& y = to.defined->definition;
    // The same ellipsoid as written two ways (+rf or +b) agrees to a tenth
    // of a millimetre and 1e-11 in flattening.
    if (x.datumName == y.datumName && std::fabs(x.a - y.a) <= 1e-4 &&
        std::fabs(x.f - y.f) <= 1e-11 && std::fabs(x.primeMeridianDeg - y.primeMeridianDeg) <= 1e-12) {
      plan->step = ZV_DATUM_NONE;
      plan->candidates.push_back(Pseudo(kNoStepName, 0.0));
      return ZV_ERR_NONE;
    }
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
  std::vector<Described> all;
  if (crsA != 0 && crsB != 0) {
    for (const Operation& op : *context->datum->Operations(crsA, crsB)) all.push_back(Describe(op));
  }
  plan->step = ZV_DATUM_OPERATION;
  if (listing) {
    plan->candidates = std::move(all);
    return ZV_ERR_NONE;
  }
  if (all.empty()) {
    *why = NoStepMessage(from, to);
    return ZV_ERR_DATUM;
  }
  if (!SetEpoch(o.epoch, &all, why)) return ZV_ERR_EPOCH_NEEDED;
  for (Described& d : all) {
    if (d.op.Available()) plan->candidates.push_back(d);
  }
  DropSuperseded(&plan->candidates);
  plan->notice = DowngradeNotice(all);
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

// The geographic 3D CRS of a datum (the lowest code), or 0.
int Crs3dOfDatum(const zonvert::datum::Registry& registry, int datumCode) {
  for (const zonvert::datum::Geodetic3dCrs& crs : registry.Crss3d()) {
    if (!crs.geocentric && crs.datumCode == datumCode) return crs.code;
  }
  return 0;
}

// The height step of a pair of sides: where the third coordinate is
// changed and by what.  `carry`: the datum step's Helmert transformations
// carry ellipsoidal heights; `before` and `after`: vertical operations run
// on the source datum before the datum step and on the target datum after
// it (each a list of candidates, ranked; empty for none).
struct HeightPlan {
  bool carry = false;
  std::vector<zonvert::datum::VerticalOperation> before, after;
  std::vector<Described> described;  // every candidate, ranked, available or not
  std::string text;                  // zv_transformer_heights
};

Described DescribeVertical(const zonvert::datum::VerticalOperation& v) {
  Operation op;
  op.code = v.code;
  op.name = v.name;
  op.areaName = v.areaName;
  op.accuracy = v.accuracy;
  op.area = v.area;
  op.reversed = v.reversed;
  op.grids = v.grids;
  op.codes = {v.epsg};
  op.supersededBy = {v.supersededBy};
  return Describe(std::move(op));
}

// The vertical candidates from `fromCrs` to `toCrs` (geographic 3D or
// vertical CRS codes), built and ranked; `geoidOnly` keeps the geoid
// models (between a geographic 3D and a vertical system).
std::vector<zonvert::datum::VerticalOperation> VerticalCandidates(const zv_context* context, int fromCrs,
                                                                  int toCrs) {
  std::vector<zonvert::datum::VerticalOperation> found;
  const zonvert::datum::Registry* registry = context->datum->Registry();
  if (registry == nullptr || fromCrs == 0 || toCrs == 0) return found;
  const zonvert::engine::DatumData& data = *context->datum;
  const zonvert::datum::VerticalGridFinder find = [&data](const std::vector<zonvert::datum::GridName>& names) {
    return data.FindVerticalGrid(names);
  };
  for (const auto& [record, reversed] : registry->VerticalOperations(fromCrs, toCrs)) {
    found.push_back(zonvert::datum::BuildVertical(*registry, *record, reversed, find));
  }
  zonvert::datum::RankVertical(&found);
  return found;
}

// The geoid models of a compound side `gravity` read on the datum of side
// `datumSide` (the side itself, or the other side of the transformer):
// from that datum's geographic 3D CRS to the side's vertical CRS (toGravity),
// or back.
std::vector<zonvert::datum::VerticalOperation> GeoidCandidates(const zv_context* context, const Side& gravity,
                                                               const Side& datumSide, bool toGravity) {
  const zonvert::datum::Registry* registry = context->datum->Registry();
  if (registry == nullptr) return {};
  const int datumCode = DatumCodeOf(datumSide);
  const zonvert::datum::Geodetic3dCrs* own = registry->Crs3d(datumSide.crs3d);
  const int crs3d = own != nullptr && !own->geocentric ? own->code
                    : datumCode != 0                   ? Crs3dOfDatum(*registry, datumCode)
                                                       : 0;
  // The side's vertical CRS, else another of its vertical datum (NAVD88
  // height in US survey feet takes the models of NAVD88 height in metres:
  // the step works in metres, the side's unit is applied at its end).
  std::vector<int> verticals = {gravity.vertical};
  for (const zonvert::datum::VerticalCrs& v : registry->Verticals()) {
    if (v.code != gravity.vertical && gravity.verticalDatum != 0 && v.datumCode == gravity.verticalDatum) {
      verticals.push_back(v.code);
    }
  }
  std::vector<zonvert::datum::VerticalOperation> found;
  for (const int vertical : verticals) {
    found = toGravity ? VerticalCandidates(context, crs3d, vertical) : VerticalCandidates(context, vertical, crs3d);
    if (!found.empty()) break;
  }
  std::vector<zonvert::datum::VerticalOperation> geoids;
  for (auto& v : found) {
    if (v.kind == zonvert::datum::VerticalKind::kGeoid) geoids.push_back(std::move(v));
  }
  return geoids;
}

// The available candidates of `all` (the others described only);
// ZV_ERR_GRID_MISSING with *why when none is.
int KeepAvailable(const zv_context* context, const Side& from, const Side& to, const std::string& what,
                  std::vector<zonvert::datum::VerticalOperation>* all, HeightPlan* plan, std::string* why) {
  std::vector<Described> described;
  std::vector<zonvert::datum::VerticalOperation> kept;
  for (auto& v : *all) {
    described.push_back(DescribeVertical(v));
    if (v.Available()) kept.push_back(std::move(v));
  }
  plan->described.insert(plan->described.end(), described.begin(), described.end());
  *all = std::move(kept);
  if (!all->empty()) return ZV_ERR_NONE;
  *why = MissingGridMessage(context, from, to, described, what);
  return ZV_ERR_GRID_MISSING;
}

// "EPSG:10084 (WGS 84 to EGM96 height (1), grid PATH)" and how many
// others there are.
std::string VerticalPhrase(const std::vector<zonvert::datum::VerticalOperation>& run) {
  if (run.empty()) return std::string();
  const zonvert::datum::VerticalOperation& first = run.front();
  std::string text = first.code + " (" + first.name;
  for (const zonvert::datum::GridUse& g : first.grids) {
    if (!g.path.empty()) text += ", grid " + g.path;
  }
  text += ")";
  if (run.size() > 1) {
    text += " or, where its area does not hold a point, " + std::to_string(run.size() - 1) + " other operation" +
            (run.size() > 2 ? "s" : "");
  }
  return text;
}

// Plans the height step of `from` to `to` (see HeightPlan).  `listing`
// gathers the candidates and refuses nothing for want of grids.
int PlanHeights(const zv_context* context, const Side& from, const Side& to, bool listing, HeightPlan* plan,
                std::string* why) {
  using Height = Side::Height;
  if (!Carries(from) && !Carries(to)) return ZV_ERR_NONE;
  if (!Carries(from) || !Carries(to)) {
    plan->text = std::string("the third coordinate passes as given (the ") +
                 (Carries(from) ? "target" : "source") + " has no height)";
    return ZV_ERR_NONE;
  }
  const std::string fromName = from.heightName;
  const std::string toName = to.heightName;
  const std::string what = "no vertical operation from " + fromName + " to " + toName;
  const auto refuse = [&](const std::string& message) {
    if (listing) return ZV_ERR_NONE;
    *why = message;
    return ZV_ERR_DATUM;
  };
  // A geoid model of a compound side: on its own datum first (before the
  // datum step for the source, after it for the target), else on the
  // other side's.
  const auto geoid = [&](const Side& gravity, bool isSource, bool* onOwn) {
    *onOwn = true;
    std::vector<zonvert::datum::VerticalOperation> run = GeoidCandidates(context, gravity, gravity, !isSource);
    if (run.empty()) {
      *onOwn = false;
      run = GeoidCandidates(context, gravity, isSource ? to : from, !isSource);
    }
    return run;
  };
  int code = ZV_ERR_NONE;
  if (Ellipsoidal(from) && Ellipsoidal(to)) {
    plan->carry = true;
    const int a = DatumCodeOf(from);
    plan->text = fromName + " to " + toName +
                 (a != 0 && a == DatumCodeOf(to)
                      ? std::string(": the same datum, heights as they are")
                      : std::string(": through the datum step's Helmert transformations (its grid and offset "
                                    "steps leave heights as they are)"));
    return ZV_ERR_NONE;
  }
  if (from.height == Height::kGravity && to.height == Height::kGravity) {
    if (from.vertical == to.vertical || (from.verticalDatum != 0 && from.verticalDatum == to.verticalDatum)) {
      plan->text = fromName + " to " + toName + ": the same vertical datum, heights as they are";
      return ZV_ERR_NONE;
    }
    std::vector<zonvert::datum::VerticalOperation> direct = VerticalCandidates(context, from.vertical, to.vertical);
    if (!direct.empty()) {
      if ((code = KeepAvailable(context, from, to, what, &direct, plan, why)) != ZV_ERR_NONE) {
        return listing ? ZV_ERR_NONE : code;
      }
      plan->before = std::move(direct);
      plan->text = fromName + " to " + toName + " through " + VerticalPhrase(plan->before);
      return ZV_ERR_NONE;
    }
    // Through ellipsoidal heights: each side's geoid on its own datum.
    std::vector<zonvert::datum::VerticalOperation> up = GeoidCandidates(context, from, from, false);
    std::vector<zonvert::datum::VerticalOperation> down = GeoidCandidates(context, to, to, true);
    if (up.empty() || down.empty()) {
      return refuse(what + " is in the registry (neither an offset between the two nor a geoid model of " +
                    (up.empty() ? fromName : toName) + " on its datum)");
    }
    int upCode = KeepAvailable(context, from, to, what, &up, plan, why);
    std::string upWhy = *why;
    int downCode = KeepAvailable(context, from, to, what, &down, plan, why);
    if (upCode != ZV_ERR_NONE && !listing) {
      *why = upWhy;
      return upCode;
    }
    if (downCode != ZV_ERR_NONE && !listing) return downCode;
    plan->carry = true;
    plan->before = std::move(up);
    plan->after = std::move(down);
    plan->text = fromName + " to " + toName + " through ellipsoidal heights: " + VerticalPhrase(plan->before) +
                 ", the datum step, then " + VerticalPhrase(plan->after);
    return ZV_ERR_NONE;
  }
  // One side ellipsoidal, the other gravity-related: a geoid model.
  const bool sourceGravity = from.height == Height::kGravity;
  const Side& gravity = sourceGravity ? from : to;
  bool onOwn = true;
  std::vector<zonvert::datum::VerticalOperation> run = geoid(gravity, sourceGravity, &onOwn);
  if (run.empty()) {
    return refuse(what + ": the registry has no geoid model of " + gravity.heightName + " on " +
                  DatumLabel(from) + (DatumCodeOf(from) != DatumCodeOf(to) ? " or " + DatumLabel(to) : std::string()));
  }
  if ((code = KeepAvailable(context, from, to, what, &run, plan, why)) != ZV_ERR_NONE) {
    return listing ? ZV_ERR_NONE : code;
  }
  // The geoid runs on the compound side's datum: before the datum step
  // for a compound source, after it for a compound target (on the other
  // datum when only that one has a model, at the other end of the step).
  const bool runBefore = sourceGravity == onOwn;
  // Ellipsoidal heights cross the datum step when the geoid runs at the
  // compound side's end.
  plan->carry = onOwn;
  (runBefore ? plan->before : plan->after) = std::move(run);
  plan->text = fromName + " to " + toName + " through " + VerticalPhrase(runBefore ? plan->before : plan->after);
  return ZV_ERR_NONE;
}

}  // namespace

struct zv_transformer {
  const zv_context* context = nullptr;
  Side from;
  Side to;
  int step = ZV_DATUM_NONE;
  bool pinned = false;
  std::vector<Described> described;  // what zv_transformer_describe gives
  int nadconFallback = 0;            // Plan::nadconFallback; its entry follows the registry's
  bool areaFallback = false;         // zv_transformer_options.area_fallback
  std::string notice;                // zv_transformer_notice
  zonvert::engine::Pipeline pipeline;
  std::vector<std::unique_ptr<zonvert::engine::AreaCheck>> areas;  // the zone sides' areas
  // A transformer opened from a pipeline's text (zv_transformer_open_pipeline):
  // its steps, the engine pipeline's one datum step; no sides.
  std::shared_ptr<const zonvert::engine::ProjPipeline> written;
  // The third coordinate: what the height step does.
  struct Heights {
    int dimension = 2;
    std::string text;                  // zv_transformer_heights
    std::vector<Described> described;  // the vertical candidates, ranked
    bool carry = false;                // HeightPlan's
    std::vector<zonvert::datum::VerticalOperation> before, after;
  } heights;
};

struct zv_operation_list {
  std::vector<Described> entries;
  std::vector<Described> vertical;  // the height step's candidates
};

namespace {

// A transformer between two systems written as a pipeline (see
// zv_transformer_pipeline_text); false with the reason when it cannot be.
bool WriteTransformerPipeline(const zv_transformer& t, std::string* text, std::string* why) {
  const auto side = [](const Side& s) {
    zonvert::engine::PipelineSide out;
    out.zone = s.zone.get();
    out.arcSeconds = s.arcSeconds;
    out.degreesPerUnit = s.degreesPerUnit;
    out.primeMeridianDeg = s.primeMeridianDeg;
    return out;
  };
  const Operation* operation = nullptr;
  if (Carries(t.from) || Carries(t.to)) {
    *why = "a transformer of heights (a geographic 3D, geocentric or compound side) is not written as a pipeline";
    return false;
  }
  if (t.step == ZV_DATUM_27TO83 || t.step == ZV_DATUM_83TO27 || t.nadconFallback != 0) {
    *why = "the datum step takes NADCON's grids by area: not written as a pipeline";
    return false;
  }
  if (t.step == ZV_DATUM_OPERATION) {
    if (t.described.size() != 1) {
      *why = "the datum step chooses among " + std::to_string(t.described.size()) +
             " operations by where a point lies: pin one to write it as a pipeline";
      return false;
    }
    operation = &t.described[0].op;
  }
  return zonvert::engine::WriteSidesPipeline(*t.context, side(t.from), side(t.to), operation,
                                             text, why);
}

}  // namespace

namespace {

// Opens both sides and plans the step: ZV_ERR_NONE or the code with *why.
// The vertical CRS a name gives alone ("EPSG:5773"), or 0.
int VerticalAlone(const zv_context* context, const char* name) {
  const zonvert::NumberedName numbered = zonvert::ParseCrsName(name);
  if (numbered.form != zonvert::NameForm::kEpsg || !numbered.valid) return 0;
  const zonvert::datum::Registry* registry = context->datum->Registry();
  if (registry == nullptr || !registry->HasHeights()) return 0;
  return registry->Vertical(numbered.code) != nullptr ? numbered.code : 0;
}

// The name of the horizontal system of an opened side: a compound side's
// horizontal part, a geographic 3D or geocentric side's geographic 2D
// CRS, a 2D side's own name.
std::string HorizontalName(const Side& side) {
  if (!side.horizontalName.empty()) return side.horizontalName;
  if (side.crs3d != 0 && side.crs != 0) return "EPSG:" + std::to_string(side.crs);
  return side.name;
}

int OpenSides(const zv_context* context, const char* from, const char* to,
              const zv_transformer_options& o, bool listing, Side* a, Side* b, Plan* plan,
              std::string* why) {
  int code = ZV_ERR_NONE;
  // A vertical system alone on one side takes the other side's horizontal
  // system (with that side's options), whose coordinates pass unchanged:
  // EPSG:4979 to EPSG:5773 is EPSG:4979 to EPSG:4326+5773.
  const int verticalFrom = VerticalAlone(context, from);
  const int verticalTo = VerticalAlone(context, to);
  if (verticalFrom != 0 && verticalTo != 0) {
    *why = std::string(from) + " and " + to +
           " are vertical systems alone: give each with a horizontal system (EPSG:4326+" +
           std::to_string(verticalFrom) + ")";
    return ZV_ERR_ARGUMENT;
  }
  if (verticalFrom != 0) {
    if (!OpenSide(context, to, o.to, b, &code, why)) return code;
    const std::string composed = HorizontalName(*b) + "+" + std::to_string(verticalFrom);
    if (!OpenSide(context, composed.c_str(), o.to, a, &code, why)) return code;
    a->name = from;
  } else if (verticalTo != 0) {
    if (!OpenSide(context, from, o.from, a, &code, why)) return code;
    const std::string composed = HorizontalName(*a) + "+" + std::to_string(verticalTo);
    if (!OpenSide(context, composed.c_str(), o.from, b, &code, why)) return code;
    b->name = to;
  } else if (!OpenSide(context, from, o.from, a, &code, why) || !OpenSide(context, to, o.to, b, &code, why)) {
    return code;
  }
  return PlanStep(context, *a, *b, o, listing, plan, why);
}

// The steps of a transformer: its source side to degrees, the datum
// step, degrees to its target side.
void BuildPipeline(zv_transformer* t) {
  using namespace zonvert::engine;
  Pipeline& p = t->pipeline;
  const zv_context& context = *t->context;
  // Heights are scaled to metres up where both sides carry them (else
  // they pass as given).
  const bool heights = Carries(t->from) && Carries(t->to);
  const auto metresUp = [](const Side& side) { return side.heightMetresPerUnit * (side.depth ? -1.0 : 1.0); };
  if (t->from.height == Side::Height::kGeocentric) {
    p.source.push_back(std::make_unique<GeocentricIn>(t->from.ellipsoid, t->from.heightMetresPerUnit,
                                                      t->from.primeMeridianDeg));
  } else if (t->from.geographic) {
    p.source.push_back(std::make_unique<GeographicIn>(
        GeographicFrame{t->from.arcSeconds, t->from.degreesPerUnit, t->from.primeMeridianDeg}));
  } else {
    p.source.push_back(std::make_unique<ZoneInverse>(*t->from.zone));
  }
  if (heights && t->from.height != Side::Height::kGeocentric) {
    p.source.push_back(std::make_unique<HeightIn>(metresUp(t->from)));
  }
  if (!t->heights.before.empty()) p.datum.push_back(std::make_unique<HeightShift>(t->heights.before));
  for (const Side* side : {&t->from, &t->to}) {
    if (side->zone == nullptr) continue;
    t->areas.push_back(std::make_unique<ZoneArea>(*side->zone));
    p.areas.push_back(t->areas.back().get());
  }
  if (t->step == ZV_DATUM_27TO83 || t->step == ZV_DATUM_83TO27) {
    p.datum.push_back(std::make_unique<NadconShift>(context, t->step == ZV_DATUM_27TO83));
  } else if (t->step == ZV_DATUM_OPERATION) {
    std::vector<Operation> run;
    const size_t registered = t->described.size() - (t->nadconFallback != 0 ? 1 : 0);
    for (size_t k = 0; k < registered; ++k) run.push_back(t->described[k].op);
    zonvert::datum::LinkReplacements(&run);
    p.datum.push_back(
        std::make_unique<OperationShift>(context, std::move(run), t->pinned, t->nadconFallback,
                                         t->areaFallback, t->heights.carry));
    p.reportsOperation = true;
  }
  if (!t->heights.after.empty()) p.datum.push_back(std::make_unique<HeightShift>(t->heights.after));
  if (heights && t->to.height != Side::Height::kGeocentric && metresUp(t->to) != 1.0) {
    p.target.push_back(std::make_unique<HeightScale>(1.0 / metresUp(t->to)));
  }
  if (t->to.height == Side::Height::kGeocentric) {
    p.target.push_back(std::make_unique<GeocentricOut>(t->to.ellipsoid, t->to.heightMetresPerUnit,
                                                       t->to.primeMeridianDeg));
  } else if (t->to.geographic) {
    p.target.push_back(std::make_unique<GeographicOut>(
        GeographicFrame{t->to.arcSeconds, t->to.degreesPerUnit, t->to.primeMeridianDeg}));
  } else {
    p.target.push_back(std::make_unique<ZoneForward>(*t->to.zone));
  }
}

// n points through a transformer's pipeline; 0 for missing arguments.
size_t RunTransformer(const zv_transformer* t, size_t n, const double* a, const double* b,
                      double* outA, double* outB, const zonvert::engine::PipelineTaps& taps) {
  if (t == nullptr || n == 0 || a == nullptr || b == nullptr || outA == nullptr || outB == nullptr) {
    return 0;
  }
  return t->pipeline.Run(n, a, b, outA, outB, taps);
}

// What a run hands back, as the caller's extras ask (none when null).
zonvert::engine::PipelineTaps TapsOf(const zv_transform_extras* extras) {
  zonvert::engine::PipelineTaps taps;
  if (extras != nullptr) {
    taps.status = extras->status;
    taps.operation = extras->operation;
    taps.outside = extras->outside;
    taps.marginDeg = extras->margin_deg;
    taps.sourceLat = extras->source_lat;
    taps.sourceLon = extras->source_lon;
    taps.targetLat = extras->target_lat;
    taps.targetLon = extras->target_lon;
    taps.epoch = extras->epoch;
  }
  return taps;
}

zv_transformer_options DefaultTransformerOptions() {
  zv_transformer_options options;
  options.from = zonvert::engine::DefaultZoneOptions();
  options.to = zonvert::engine::DefaultZoneOptions();
  options.datum = ZV_DATUM_AUTO;
  options.operation = nullptr;
  options.epoch = 0.0;
  options.area_fallback = 0;
  return options;
}

}  // namespace

extern "C" {

ZV_API void ZV_CALL zv_transformer_options_init(zv_transformer_options* options) {
  if (options == nullptr) return;
  *options = DefaultTransformerOptions();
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
    zv_transformer_options o = options != nullptr ? *options : DefaultTransformerOptions();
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
    t->areaFallback = o.area_fallback != 0;
    t->notice = std::move(plan.notice);
    HeightPlan heights;
    const int heightCode = PlanHeights(context, t->from, t->to, false, &heights, &why);
    if (heightCode != ZV_ERR_NONE) {
      codeOut = heightCode;
      SetError(error, error_size, why);
      return nullptr;
    }
    t->heights.dimension = Carries(t->from) || Carries(t->to) ? 3 : 2;
    t->heights.text = std::move(heights.text);
    t->heights.described = std::move(heights.described);
    t->heights.carry = heights.carry;
    t->heights.before = std::move(heights.before);
    t->heights.after = std::move(heights.after);
    BuildPipeline(t.get());
    return t.release();
  } catch (const std::bad_alloc&) {
    codeOut = ZV_ERR_MEMORY;
    SetError(error, error_size, "out of memory");
    return nullptr;
  }
}

ZV_API zv_transformer* ZV_CALL zv_transformer_open_pipeline(const zv_context* context,
                                                            const char* text, int* error_code,
                                                            char* error, size_t error_size) {
  SetError(error, error_size, "");
  int ignored = ZV_ERR_NONE;
  int& codeOut = error_code != nullptr ? *error_code : ignored;
  codeOut = ZV_ERR_NONE;
  if (context == nullptr || text == nullptr) {
    codeOut = ZV_ERR_ARGUMENT;
    SetError(error, error_size, "no context or no text");
    return nullptr;
  }
  try {
    std::string why;
    std::shared_ptr<const zonvert::engine::ProjPipeline> written =
        zonvert::engine::ProjPipeline::Open(text, context->datum.get(), &why);
    if (written == nullptr) {
      codeOut = ZV_ERR_ARGUMENT;
      SetError(error, error_size, why);
      return nullptr;
    }
    auto t = std::make_unique<zv_transformer>();
    t->context = context;
    t->described.push_back(Pseudo("", kNaN));
    t->described.back().op.name = "pipeline " + written->Text();
    t->pipeline.datum.push_back(std::make_unique<zonvert::engine::ProjPipelineStep>(written));
    t->written = std::move(written);
    return t.release();
  } catch (const std::bad_alloc&) {
    codeOut = ZV_ERR_MEMORY;
    SetError(error, error_size, "out of memory");
    return nullptr;
  }
}

ZV_API int ZV_CALL zv_transformer_pipeline_units(const zv_transformer* transformer, int* input,
                                                 int* output) {
  if (transformer == nullptr || transformer->written == nullptr) return 0;
  const auto code = [](zonvert::engine::PipelineUnits units) {
    return units == zonvert::engine::PipelineUnits::kRadians   ? ZV_UNITS_RADIANS
           : units == zonvert::engine::PipelineUnits::kDegrees ? ZV_UNITS_DEGREES
                                                               : ZV_UNITS_OTHER;
  };
  if (input != nullptr) *input = code(transformer->written->Input());
  if (output != nullptr) *output = code(transformer->written->Output());
  return 1;
}

ZV_API size_t ZV_CALL zv_transformer_pipeline_text(const zv_transformer* transformer, char* text,
                                                   size_t size, char* error, size_t error_size) {
  SetError(error, error_size, "");
  SetError(text, size, "");
  if (transformer == nullptr) {
    SetError(error, error_size, "no transformer");
    return 0;
  }
  try {
    std::string written;
    std::string why;
    if (transformer->written != nullptr) {
      written = transformer->written->Text();
    } else if (!WriteTransformerPipeline(*transformer, &written, &why)) {
      SetError(error, error_size, why);
      return 0;
    }
    SetError(text, size, written);
    return written.size() + 1;
  } catch (const std::bad_alloc&) {
    SetError(error, error_size, "out of memory");
    return 0;
  }
}

ZV_API const zv_zone* ZV_CALL zv_transformer_zone(const zv_transformer* transformer, int side) {
  if (transformer == nullptr) return nullptr;
  if (side == ZV_SOURCE) return transformer->from.zone.get();
  if (side == ZV_TARGET) return transformer->to.zone.get();
  return nullptr;
}

ZV_API void ZV_CALL zv_transformer_close(zv_transformer* transformer) { delete transformer; }

ZV_API int ZV_CALL zv_transformer_datum_step(const zv_transformer* transformer) {
  return transformer != nullptr ? transformer->step : ZV_DATUM_NONE;
}

ZV_API const char* ZV_CALL zv_transformer_notice(const zv_transformer* transformer) {
  return transformer != nullptr ? transformer->notice.c_str() : "";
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
  zonvert::engine::PipelineTaps taps;
  taps.status = status;
  return RunTransformer(t, n, a, b, out_a, out_b, taps);
}

ZV_API size_t ZV_CALL zv_transform_checked(const zv_transformer* t, size_t n, const double* a,
                                           const double* b, double* out_a, double* out_b,
                                           int* status, double margin_deg, int* outside) {
  zonvert::engine::PipelineTaps taps;
  taps.status = status;
  taps.outside = outside;
  taps.marginDeg = margin_deg;
  return RunTransformer(t, n, a, b, out_a, out_b, taps);
}

ZV_API size_t ZV_CALL zv_transform_operations(const zv_transformer* t, size_t n, const double* a,
                                              const double* b, double* out_a, double* out_b,
                                              int* status, int* operation) {
  zonvert::engine::PipelineTaps taps;
  taps.status = status;
  taps.operation = operation;
  return RunTransformer(t, n, a, b, out_a, out_b, taps);
}

ZV_API size_t ZV_CALL zv_transform_ex(const zv_transformer* t, size_t n, const double* a,
                                      const double* b, double* out_a, double* out_b,
                                      const zv_transform_extras* extras) {
  zonvert::engine::PipelineTaps taps = TapsOf(extras);
  return RunTransformer(t, n, a, b, out_a, out_b, taps);
}

ZV_API int ZV_CALL zv_transformer_dimension(const zv_transformer* t) {
  return t != nullptr && t->heights.dimension == 3 ? 3 : 2;
}

ZV_API size_t ZV_CALL zv_transform3d(const zv_transformer* t, size_t n, const double* a,
                                     const double* b, const double* c, double* out_a,
                                     double* out_b, double* out_c,
                                     const zv_transform_extras* extras) {
  zonvert::engine::PipelineTaps taps = TapsOf(extras);
  taps.c = c;
  taps.outC = out_c;
  taps.threeD = true;
  return RunTransformer(t, n, a, b, out_a, out_b, taps);
}

ZV_API const char* ZV_CALL zv_transformer_heights(const zv_transformer* t) {
  return t != nullptr ? t->heights.text.c_str() : "";
}

ZV_API size_t ZV_CALL zv_transformer_vertical_count(const zv_transformer* t) {
  return t != nullptr ? t->heights.described.size() : 0;
}

ZV_API int ZV_CALL zv_transformer_vertical_describe(const zv_transformer* t, size_t index,
                                                    zv_operation_info* info) {
  if (t == nullptr || info == nullptr || index >= t->heights.described.size()) return 0;
  Fill(t->heights.described[index], info);
  return 1;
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
  };
  try {
    zv_transformer_options o = options != nullptr ? *options : DefaultTransformerOptions();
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
    HeightPlan heights;
    PlanHeights(context, sides.a, sides.b, true, &heights, &why);
    list->vertical = std::move(heights.described);
    return list.release();
  } catch (const std::bad_alloc&) {
    codeOut = ZV_ERR_MEMORY;
    SetError(error, error_size, "out of memory");
    return nullptr;
  }
}

ZV_API int ZV_CALL zv_crs_describe(const zv_context* context, const char* name,
                                   const zv_zone_options* options, zv_crs_info* info,
                                   int* error_code, char* error, size_t error_size) {
  SetError(error, error_size, "");
  int ignored = ZV_ERR_NONE;
  int& codeOut = error_code != nullptr ? *error_code : ignored;
  codeOut = ZV_ERR_NONE;
  if (context == nullptr || name == nullptr || info == nullptr) {
    codeOut = ZV_ERR_ARGUMENT;
    SetError(error, error_size, "no context, no name or no info");
    return 0;
  }
  try {
    const zv_zone_options o = options != nullptr ? *options : zonvert::engine::DefaultZoneOptions();
    const auto copy = [](char* to, size_t size, const std::string& text) { SetError(to, size, text); };
    if (const int code = VerticalAlone(context, name)) {
      // A vertical system alone: no side of its own (a transformer gives it
      // the other side's horizontal system); its axis one letter.
      const zonvert::datum::VerticalCrs* vertical = context->datum->Registry()->Vertical(code);
      *info = zv_crs_info{};
      info->named_by_epsg = 1;
      info->epsg = code;
      copy(info->name, sizeof info->name, vertical->name);
      copy(info->datum, sizeof info->datum, vertical->datumName);
      copy(info->datum_code, sizeof info->datum_code, std::to_string(vertical->datumCode));
      copy(info->axes, sizeof info->axes, vertical->depth ? "d" : "u");
      return 1;
    }
    Side side;
    std::string why;
    if (!OpenSide(context, name, o, &side, &codeOut, &why)) {
      SetError(error, error_size, why);
      return 0;
    }
    *info = zv_crs_info{};
    info->named_by_epsg = zonvert::ParseCrsName(name).form == zonvert::NameForm::kEpsg ? 1 : 0;
    if (side.height == Side::Height::kGeocentric) {
      copy(info->datum, sizeof info->datum, side.datum);
      copy(info->datum_code, sizeof info->datum_code, side.datumCode);
      info->epsg = side.epsg;
      copy(info->name, sizeof info->name, side.systemName);
      copy(info->axes, sizeof info->axes, "xyz");
      return 1;
    }
    if (side.geographic) {
      info->geographic = 1;
      copy(info->datum, sizeof info->datum, side.datum);
      copy(info->datum_code, sizeof info->datum_code, side.datumCode);
      info->epsg = side.epsg;
      copy(info->name, sizeof info->name, side.systemName);
      copy(info->axes, sizeof info->axes,
           side.defined != nullptr ? side.defined->definition.geographicAxes
                                   : GeographicAxisLetters(*context, side.epsg));
    } else {
      zonvert::engine::DescribeZoneCrs(*side.zone, info);
    }
    // The third axis: h an ellipsoidal height, u a gravity-related height,
    // d a depth.
    if (Carries(side)) {
      const size_t two = std::strlen(info->axes) < 2 ? std::strlen(info->axes) : 2;
      info->axes[two] = side.height == Side::Height::kEllipsoidal ? 'h' : side.depth ? 'd' : 'u';
      info->axes[two + 1] = '\0';
    }
    if (side.height == Side::Height::kGravity) {
      // A compound side: its own code and name where it has them.
      const zonvert::NumberedName numbered = zonvert::ParseCrsName(side.name);
      const zonvert::datum::Registry* registry = context->datum->Registry();
      const zonvert::datum::CompoundCrs* compound =
          registry != nullptr && numbered.form == zonvert::NameForm::kEpsg ? registry->Compound(numbered.code) : nullptr;
      info->epsg = compound != nullptr ? compound->code : 0;
      const zonvert::datum::VerticalCrs* vertical = registry != nullptr ? registry->Vertical(side.vertical) : nullptr;
      const std::string name = compound != nullptr ? compound->name
                               : std::string(info->name) + " + " + (vertical != nullptr ? vertical->name : "");
      copy(info->name, sizeof info->name, name);
    }
    return 1;
  } catch (const std::bad_alloc&) {
    codeOut = ZV_ERR_MEMORY;
    SetError(error, error_size, "out of memory");
    return 0;
  }
}

ZV_API size_t ZV_CALL zv_crs_text(const zv_context* context, const char* name,
                                  const zv_zone_options* options, int format, char* buffer,
                                  size_t size) {
  std::string text;
  if (context != nullptr && name != nullptr) {
    try {
      const zv_zone_options o =
          options != nullptr ? *options : zonvert::engine::DefaultZoneOptions();
      // The text does not depend on the method a zone converts with: a
      // zone that opens with the other method only (EPSG's rows, the exact
      // method) is written all the same.
      zv_zone_options other = o;
      other.method = o.method == ZV_METHOD_EXACT ? ZV_METHOD_LEGACY : ZV_METHOD_EXACT;
      Side side;
      std::string why;
      int code = ZV_ERR_NONE;
      if (OpenSide(context, name, o, &side, &code, &why) ||
          (side = Side(), OpenSide(context, name, other, &side, &code, &why))) {
        // The 2D system, or a compound side's horizontal one.
        const auto horizontal = [&](int f) {
          return !side.geographic ? zonvert::engine::ZoneCrsText(*side.zone, f)
                 : side.defined != nullptr
                     ? zonvert::engine::DefinedGeographicText(*context, *side.defined, f)
                     : zonvert::engine::GeographicCrsText(*context, side.epsg, f);
        };
        if (Ellipsoidal(side)) {
          text = zonvert::engine::Geodetic3dCrsText(*context, side.crs3d, format);
        } else if (side.height == Side::Height::kGravity) {
          // An EPSG compound code names the compound (its name and ID).
          const zonvert::NumberedName numbered = zonvert::ParseCrsName(name);
          const int compound = numbered.form == zonvert::NameForm::kEpsg && numbered.valid ? numbered.code : 0;
          text = zonvert::engine::CompoundCrsText(*context, compound, side.vertical, horizontal(format),
                                                  horizontal(ZV_WKT2_2019), format);
        } else {
          text = horizontal(format);
        }
      }
    } catch (const std::bad_alloc&) {
      text.clear();
    }
  }
  return zonvert::engine::CopyCrsText(text, buffer, size);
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

ZV_API size_t ZV_CALL zv_operations_vertical_count(const zv_operation_list* list) {
  return list != nullptr ? list->vertical.size() : 0;
}

ZV_API int ZV_CALL zv_operations_vertical_get(const zv_operation_list* list, size_t index,
                                              zv_operation_info* info) {
  if (list == nullptr || info == nullptr || index >= list->vertical.size()) return 0;
  Fill(list->vertical[index], info);
  return 1;
}

ZV_API void ZV_CALL zv_operations_close(zv_operation_list* list) { delete list; }

}  // extern "C"
