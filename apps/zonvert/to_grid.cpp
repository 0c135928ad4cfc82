// zonvert to-grid ZONE: latitude and longitude to easting and northing of
// the zone, on the zone's datum.
#include "commands.h"
#include "conversion.h"
#include "session.h"

namespace zonvert_cli {

int RunToGrid(const Options& o) {
  const zv_context* context = OpenContext(o);
  if (context == nullptr) return kExitUsage;
  Conversion conversion;
  const int opened = OpenZoneConversion(o, context, true, &conversion);
  if (opened >= 0) return opened;
  return RunConversion(o, context, 1, &conversion);
}

}  // namespace zonvert_cli
