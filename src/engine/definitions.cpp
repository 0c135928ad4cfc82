// Systems given as definitions: the catalogue row a definition stands for
// and the datum it names, in the registry's terms.
#include "engine/definitions.h"

#include <cmath>
#include <string>

#include "datum/registry.h"
#include "engine/context.h"
#include "zv.h"

namespace zonvert::engine {
namespace {

// An ellipsoid of a definition is the registry's when the semi-major axes
// agree to a tenth of a millimetre and the flattenings to 1e-11 (the
// precision written definitions keep).
constexpr double kAxisToleranceM = 1e-4;
constexpr double kFlatteningTolerance = 1e-11;

bool SameEllipsoid(const CrsDefinition& d, const datum::Ellipsoid& e) {
  return std::fabs(d.a - e.a) <= kAxisToleranceM && std::fabs(d.f - e.f) <= kFlatteningTolerance;
}

// The datum code of a catalogue row (its datum_code column), 0 when empty.
int RowDatumCode(const CatalogueRow& row) {
  int code = 0;
  for (const char c : std::string_view(row.datumCode)) {
    if (c < '0' || c > '9' || code > 99999999) return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

RowText ViewOf(const std::string& text) { return RowText(text.data(), text.size()); }

}  // namespace

std::shared_ptr<const DefinedSystem> ReadDefinition(const zv_context& context,
                                                    std::string_view text, int* code,
                                                    std::string* why) {
  auto system = std::make_shared<DefinedSystem>();
  CrsDefinition& d = system->definition;
  if (!ParseCrsDefinition(text, &d, why)) {
    *code = ZV_ERR_DEFINITION;
    return nullptr;
  }
  const bool projected = d.kind == CrsDefinitionKind::kProjected;
  const datum::Registry* registry = context.datum->Registry();

  // The catalogue's row of the system's own EPSG code (a projected system).
  if (projected && d.epsg > 0) {
    const auto found = context.index.epsgRows.find(std::to_string(d.epsg));
    if (found != context.index.epsgRows.end()) {
      system->epsgRow = &context.catalogue[found->second];
    } else {
      const std::vector<std::size_t> rows = RowsWithEpsg(context.catalogue, std::to_string(d.epsg));
      if (rows.size() == 1) system->epsgRow = &context.catalogue[rows.front()];
    }
    // An identifier on a system of another method is not taken as that system.
    if (system->epsgRow != nullptr && system->epsgRow->family != d.family) system->epsgRow = nullptr;
  }

  // The datum: by identifier first, then by the EPSG code of the system or
  // of its geodetic system, then by name; an ellipsoid that differs from
  // the registry's for that datum leaves it unknown.
  int datumCode = d.datumEpsg;
  const datum::GeographicCrs* base = nullptr;
  if (registry != nullptr) {
    if (d.geodeticEpsg > 0) base = registry->Crs(d.geodeticEpsg);
    if (base == nullptr && !projected && d.epsg > 0) base = registry->Crs(d.epsg);
    if (base != nullptr && datumCode != 0 && base->datumCode != datumCode) base = nullptr;
    if (datumCode == 0 && base != nullptr) datumCode = base->datumCode;
  }
  if (datumCode == 0 && system->epsgRow != nullptr) datumCode = RowDatumCode(*system->epsgRow);
  if (datumCode == 0 && registry != nullptr && !d.datumName.empty()) {
    datumCode = registry->DatumOfName(d.datumName);
  }
  if (datumCode != 0 && registry != nullptr) {
    const datum::GeographicCrs* ofDatum = registry->Crs(registry->CrsOfDatum(datumCode));
    if (ofDatum != nullptr && !SameEllipsoid(d, ofDatum->ellipsoid)) {
      datumCode = 0;
      base = nullptr;
    }
  }
  system->datumCode = datumCode;
  if (base != nullptr && base->datumCode == datumCode && datumCode != 0 &&
      std::fabs(base->primeMeridianDeg - d.primeMeridianDeg) < 1e-12 &&
      std::fabs(base->degreesPerUnit - d.degreesPerAngleUnit) < 1e-15) {
    system->geographicCrs = base->code;
  }

  // The row: what an EPSG row of the catalogue would hold.
  system->key = projected ? "definition" : "definition (geographic)";
  system->family = projected ? d.family : "geog";
  system->name = !d.name.empty() ? d.name : system->epsgRow != nullptr ? std::string(system->epsgRow->name)
                                                                        : std::string("unnamed system");
  system->datumName = d.datumName;
  system->datum = datumCode != 0 && registry != nullptr && registry->Crs(registry->CrsOfDatum(datumCode))
                      ? registry->Crs(registry->CrsOfDatum(datumCode))->datumName
                      : d.datumName;
  if (system->datum.empty()) system->datum = "none";
  system->datumCodeText = datumCode != 0 ? std::to_string(datumCode) : std::string();
  system->ellipsoid = d.ellipsoidName;
  system->unit = !projected ? "deg"
                 : d.metresPerUnit == 1.0 ? "m"
                 : d.metresPerUnit == 1200.0 / 3937.0 ? "us-ft"
                 : d.metresPerUnit == 0.3048 ? "ft"
                                             : "";
  system->epsg = d.epsg > 0 ? std::to_string(d.epsg) : std::string();
  system->tokens = d.definition;
  CatalogueRow& row = system->row;
  row.key = ViewOf(system->key);
  row.family = ViewOf(system->family);
  row.name = ViewOf(system->name);
  row.ellipsoid = ViewOf(system->ellipsoid);
  row.datum = ViewOf(system->datum);
  row.unit = ViewOf(system->unit);
  row.epsg = ViewOf(system->epsg);
  row.definition = ViewOf(system->tokens);
  row.datumCode = ViewOf(system->datumCodeText);
  row.datumName = ViewOf(system->datumName);
  if (system->epsgRow != nullptr) {
    row.area = system->epsgRow->area;
  } else if (!projected && system->geographicCrs != 0) {
    const datum::Extent& e = registry->Crs(system->geographicCrs)->area;
    row.area = AreaOfUse{};
    row.area.known = true;
    row.area.south = e.south;
    row.area.west = e.west;
    row.area.north = e.north;
    row.area.east = e.east;
  }
  return system;
}

}  // namespace zonvert::engine
