// zonvert to-grid ZONE: latitude and longitude to easting and northing of
// the zone, on the zone's datum.
#include "commands.h"
#include "conversion.h"

namespace zonvert_cli {

int RunToGrid(const Options& o) {
  return RunConversion(o, 1, [&](const zv_context* context, Conversion* conversion) {
    return OpenZoneConversion(o, context, true, conversion);
  });
}

}  // namespace zonvert_cli
