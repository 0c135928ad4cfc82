// zonvert describe: what it prints.
#pragma once

// What `zonvert describe ZONE` prints.
enum class DescribeFormat {
  kRow,       // the zone's catalogue row, one field a line, and the zone as opened
  kWkt,       // WKT2:2019 (--wkt)
  kProjJson,  // PROJJSON (--projjson)
};
