// zonvert shift 27to83|83to27: the NADCON datum shift of latitude and
// longitude over the grids of the data directory.
#include "commands.h"
#include "conversion.h"

namespace zonvert_cli {

int RunShift(const Options& o) {
  const bool to_83 = o.positional[0] == "27to83";
  return RunConversion(o, 1, [&](const zv_context* context, Conversion* conversion) {
    EngineConverter& converter = *conversion->converter;
    converter.mode = EngineConverter::Mode::kShift;
    converter.context = context;
    converter.direction = to_83 ? ZV_NAD27_TO_NAD83 : ZV_NAD83_TO_NAD27;
    conversion->in.geographic = conversion->out.geographic = true;
    conversion->in.datum = to_83 ? "nad27" : "nad83";
    conversion->out.datum = to_83 ? "nad83" : "nad27";
    conversion->datum_step = true;
    conversion->nadcon_step = true;
    // Latitude and longitude written are on the target datum of the shift.
    conversion->geographic_datum = to_83 ? "nad83" : "nad27";
    return -1;
  });
}

}  // namespace zonvert_cli
