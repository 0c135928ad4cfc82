// WKT: ISO 19162 (2015 and 2019) and OGC 01-009 in its GDAL and ESRI spellings.
#include "zones/crs_definition_common.h"

namespace zonvert::crsdef {

bool ParseWkt(std::string_view, CrsDefinition*, std::string* why) {
  *why = "WKT is not read yet";
  return false;
}

bool ParseProjJson(std::string_view, CrsDefinition*, std::string* why) {
  *why = "PROJJSON is not read yet";
  return false;
}

}  // namespace zonvert::crsdef
