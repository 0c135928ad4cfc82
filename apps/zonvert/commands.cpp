// The table of the zonvert tool's commands (see commands.h).
#include "commands.h"

namespace zonvert_cli {
namespace {

// Each entry's third field counts the names its command takes before any inputs: "convert FROM TO"
// takes 2, "zones" 0.
const Command kCommands[] = {
    {"convert", "usage: zonvert convert FROM TO [OPTIONS] [INPUT...]\n", 2, RunConvert},
    {"to-grid", "usage: zonvert to-grid ZONE [OPTIONS] [INPUT...]\n", 1, RunToGrid},
    {"to-geo", "usage: zonvert to-geo ZONE [OPTIONS] [INPUT...]\n", 1, RunToGeo},
    {"grid-to-grid", "usage: zonvert grid-to-grid FROM TO [OPTIONS] [INPUT...]\n", 2,
     RunGridToGrid},
    {"shift", "usage: zonvert shift 27to83|83to27 [OPTIONS] [INPUT...]\n", 1, RunShift},
    {"zones", "usage: zonvert zones [TEXT] [--at LAT LON] [--data DIR]\n", 0, RunZones},
    {"describe",
     "usage: zonvert describe ZONE [--wkt|--projjson] [OPTIONS]\n"
     "       zonvert describe FROM TO [--operation EPSG:NNNN] [OPTIONS]\n",
     1, RunDescribe},
    {"operations", "usage: zonvert operations FROM TO [OPTIONS]\n", 2, RunOperations},
};

}  // namespace

// A linear scan of the table, comparing the whole name byte for byte, so case and prefixes must
// match exactly.
const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  // An empty or unknown name matches no entry and gets nullptr.
  return nullptr;
}

}  // namespace zonvert_cli
