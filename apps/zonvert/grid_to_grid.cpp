// zonvert grid-to-grid FROM TO: easting and northing of one zone to
// another (the datum step as convert); geographic systems are refused.
#include "commands.h"
#include "conversion.h"
#include "session.h"

namespace zonvert_cli {

int RunGridToGrid(const Options& o) {
  const zv_context* context = OpenContext(o);
  if (context == nullptr) return kExitUsage;
  Conversion conversion;
  const int opened = OpenTransformerConversion(o, context, &conversion);
  if (opened >= 0) return opened;
  if (conversion.in.geographic || conversion.out.geographic) {
    return Usage("grid-to-grid converts between zones; use convert for geographic systems");
  }
  return RunConversion(o, context, 2, &conversion);
}

}  // namespace zonvert_cli
