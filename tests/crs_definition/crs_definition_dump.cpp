// Reads one CRS definition per line of standard input and writes what
// ParseCrsDefinition makes of it, one line each, fields apart by tabs:
//   OK kind family methodEpsg epsg geodeticEpsg datumEpsg a f pm degreesPerAngleUnit
//      metresPerUnit axes geographicAxes towgs84(7, or -) definition
//   ERR reason
// For scripts/check-crs-definitions.py.
#include <cstdio>
#include <iostream>
#include <string>

#include "zones/crs_definition.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    zonvert::CrsDefinition d;
    std::string why;
    if (!zonvert::ParseCrsDefinition(line, &d, &why)) {
      std::printf("ERR\t%s\n", why.c_str());
      continue;
    }
    std::string towgs84 = "-";
    if (d.hasTowgs84) {
      towgs84.clear();
      for (int i = 0; i < 7; ++i) {
        char b[40];
        std::snprintf(b, sizeof b, "%s%.17g", i ? "," : "", d.towgs84[i]);
        towgs84 += b;
      }
    }
    std::printf("OK\t%s\t%s\t%d\t%d\t%d\t%d\t%.17g\t%.17g\t%.17g\t%.17g\t%.17g\t%s\t%s\t%s\t%s\n",
                d.kind == zonvert::CrsDefinitionKind::kProjected ? "projected" : "geographic",
                d.family.c_str(), d.methodEpsg, d.epsg, d.geodeticEpsg, d.datumEpsg, d.a, d.f,
                d.primeMeridianDeg, d.degreesPerAngleUnit, d.metresPerUnit, d.axes.c_str(),
                d.geographicAxes.c_str(), towgs84.c_str(), d.definition.c_str());
  }
  return 0;
}
