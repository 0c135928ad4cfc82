// zonvert describe --wkt|--projjson: a zone as a coordinate reference
// system for other software.
#pragma once

#include "zv.h"

// What `zonvert describe` prints.
enum class DescribeFormat {
  kRow,       // the zone's catalogue row, one field a line (main.cpp's DescribeZone)
  kWkt,       // WKT2:2019 (--wkt)
  kProjJson,  // PROJJSON (--projjson)
};

// Prints the opened `zone` (named `name` on the command line) to standard
// output as WKT2:2019 or PROJJSON (`format` kWkt or kProjJson); returns the
// exit status: 0, or 2 with a message on standard error when the zone has
// no catalogue definition to write.
int PrintZoneDescription(const zv_zone* zone, const char* name, DescribeFormat format);
