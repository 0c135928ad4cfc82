// zonvert convert FROM TO: points of a zone or geographic system to
// another, with the datum step the two datums call for.
#include "commands.h"
#include "conversion.h"

namespace zonvert_cli {

int RunConvert(const Options& o) {
  return RunConversion(o, 2, [&](const zv_context* context, Conversion* conversion) {
    return OpenTransformerConversion(o, context, conversion);
  });
}

}  // namespace zonvert_cli
