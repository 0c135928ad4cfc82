// zonvert to-geo ZONE: easting and northing of the zone to latitude and
// longitude on the zone's datum.
#include "commands.h"
#include "conversion.h"
#include "session.h"

namespace zonvert_cli {

int RunToGeo(const Options& o) {
  const zv_context* context = OpenContext(o);
  if (context == nullptr) return kExitUsage;
  Conversion conversion;
  const int opened = OpenZoneConversion(o, context, false, &conversion);
  if (opened >= 0) return opened;
  return RunConversion(o, context, 1, &conversion);
}

}  // namespace zonvert_cli
