// The datum step as the tool shows it (see operations.h).
#include "operations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

#include "commands.h"
#include "session.h"
#include "text.h"

namespace zonvert_cli {
namespace {

// A degree or metre value of the registry as written: ten significant
// digits, trailing zeros dropped (0.9, 47.27, 5; an area's edge worked out
// as 9.629999999999999 reads 9.63).
std::string Shortest(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  return text;
}

// The items of a comma-separated list as the engine joins them.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    if (!item.empty()) items.emplace_back(item);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return items;
}

const char* Text(const char* text) { return text != nullptr ? text : ""; }

// The items of zv_operation_info's `damaged` ("PATH: reason; ...").
std::vector<std::string> SplitDamaged(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    const std::size_t end = text.find("; ");
    items.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return items;
}

// "EPSG:15948 DHDN to ETRS89 (8)", with "(reversed)" for an operation run
// against the direction EPSG defines it in.
std::string CodeAndName(const zv_operation_info& info) {
  std::string text = Text(info.code);
  if (!text.empty()) text += ' ';
  text += Text(info.name);
  if (info.reversed) text += " (reversed)";
  return text;
}

}  // namespace

std::string FormatAccuracy(double metres) {
  return std::isnan(metres) ? "unknown" : Shortest(metres) + " m";
}

std::string FormatBounds(const zv_operation_info& info) {
  return "south " + Shortest(info.south) + ", west " + Shortest(info.west) + ", north " +
         Shortest(info.north) + ", east " + Shortest(info.east);
}

std::string FormatGrids(const zv_operation_info& info) {
  const std::vector<std::string> grids = SplitList(Text(info.grids));
  const std::vector<std::string> paths = SplitList(Text(info.grid_paths));
  std::string text;
  if (info.available && grids.size() == paths.size()) {
    for (std::size_t i = 0; i < grids.size(); ++i) {
      text += (text.empty() ? "" : ", ") + grids[i] + " (" + paths[i] + ")";
    }
    return text;
  }
  // Some are missing: the found ones by path, the missing ones by every
  // name they are looked for under.
  for (const std::string& path : paths) text += (text.empty() ? "" : ", ") + path;
  if (*Text(info.missing) != '\0') {
    text += std::string(text.empty() ? "" : ", ") + "missing " + Text(info.missing);
  }
  for (const std::string& damaged : SplitDamaged(Text(info.damaged))) {
    text += std::string(text.empty() ? "" : ", ") + "damaged " + damaged;
  }
  return text;
}

void PrintOperationTable(const std::vector<zv_operation_info>& operations, std::size_t begin,
                         std::size_t end) {
  std::size_t code_width = 4;
  for (const zv_operation_info& info : operations) {
    code_width = std::max(code_width, std::string_view(Text(info.code)).size());
  }
  const int width = static_cast<int>(code_width);
  if (begin == 0) {
    std::printf("%4s  %-*s  %-9s  %-9s  %s\n", "rank", width, "code", "accuracy", "grids", "name");
  }
  for (std::size_t i = begin; i < end && i < operations.size(); ++i) {
    const zv_operation_info& info = operations[i];
    const bool has_grids = *Text(info.grids) != '\0';
    const char* grids = !has_grids          ? "none"
                         : info.available      ? "found"
                         : *Text(info.missing) ? "missing"
                                               : "damaged";
    std::string name = Text(info.name);
    if (info.reversed) name += " (reversed)";
    std::printf("%4zu  %-*s  %-9s  %-9s  %s\n", i + 1, width, Printable(Text(info.code)).c_str(),
                FormatAccuracy(info.accuracy).c_str(), grids, Printable(name).c_str());
    const std::string area = *Text(info.area_name) != '\0'
                                 ? std::string(Text(info.area_name)) + "; " + FormatBounds(info)
                                 : FormatBounds(info);
    std::printf("%*s  area: %s\n", 4, "", Printable(area).c_str());
    if (has_grids) std::printf("%*s  grids: %s\n", 4, "", Printable(FormatGrids(info)).c_str());
    if (*Text(info.superseded_by) != '\0') {
      std::printf("%*s  superseded by %s (taken only where no replacement can run)\n", 4, "",
                  Printable(Text(info.superseded_by)).c_str());
    }
  }
}

std::vector<zv_operation_info> RunnableFirst(const std::vector<zv_operation_info>& operations,
                                             std::size_t* runnable) {
  std::vector<zv_operation_info> ordered;
  for (const bool can_run : {true, false}) {
    for (const zv_operation_info& info : operations) {
      if ((info.available != 0) == can_run) ordered.push_back(info);
    }
    if (can_run) *runnable = ordered.size();
  }
  return ordered;
}

std::string CannotRunSummary(const std::vector<zv_operation_info>& operations) {
  std::size_t missing = 0, damaged = 0;
  for (const zv_operation_info& info : operations) {
    if (info.available != 0) continue;
    // An operation with a grid missing needs it installed, whatever else
    // is wrong; one whose grids are all there has a damaged one.
    (*Text(info.missing) != '\0' ? missing : damaged) += 1;
  }
  if (damaged == 0) return missing == 0 ? "" : "grids not installed";
  if (missing == 0) return damaged == 1 ? "a grid damaged" : "grids damaged";
  std::string text = std::to_string(missing) + (missing == 1 ? " needs" : " need") +
                     " grids not installed, " + std::to_string(damaged) +
                     (damaged == 1 ? " has" : " have") + " a damaged grid";
  return text;
}

std::string DescribeOperation(const zv_operation_info& info) {
  std::string text = CodeAndName(info) + ", accuracy " + FormatAccuracy(info.accuracy) +
                     ", area of use " +
                     (*Text(info.area_name) != '\0' ? std::string(Text(info.area_name)) + " "
                                                    : std::string()) +
                     "(" + FormatBounds(info) + ")";
  const std::string grids = FormatGrids(info);
  if (!grids.empty()) text += ", grids " + grids;
  if (*Text(info.superseded_by) != '\0') {
    text += std::string(", superseded by ") + Text(info.superseded_by) +
            " (used because no replacement can run at the point)";
  }
  return text;
}

std::vector<zv_operation_info> Candidates(const zv_transformer* transformer) {
  std::vector<zv_operation_info> candidates;
  const std::size_t count = zv_transformer_operation_count(transformer);
  for (std::size_t i = 0; i < count; ++i) {
    zv_operation_info info;
    if (zv_transformer_describe(transformer, i, &info)) candidates.push_back(info);
  }
  return candidates;
}

void PrintTransformerDescription(const zv_transformer* transformer, const std::string& from,
                                 const std::string& to) {
  const auto line = [](const char* label, const std::string& value) {
    std::printf("%-16s %s\n", label, Printable(value).c_str());
  };
  const auto side = [&](const char* label, const std::string& name, int which) {
    const zv_zone* zone = zv_transformer_zone(transformer, which);
    if (zone == nullptr) {
      line(label, name + " (geographic: latitude, longitude)");
      return;
    }
    zv_zone_info info;
    zv_zone_describe(zone, &info);
    std::string text = name + " (zone " + Text(info.key);
    if (*Text(info.datum_name) != '\0') text += std::string(", datum ") + info.datum_name;
    line(label, text + ")");
  };
  std::printf("transformer\n");
  side("from", from, ZV_SOURCE);
  side("to", to, ZV_TARGET);
  const int step = zv_transformer_datum_step(transformer);
  const std::vector<zv_operation_info> candidates = Candidates(transformer);
  line("datum step", step == ZV_DATUM_27TO83   ? "NADCON NAD 27 to NAD 83 (the shipped grids)"
                     : step == ZV_DATUM_83TO27 ? "NADCON NAD 83 to NAD 27 (the shipped grids)"
                     : step == ZV_DATUM_OPERATION
                         ? "EPSG operation, " + std::to_string(candidates.size()) +
                               (candidates.size() == 1 ? " candidate" : " candidates") +
                               " (the first whose area of use holds a point converts it)"
                         : std::string("none"));
  // The third coordinate, where a side carries one, and the height step's
  // candidates after the datum step's.
  std::vector<zv_operation_info> vertical;
  if (zv_transformer_dimension(transformer) == 3) {
    line("heights", Text(zv_transformer_heights(transformer)));
    for (std::size_t i = 0; i < zv_transformer_vertical_count(transformer); ++i) {
      zv_operation_info info;
      if (zv_transformer_vertical_describe(transformer, i, &info)) vertical.push_back(info);
    }
  }
  const auto block = [&](const char* title, std::size_t rank, const zv_operation_info& info) {
    std::printf("\n%s %zu\n", title, rank);
    line("code", Text(info.code));
    line("name", Text(info.name));
    line("direction", info.reversed ? "reversed (run inverse)" : "as defined");
    line("accuracy", FormatAccuracy(info.accuracy));
    line("area", Text(info.area_name));
    line("bounds", FormatBounds(info) + " (degrees)");
    if (*Text(info.grids) != '\0') line("grids", FormatGrids(info));
    if (*Text(info.superseded_by) != '\0') line("superseded by", Text(info.superseded_by));
  };
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (*Text(candidates[i].code) == '\0') continue;  // "no datum step"
    block("operation", i + 1, candidates[i]);
  }
  for (std::size_t i = 0; i < vertical.size(); ++i) block("height operation", i + 1, vertical[i]);
}

namespace {

// The table of one step's operations: those that can run first, in the
// order points take them; those that cannot (grids not installed or
// damaged) after them, counted in one line unless --verbose lists them (or
// none can run: then they are what there is to install).
void PrintStepOperations(const Options& o, const std::vector<zv_operation_info>& operations) {
  std::size_t runnable = 0;
  const std::vector<zv_operation_info> ordered = RunnableFirst(operations, &runnable);
  const bool list_all = o.verbose || runnable == 0;
  PrintOperationTable(ordered, 0, list_all ? ordered.size() : runnable);
  if (!list_all && runnable < ordered.size()) {
    std::printf("%zu more cannot run here: %s ('zonvert operations -v %s %s' lists them)\n",
                ordered.size() - runnable, CannotRunSummary(ordered).c_str(),
                Printable(o.positional[0]).c_str(), Printable(o.positional[1]).c_str());
  }
}

}  // namespace

// zonvert operations FROM TO: every registry operation between the two
// sides' datums, those that can run first, ranked; then, where heights are
// converted, the height step's operations the same way after a line
// "heights:".  Exit 0 with the tables; 0 with a line on standard error
// when both sides share a datum (no step); 1 when the registry knows no
// operation between the datums (and none for the heights); 2 when a side
// cannot be opened.
int RunOperations(const Options& o) {
  const zv_context* context = OpenContext(o);
  if (context == nullptr) return kExitUsage;
  const zv_transformer_options options = TransformerOptions(o);
  const std::string& from = o.positional[0];
  const std::string& to = o.positional[1];
  char message[16384];
  int code = ZV_ERR_NONE;
  std::unique_ptr<zv_operation_list, void (*)(zv_operation_list*)> list(
      zv_operations_open(context, from.c_str(), to.c_str(), &options, &code, message,
                         sizeof message),
      zv_operations_close);
  if (list == nullptr) return OpenFailure(code, message, o);
  std::vector<zv_operation_info> operations;
  for (std::size_t i = 0; i < zv_operations_count(list.get()); ++i) {
    zv_operation_info info;
    // "no datum step" (one datum on both sides) is said below, not listed.
    if (zv_operations_get(list.get(), i, &info) && *info.code != '\0') operations.push_back(info);
  }
  std::vector<zv_operation_info> vertical;
  for (std::size_t i = 0; i < zv_operations_vertical_count(list.get()); ++i) {
    zv_operation_info info;
    if (zv_operations_vertical_get(list.get(), i, &info)) vertical.push_back(info);
  }
  // The heights' table after the datum one (or after the line that says
  // there is no datum step).
  const auto print_vertical = [&] {
    if (vertical.empty()) return;
    std::printf("%sheights:\n", operations.empty() ? "" : "\n");
    PrintStepOperations(o, vertical);
  };
  if (!operations.empty()) {
    PrintStepOperations(o, operations);
    print_vertical();
    return kExitOk;
  }
  // None listed: the same datum on both sides, or none known between them;
  // a transformer tells which.
  std::unique_ptr<zv_transformer, void (*)(zv_transformer*)> transformer(
      zv_transformer_open_ex(context, from.c_str(), to.c_str(), &options, &code, message,
                             sizeof message),
      zv_transformer_close);
  if (transformer != nullptr && zv_transformer_datum_step(transformer.get()) == ZV_DATUM_NONE) {
    std::fprintf(stderr, "zonvert: %s and %s share a datum: no datum step is needed\n",
                 Printable(from).c_str(), Printable(to).c_str());
    print_vertical();
    return kExitOk;
  }
  // A transformer refused for a missing grid (a geoid model's): the
  // heights' table names it.
  if (!vertical.empty() && (transformer != nullptr || code == ZV_ERR_GRID_MISSING)) {
    print_vertical();
    return kExitOk;
  }
  if (transformer == nullptr && code != ZV_ERR_DATUM) return OpenFailure(code, message, o);
  std::fprintf(stderr, "zonvert: no EPSG operation is known between the datums of %s and %s\n",
               Printable(from).c_str(), Printable(to).c_str());
  return kExitBadPoints;
}


}  // namespace zonvert_cli
