// How converted lines are written: one writer per output format (text,
// the input's lines with the coordinates replaced; GeoJSON, a
// FeatureCollection), all behind one interface.  A writer is made once per
// converting thread; the document's start and end are written once.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records.h"

namespace zonvert_cli {

// Reads a --format name (text, geojson); false when unknown.
bool ParseOutputFormat(std::string_view name, OutputFormat* format);

// A chunk of a block after its points were converted, as a writer sees it.
struct RecordChunk {
  const Layout* layout = nullptr;
  const Converter* converter = nullptr;  // the status texts of bad points
  std::string_view text;                 // the whole block
  long first_number = 1;                 // line number of (*lines)[0]
  const std::vector<RecordLine>* lines = nullptr;
  // By point: the converted coordinates (a, b as the output side has them),
  // the status (0 converted), whether it lies outside the area of use, and
  // with factors the four factors.
  const double* a = nullptr;
  const double* b = nullptr;
  const int* status = nullptr;
  const int* outside = nullptr;
  const double* convergence = nullptr;
  const double* scale = nullptr;
  const double* elevation_factor = nullptr;
  const double* combined_factor = nullptr;
  const std::vector<std::string>* reasons = nullptr;  // of the lines that are no point
};

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  // Whether the document names its coordinate reference system (the
  // `crs` of Start).
  virtual bool NamesCrs() const { return false; }
  // What the output starts with, before the first input's lines (`crs`:
  // an URN such as "urn:ogc:def:crs:EPSG::2229", or "" for latitude and
  // longitude on NAD 83 or WGS 84), and ends with.
  virtual std::string Start(std::string_view crs) const;
  virtual std::string End() const;
  // Room in *output for what a block of `block_bytes` bytes is written as.
  virtual void Reserve(std::size_t block_bytes, std::string* output) const;
  // Writes the chunk's lines to result->output, reports its bad lines on
  // result->errors and counts them (and the points outside the area of
  // use) in *result.
  virtual void Write(const RecordChunk& chunk, BlockResult* result) = 0;
};

std::unique_ptr<RecordWriter> MakeRecordWriter(OutputFormat format);

// What every writer does with a line: a line not converted is reported
// ("SOURCE:LINE: reason") and counted; a converted point outside the area
// of use is counted, its line number kept.
void ReportBadLine(const RecordChunk& chunk, const RecordLine& line, long number,
                   BlockResult* result);
void NoteOutside(long number, BlockResult* result);

// Writes a converted coordinate at `out` (room for kMaxFixedWidth +
// kMaxDmsWidth + 4) as the layout has it and returns the end; `json`
// writes a JSON number (decimal point, degrees).
char* WriteCoordinate(const Layout& layout, char* out, double value, bool north, bool json);

// The start of the GeoJSON FeatureCollection, up to its list of features;
// `crs` names the coordinate reference system in a "crs" member.
std::string FeatureCollectionStart(std::string_view crs);

// `text` as a JSON string, quotes included; bytes that are not UTF-8 become
// U+FFFD.
void AppendJsonString(std::string_view text, std::string* out);

// The writers of each format.
std::unique_ptr<RecordWriter> MakeTextWriter();
std::unique_ptr<RecordWriter> MakeGeoJsonWriter();

}  // namespace zonvert_cli
