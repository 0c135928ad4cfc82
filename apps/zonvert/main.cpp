// zonvert: the command-line tool.  Converts the points of survey files and
// of standard input between zones and geographic systems through the
// engine (zv.h), keeping every line in its place.  This file reads the
// command line and hands it to the command (commands.h).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "commands.h"
#include "options.h"
#include "output.h"
#include "platform/platform.h"
#include "text.h"

namespace {

using namespace zonvert_cli;

int Main(int argc, char** argv) {
  Options o;
  const int parsed = ParseCommandLine(argc, argv, &o);
  if (parsed >= 0) return parsed;
  if (o.command == "help" && !o.positional.empty()) {
    // zonvert help COMMAND: the command's own help.
    const Command* command = FindCommand(o.positional[0]);
    if (command == nullptr) return Usage("unknown command " + Quote(o.positional[0]));
    return RunCommandHelp(*command);
  }
  if (o.command.empty() || o.command == "help") {
    if (o.help || o.command == "help") return RunHelp(o);
    return Usage("no command");
  }
  const Command* command = FindCommand(o.command);
  if (command == nullptr) return Usage("unknown command " + Quote(o.command));
  if (o.help) return RunCommandHelp(*command);
  if (o.positional.size() < command->names) return MissingNames(*command);
  const int checked = CheckOptionsOfCommand(o);
  if (checked >= 0) return checked;
  return command->run(o);
}

// Started with no arguments in a console window of its own (zonvert.exe
// opened from the Explorer): says how the program is used and keeps the
// window open until Enter is pressed, so the words can be read.
void ExplainToExplorerUser() {
  std::fputs(
      "\nzonvert is a command-line program: it converts the survey files named on its\n"
      "command line.  Open a Command Prompt in this folder (type cmd in the Explorer's\n"
      "address bar and press Enter), then type for example\n"
      "  zonvert convert spcs27:0405 spcs83:0405 --to-units us-ft "
      "examples\\survey-nad27-ca-v.csv\n"
      "zonvert --help lists the commands and options; doc\\zonvert.md is the manual.\n\n"
      "Press Enter to close this window.\n",
      stderr);
  std::fflush(stderr);
  int c = 0;
  while ((c = std::getchar()) != EOF && c != '\n') {
  }
}

}  // namespace

int main(int argc, char** argv) {
  zonvert_cli::OpenStandardDescriptors();
  int status = kExitUsage;
  try {
    status = Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("zonvert: out of memory\n", stderr);
    status = kExitUsage;
  } catch (const std::exception& e) {
    try {
      Complain(e.what());
    } catch (...) {
      std::fputs("zonvert: out of memory\n", stderr);
    }
    status = kExitUsage;
  } catch (...) {
    std::fputs("zonvert: internal error\n", stderr);
    status = kExitUsage;
  }
  // Everything written through the C library (help, version, the zone
  // list) reaches standard output, or the run fails.
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (!flushed || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "zonvert: standard output: %s\n",
                 flushed ? "write error" : std::strerror(error));
    status = kExitUsage;
  }
  if (argc <= 1 && zonvert::platform::RunsInOwnConsole()) ExplainToExplorerUser();
  return status;
}
