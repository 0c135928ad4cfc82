// ParseCrsDefinition and IsCrsDefinitionText on arbitrary text: WKT,
// PROJJSON and projection strings, damaged anywhere.  No crash, no read
// out of bounds, no hang; a success gives a complete definition, a refusal
// a reason and nothing else.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zones/crs_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)zonvert::IsCrsDefinitionText(text);
  zonvert::CrsDefinition d;
  std::string why;
  if (zonvert::ParseCrsDefinition(text, &d, &why)) {
    if (d.definition.empty() || !(d.a > 0.0) || !(d.f >= 0.0 && d.f < 1.0) || !why.empty())
      std::abort();
    if (d.kind == zonvert::CrsDefinitionKind::kProjected &&
        (d.family.empty() || !(d.metresPerUnit > 0.0))) {
      std::abort();
    }
    if (!std::isfinite(d.primeMeridianDeg) || d.axes.size() != 2 || d.geographicAxes.size() != 2)
      std::abort();
  } else if (why.empty() || !d.definition.empty()) {
    std::abort();
  }
  return 0;
}
