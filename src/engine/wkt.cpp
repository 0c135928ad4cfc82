// zv_zone_wkt: an opened zone as WKT2:2019 or PROJJSON (projections/crs_text.h
// writes them from the zone's catalogue row and the settings it was opened
// with).
#include <cstring>
#include <new>
#include <string>

#include "engine/context.h"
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

// The text of `zone` in `format`, or "" when it has none.
std::string ZoneText(const zv_zone& zone, int format) {
  const CatalogueRow* found = RowOf(zone);
  if (found == nullptr || (format != ZV_WKT2_2019 && format != ZV_PROJJSON)) return "";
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
  if (!rowUnit) names.name += UnitLabel(zone.gridUnit);
  if (zone.south) names.name += " (southern hemisphere)";

  CrsDescription crs;
  std::string why;
  if (!DescribeCrs(row.definition, settings, names, &crs, &why)) return "";
  return format == ZV_WKT2_2019 ? WriteWkt2(crs) : WriteProjJson(crs);
}

}  // namespace
}  // namespace zonvert::engine

extern "C" ZV_API size_t ZV_CALL zv_zone_wkt(const zv_zone* zone, int format, char* buffer,
                                             size_t size) {
  std::string text;
  if (zone != nullptr) {
    try {
      text = zonvert::engine::ZoneText(*zone, format);
    } catch (const std::bad_alloc&) {
      text.clear();
    }
  }
  if (buffer != nullptr && size > 0) {
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return text.size();
}
