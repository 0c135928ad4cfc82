// zonvert convert FROM TO: points of a zone or geographic system to
// another, with the datum step the two datums call for.
#include "commands.h"
#include "conversion.h"
#include "session.h"

namespace zonvert_cli {

int RunConvert(const Options& o) {
  const zv_context* context = OpenContext(o);
  if (context == nullptr) return kExitUsage;
  Conversion conversion;
  const int opened = OpenTransformerConversion(o, context, &conversion);
  if (opened >= 0) return opened;
  return RunConversion(o, context, 2, &conversion);
}

}  // namespace zonvert_cli
