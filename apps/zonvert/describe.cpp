// zonvert describe (see describe.h).
#include "describe.h"

#include <cstdio>
#include <string>

#include "text.h"

int PrintZoneDescription(const zv_zone* zone, const char* name, DescribeFormat format) {
  constexpr int kExitOk = 0;
  constexpr int kExitUsage = 2;
  const int wanted = format == DescribeFormat::kWkt ? ZV_WKT2_2019 : ZV_PROJJSON;
  std::string text(zv_zone_wkt(zone, wanted, nullptr, 0), '\0');
  if (text.empty()) {
    std::fprintf(stderr, "zonvert: %s has no catalogue definition to write as %s\n",
                 zonvert_cli::Printable(name).c_str(), wanted == ZV_WKT2_2019 ? "WKT" : "PROJJSON");
    return kExitUsage;
  }
  zv_zone_wkt(zone, wanted, text.data(), text.size() + 1);
  std::printf("%s\n", text.c_str());
  return kExitOk;
}
