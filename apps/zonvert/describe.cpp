// zonvert describe (see describe.h).
#include "describe.h"

#include <cstdio>
#include <string>

#include "text.h"

int PrintZoneDescription(const zv_context* context, const zv_zone* zone, const char* name,
                         DescribeFormat format) {
  constexpr int kExitOk = 0;
  constexpr int kExitUsage = 2;
  if (format == DescribeFormat::kWkt || format == DescribeFormat::kProjJson) {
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
  zv_zone_info info;
  zv_zone_describe(zone, &info);
  const long index = *info.key ? zv_catalogue_find(context, info.key) : -1;
  zv_catalogue_row row{};
  const bool found = index >= 0 && zv_catalogue_row_at(context, static_cast<std::size_t>(index), &row);
  std::printf("key         %s\n", info.key);
  std::printf("code        %d\n", info.code);
  std::printf("family      %s\n", info.family);
  std::printf("name        %s\n", info.name);
  std::printf("datum       %s\n", info.datum);
  std::printf("unit        %s\n", info.unit);
  if (found) {
    std::printf("ellipsoid   %s\n", row.ellipsoid);
    std::printf("epsg        %s\n", row.epsg);
    std::printf("definition  %s\n", row.definition);
  }
  return kExitOk;
}
