// What every command asks of the engine: the context of the data
// directory, the options of a side or a transformer as the command line
// gives them, and the message of a zone or transformer that did not open.
#pragma once

#include <string>

#include "options.h"
#include "zv.h"

namespace zonvert_cli {

// The context of --data (else the engine's default data), or nullptr after
// a message that says where the data were looked for.  It stays open until
// the process ends: the operating system takes its memory back at once,
// where freeing its catalogue row by row would cost more than a point's
// conversion.
const zv_context* OpenContext(const Options& o);

// The options of a zone side: the unit asked for (else the zone's own,
// ZV_ZONE_UNIT), hemisphere, central meridian, Mercator values and method.
zv_zone_options SideOptions(const Options& o, const std::string& unit);

// The transformer options: each side's, the datum step and the pinned
// operation (its text lives in `o`).
zv_transformer_options TransformerOptions(const Options& o);

// A zone or transformer that did not open: the engine's message, then the
// option that supplies what was missing.  Returns kExitUsage.
int OpenFailure(int code, const char* message, const Options& o);

// Degrees as short text: 3, 0.5.
std::string FormatDegrees(double value);

// A number in full: the shortest text that reads back to it.
std::string FullNumber(double value);

}  // namespace zonvert_cli
