// zv_zone_wkt and zv_crs_text: an opened zone or a geographic system as
// WKT2:2019, PROJJSON or a projection string (projections/crs_text.h writes
// them from the zone's catalogue row and the settings it was opened with,
// or from the registry's row of the geographic system).
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "engine/context.h"
#include "engine/zone_ops.h"
#include "projections/crs_text.h"
#include "projections/definition_text.h"
#include "zones/zone_code.h"
#include "zv.h"

namespace zonvert::engine {
namespace {

// Metres per unit of a definition: +to_meter, else +units (m, us-ft, ft);
// 0 when neither reads.
double DefinitionMetresPerUnit(const DefinitionText& definition) {
  double metres = 0.0;
  if (definition.Number("to_meter", &metres) && metres > 0.0) return metres;
  return definition.MetresPerUnit(&metres) ? metres : 0.0;
}

// The short unit label EPSG adds to a zone's name in another unit.
const char* UnitLabel(int gridUnit) {
  switch (gridUnit) {
    case ZV_US_FOOT: return " (ftUS)";
    case ZV_FOOT: return " (ft)";
    default: return " (m)";
  }
}

// The settings of the zone that its definition takes from the call (the
// zones CheckCallValues asks them of): none for the others.
CrsSettings SettingsOf(const zv_zone& zone) {
  CrsSettings s;
  const int32_t code = zone.zone.code;
  s.south = zone.south;
  if (IsBlockCode(code) && code % 100 == kSuffixUserMeridian) {
    s.hasCentralMeridian = true;
    s.centralMeridianDeg = zone.settings.userCentralMeridianDeg;
  } else if (FamilyOfZone(code) == Family::kMercator) {
    s.hasCentralMeridian = true;
    s.centralMeridianDeg = zone.settings.mercatorCentralMeridianDeg;
    s.hasTrueScaleLatitude = true;
    s.trueScaleLatitudeDeg = zone.settings.mercatorTrueScaleLatDeg;
  }
  return s;
}

int CodeOf(const std::string& text) {
  int code = 0;
  for (const char c : text) {
    if (c < '0' || c > '9' || code > 99999999) return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

// A datum that is an ensemble: its members are the datums of the
// registry's CRSs that name it as their ensemble (each datum once, in the
// order of their CRS codes), and their accuracy; none for another datum.
void EnsembleOf(const datum::Registry& registry, int datumCode, std::vector<std::string>* members,
                double* accuracy) {
  for (const datum::GeographicCrs& other : registry.Crss()) {
    if (other.ensemble != datumCode) continue;
    bool seen = false;
    for (const std::string& member : *members) seen = seen || member == other.datumName;
    if (!seen) members->push_back(other.datumName);
    *accuracy = other.ensembleAccuracy;
  }
}

// The geographic description of a registry row (GeographicCrs or
// Geodetic3dCrs: the same names for the same things).
template <typename Row>
GeographicDescription DescribeGeographic(const datum::Registry& registry, const Row& row) {
  GeographicDescription crs;
  crs.name = row.name;
  crs.code = row.code;
  crs.datumName = row.datumName;
  crs.datumCode = row.datumCode;
  EnsembleOf(registry, row.datumCode, &crs.ensembleMembers, &crs.ensembleAccuracy);
  crs.ellipsoidName = row.ellipsoidName.empty() ? "unnamed" : row.ellipsoidName;
  crs.ellipsoidCode = row.ellipsoidCode;
  crs.a = row.ellipsoid.a;
  crs.rf = row.inverseFlattening != 0.0 ? row.inverseFlattening
           : row.ellipsoid.f > 0.0      ? 1.0 / row.ellipsoid.f
                                        : 0.0;
  crs.b = row.semiMinorAxis;
  crs.primeMeridianDeg = row.primeMeridianDeg;
  crs.primeMeridianName = !row.primeMeridianName.empty() ? row.primeMeridianName
                          : row.primeMeridianDeg == 0.0  ? "Greenwich"
                                                         : "unnamed";
  // A geocentric row has no angle unit (0): its prime meridian in degrees.
  crs.degreesPerUnit = row.degreesPerUnit > 0.0 ? row.degreesPerUnit : 1.0;
  crs.lonFirst = row.lonFirst;
  if (std::isfinite(row.area.south) && std::isfinite(row.area.north)) {
    crs.hasArea = true;
    crs.south = row.area.south;
    crs.west = row.area.west;
    crs.north = row.area.north;
    crs.east = row.area.east;
  }
  return crs;
}

std::string WriteGeographic(const GeographicDescription& crs, int format) {
  switch (format) {
    case ZV_WKT2_2019: return WriteGeographicWkt2(crs);
    case ZV_PROJJSON: return WriteGeographicProjJson(crs);
    default: return WriteGeographicProjString(crs);
  }
}

bool KnownFormat(int format) {
  return format == ZV_WKT2_2019 || format == ZV_PROJJSON || format == ZV_PROJ_STRING;
}

// The length units a registry row names by number alone.
std::string LengthUnitName(double metresPerUnit, const std::string& name) {
  if (!name.empty()) return name;
  return metresPerUnit == 1.0 ? "metre" : "unnamed";
}

}  // namespace

std::string ZoneAxisLetters(const zv_zone& zone) {
  if (zone.defined != nullptr) return zone.defined->definition.axes;
  const int code = ZoneEpsgCode(zone);
  if (code != 0) {
    const auto found = zone.context->axes.find(code);
    if (found != zone.context->axes.end()) return found->second;
  }
  return std::string(1, zone.westing ? 'w' : 'e') + (zone.southing ? 's' : 'n');
}

// The text of `zone` in `format`, or "" when it has none.
std::string ZoneCrsText(const zv_zone& zone, int format) {
  const CatalogueRow* found = RowOf(zone);
  if (found == nullptr || (format != ZV_WKT2_2019 && format != ZV_PROJJSON &&
                           format != ZV_PROJ_STRING)) {
    return "";
  }
  const CatalogueRow& row = *found;
  const CrsSettings settings = SettingsOf(zone);
  const bool fromCall = settings.hasCentralMeridian || settings.hasTrueScaleLatitude;

  CrsNames names;
  names.name = row.name;
  names.datum = row.datum;
  names.ellipsoid = row.ellipsoid;
  names.metresPerUnit = zone.metresPerGridUnit;
  // The EPSG code of the zone in the unit written: the row's own in its
  // defining unit (the southern one for a southern UTM zone), else its code
  // of that foot.
  const double rowMetres = DefinitionMetresPerUnit(DefinitionText(row.definition));
  const bool rowUnit = rowMetres > 0.0 && rowMetres == zone.metresPerGridUnit;
  std::string code;
  if (rowUnit) {
    code = zone.south ? row.epsgSouth : row.epsg;
  } else if (!zone.south) {
    code = zone.gridUnit == ZV_US_FOOT ? row.epsgUsFoot
           : zone.gridUnit == ZV_FOOT  ? row.epsgFoot
                                       : RowText();
  }
  if (!fromCall) names.epsg = CodeOf(code);
  if (rowUnit && !row.unit.empty() && row.unit != "m" && row.unit != "us-ft" &&
      row.unit != "ft") {
    names.unitName = row.unit;  // an EPSG row's own unit, by EPSG's name
  }
  // The datum and its geographic CRS as the registry has them.
  names.datumCode = CodeOf(std::string(row.datumCode));
  if (names.datumCode != 0) names.datumName = row.datumName;
  const datum::Registry* registry = zone.context->datum->Registry();
  const datum::GeographicCrs* base =
      registry != nullptr && names.datumCode != 0
          ? registry->Crs(registry->CrsOfDatum(names.datumCode))
          : nullptr;
  if (base != nullptr) {
    EnsembleOf(*registry, names.datumCode, &names.ensembleMembers, &names.ensembleAccuracy);
    names.baseName = base->name;
    names.baseCode = base->code;
    names.baseDegreesPerUnit = base->degreesPerUnit;
    names.baseEllipsoidName = base->ellipsoidName;
    names.baseEllipsoidCode = base->ellipsoidCode;
    names.baseEllipsoidA = base->ellipsoid.a;
  }
  if (!rowUnit) names.name += UnitLabel(zone.gridUnit);
  if (zone.south) names.name += " (southern hemisphere)";

  CrsDescription crs;
  std::string why;
  if (!DescribeCrs(row.definition, settings, names, &crs, &why)) return "";
  // EPSG's axis order of the system written (northing first for
  // EPSG:3006...); the definition's where the system has no EPSG code.
  if (names.epsg != 0) {
    const auto found = zone.context->axes.find(names.epsg);
    if (found != zone.context->axes.end()) SetCrsAxes(found->second, &crs);
  }
  switch (format) {
    case ZV_WKT2_2019: return WriteWkt2(crs);
    case ZV_PROJJSON: return WriteProjJson(crs);
    default: return WriteProjString(row.definition, settings, names, crs);
  }
}

std::string GeographicCrsText(const zv_context& context, int code, int format) {
  if (!KnownFormat(format)) return "";
  const datum::Registry* registry = context.datum->Registry();
  const datum::GeographicCrs* row = registry != nullptr ? registry->Crs(code) : nullptr;
  if (row == nullptr) return "";
  return WriteGeographic(DescribeGeographic(*registry, *row), format);
}

std::string Geodetic3dCrsText(const zv_context& context, int code, int format) {
  if (!KnownFormat(format)) return "";
  const datum::Registry* registry = context.datum->Registry();
  const datum::Geodetic3dCrs* row = registry != nullptr ? registry->Crs3d(code) : nullptr;
  if (row == nullptr) return "";
  GeographicDescription crs = DescribeGeographic(*registry, *row);
  crs.dimension = row->geocentric ? GeographicDescription::kGeocentric
                                  : GeographicDescription::kGeographic3d;
  crs.metresPerUnit = row->metresPerUnit;
  crs.lengthUnitName = LengthUnitName(row->metresPerUnit, "");
  return WriteGeographic(crs, format);
}

std::string CompoundCrsText(const zv_context& context, int compoundCode, int verticalCode,
                            const std::string& horizontal, const std::string& horizontalWkt,
                            int format) {
  if (!KnownFormat(format) || horizontal.empty()) return "";
  const datum::Registry* registry = context.datum->Registry();
  const datum::VerticalCrs* row = registry != nullptr ? registry->Vertical(verticalCode) : nullptr;
  if (row == nullptr) return "";
  VerticalDescription vertical;
  vertical.name = row->name;
  vertical.code = row->code;
  vertical.datumName = row->datumName;
  vertical.datumCode = row->datumCode;
  vertical.metresPerUnit = row->metresPerUnit;
  vertical.unitName = LengthUnitName(row->metresPerUnit, row->unitName);
  vertical.depth = row->depth;
  if (format == ZV_PROJ_STRING) return WriteCompoundProjString(horizontal, vertical);
  // EPSG's compound of that code, else the parts' names joined as EPSG
  // joins them.
  const datum::CompoundCrs* own = compoundCode != 0 ? registry->Compound(compoundCode) : nullptr;
  CompoundDescription compound;
  compound.name = own != nullptr ? own->name : WktName(horizontalWkt) + " + " + vertical.name;
  if (own != nullptr) {
    compound.code = own->code;
    if (std::isfinite(own->area.south) && std::isfinite(own->area.north)) {
      compound.hasArea = true;
      compound.south = own->area.south;
      compound.west = own->area.west;
      compound.north = own->area.north;
      compound.east = own->area.east;
    }
  }
  return format == ZV_WKT2_2019 ? WriteCompoundWkt2(compound, horizontal, vertical)
                                : WriteCompoundProjJson(compound, horizontal, vertical);
}

std::string DefinedGeographicText(const zv_context& context, const DefinedSystem& system,
                                  int format) {
  if (format != ZV_WKT2_2019 && format != ZV_PROJJSON && format != ZV_PROJ_STRING) return "";
  const CrsDefinition& d = system.definition;
  // The registry's own system where the definition is it, axes included.
  if (system.geographicCrs != 0 && system.geographicCrs == d.epsg) {
    const datum::Registry* registry = context.datum->Registry();
    const datum::GeographicCrs* row = registry != nullptr ? registry->Crs(d.epsg) : nullptr;
    if (row != nullptr && row->lonFirst == (d.geographicAxes == "en")) {
      return GeographicCrsText(context, d.epsg, format);
    }
  }
  GeographicDescription crs;
  crs.name = system.name;
  crs.code = 0;
  crs.datumName = !d.datumName.empty() ? d.datumName : std::string("unknown");
  crs.datumCode = system.datumCode;
  crs.ellipsoidName = !d.ellipsoidName.empty() ? d.ellipsoidName : std::string("unnamed");
  crs.a = d.a;
  crs.rf = d.f > 0.0 ? 1.0 / d.f : 0.0;
  crs.primeMeridianDeg = d.primeMeridianDeg;
  crs.primeMeridianName = !d.primeMeridianName.empty() ? d.primeMeridianName
                          : d.primeMeridianDeg == 0.0  ? "Greenwich"
                                                       : "unnamed";
  crs.degreesPerUnit = d.degreesPerAngleUnit;
  crs.lonFirst = d.geographicAxes == "en";
  const AreaOfUse& area = system.row.area;
  if (area.known) {
    crs.hasArea = true;
    crs.south = area.south;
    crs.west = area.west;
    crs.north = area.north;
    crs.east = area.east;
  }
  switch (format) {
    case ZV_WKT2_2019: return WriteGeographicWkt2(crs);
    case ZV_PROJJSON: return WriteGeographicProjJson(crs);
    default: return WriteGeographicProjString(crs);
  }
}

size_t CopyCrsText(const std::string& text, char* buffer, size_t size) {
  if (buffer != nullptr && size > 0) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return text.size();
}

}  // namespace zonvert::engine

extern "C" ZV_API size_t ZV_CALL zv_zone_wkt(const zv_zone* zone, int format, char* buffer,
                                             size_t size) {
  std::string text;
  if (zone != nullptr) {
    try {
      text = zonvert::engine::ZoneCrsText(*zone, format);
    } catch (const std::bad_alloc&) {
      text.clear();
    }
  }
  return zonvert::engine::CopyCrsText(text, buffer, size);
}
