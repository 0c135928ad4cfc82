// The commands of the zonvert tool: one function each (in a file of its
// own), found by name in one table.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "options.h"

namespace zonvert_cli {

struct Command {
  const char* name;
  // Its usage line(s), "usage: zonvert NAME ...\n".
  const char* usage;
  // The names (zones, systems) it needs before its inputs.
  std::size_t names;
  // Runs it; returns the exit status.
  int (*run)(const Options& o);
};

// The command of that name, or nullptr.
const Command* FindCommand(std::string_view name);

// The tool's whole usage text (zonvert --help).
void WriteUsage(std::FILE* stream);

int RunHelp(const Options& o);
// zonvert help COMMAND and COMMAND --help: its usage, its lines of the
// list of commands, and where every option is; exit status 0.
int RunCommandHelp(const Command& command);
// A command given fewer names than it needs: its usage on standard error;
// the usage exit status.
int MissingNames(const Command& command);
int RunConvert(const Options& o);
int RunToGrid(const Options& o);
int RunToGeo(const Options& o);
int RunGridToGrid(const Options& o);
int RunShift(const Options& o);
int RunZones(const Options& o);
int RunDescribe(const Options& o);
int RunOperations(const Options& o);

}  // namespace zonvert_cli
