// The datum step as the tool shows it: `zonvert operations FROM TO` (the
// registry's operations between two sides, ranked), `zonvert describe FROM
// TO` (a transformer and its candidates) and --verbose (the operation a
// conversion applies and its accuracy, on standard error).
#pragma once

#include <string>
#include <vector>

#include "zv.h"

namespace zonvert_cli {

// An accuracy as written: "0.9 m", "unknown" (NaN: EPSG states none).
std::string FormatAccuracy(double metres);

// An area of use: "south 47.27, west 5.86, north 55.09, east 15.04".
std::string FormatBounds(const zv_operation_info& info);

// The grids of an operation: "BETA2007.gsb (/usr/share/proj/BETA2007.gsb)"
// for each grid found, "missing NAME (ALTERNATIVES)" for each missing one;
// "" for an operation without grids.
std::string FormatGrids(const zv_operation_info& info);

// The table of `zonvert operations`: rows [begin, end) of `operations`,
// each its rank (its place in the list, from 1), code, accuracy, whether it
// can run and name, with indented lines for its area of use and grids; the
// header line when `begin` is 0.  Written to standard output.
void PrintOperationTable(const std::vector<zv_operation_info>& operations, std::size_t begin,
                         std::size_t end);

// The operations in the order a point takes them: those that can run
// (every grid found), ranked, then those that cannot, ranked; *runnable is
// how many can run.
std::vector<zv_operation_info> RunnableFirst(const std::vector<zv_operation_info>& operations,
                                             std::size_t* runnable);

// Why the operations that cannot run cannot: "grids not installed", "a grid
// damaged", or counted when both ("4 need grids not installed, 1 has a
// damaged grid"); "" when every one can run.
std::string CannotRunSummary(const std::vector<zv_operation_info>& operations);

// One operation as --verbose writes it: "EPSG:15948 DHDN to ETRS89 (8),
// accuracy 0.9 m, area of use Germany - onshore (south 47.27, ...), grids
// BETA2007.gsb (/usr/share/proj/BETA2007.gsb)".
std::string DescribeOperation(const zv_operation_info& info);

// The transformer's candidates in order (zv_transformer_describe).
std::vector<zv_operation_info> Candidates(const zv_transformer* transformer);

// `zonvert describe FROM TO`: the two sides and the datum step with every
// candidate, one labelled field a line, on standard output.
void PrintTransformerDescription(const zv_transformer* transformer, const std::string& from,
                                 const std::string& to);

}  // namespace zonvert_cli
