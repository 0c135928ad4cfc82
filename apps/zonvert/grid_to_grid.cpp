// zonvert grid-to-grid FROM TO: easting and northing of one zone to
// another (the datum step as convert); geographic systems are refused.
#include "commands.h"
#include "conversion.h"

namespace zonvert_cli {

int RunGridToGrid(const Options& o) {
  return RunConversion(o, 2, [&](const zv_context* context, Conversion* conversion) {
    const int refused = OpenTransformerConversion(o, context, conversion);
    if (refused >= 0) return refused;
    if (conversion->in.geographic || conversion->out.geographic) {
      return Usage("grid-to-grid converts between zones; use convert for geographic systems");
    }
    return -1;
  });
}

}  // namespace zonvert_cli
