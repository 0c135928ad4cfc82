// zonvert to-geo ZONE: easting and northing of the zone to latitude and
// longitude on the zone's datum.
#include "commands.h"
#include "conversion.h"

namespace zonvert_cli {

int RunToGeo(const Options& o) {
  return RunConversion(o, 1, [&](const zv_context* context, Conversion* conversion) {
    return OpenZoneConversion(o, context, false, conversion);
  });
}

}  // namespace zonvert_cli
