// How converted lines are written: one writer per output format (text,
// the input's lines with the coordinates replaced; GeoJSON, a
// FeatureCollection), all behind one interface.  A writer is made once per
// converting thread; the document's start and end are written once.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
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
  // With Layout::heights: the converted third coordinate, else null.
  const double* height = nullptr;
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

// The kinds of value a GeoJSON property column holds (BlockResult::
// column_kinds): numbers, text (anything else, a quoted field included).
// Empty values are neither.
inline constexpr unsigned char kColumnNumber = 1;
inline constexpr unsigned char kColumnText = 2;

// A property value whose JSON type waits for the whole column: the writer
// puts kDeferredMark, the field's number in decimal, kDeferredEnd, then the
// value's text (a number, or empty) where the value goes.  The marks are
// control bytes, which JSON text otherwise writes escaped.
inline constexpr char kDeferredMark = '\x01';
inline constexpr char kDeferredEnd = '\x02';

// Whether a field's text is written as a JSON number in a column of
// numbers: JSON's grammar (-?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?)
// with at most 15 significant digits, which a double holds and gives back
// as written (longer numbers, identifiers such as parcel numbers, lose
// digits in a reader: they are text; so are leading zeros, 007).
bool IsJsonNumber(std::string_view text);

// Bytes of features held in memory before they go to a temporary file, and
// read back from it at a time.
inline constexpr std::size_t kDeferredMemory = std::size_t{64} << 20;
inline constexpr std::size_t kDeferredPiece = std::size_t{1} << 20;

// The GeoJSON features of a run, held until every input is read: in memory
// up to kDeferredMemory bytes, then in a temporary file.  Replay writes
// them with each deferred value resolved: a column that holds numbers
// only writes them as numbers and its empty values as null, any other
// column writes its values as strings.
class DeferredOutput {
 public:
  // Held in memory up to `memory_bytes`; the file read back in pieces of
  // `piece_bytes`.
  explicit DeferredOutput(std::size_t memory_bytes = kDeferredMemory,
                          std::size_t piece_bytes = kDeferredPiece)
      : memory_bytes_(memory_bytes), piece_bytes_(piece_bytes > 0 ? piece_bytes : 1) {}
  DeferredOutput(const DeferredOutput&) = delete;
  DeferredOutput& operator=(const DeferredOutput&) = delete;
  ~DeferredOutput();
  void Append(std::string_view text);
  // Nothing held yet.
  bool empty() const { return file_ == nullptr && memory_.empty(); }
  // Writes what is held through `write`; false with *error when the
  // temporary file failed.
  bool Replay(const std::vector<unsigned char>& kinds,
              const std::function<bool(std::string_view)>& write, std::string* error);

 private:
  std::size_t memory_bytes_, piece_bytes_;
  std::string memory_;
  std::FILE* file_ = nullptr;
  int error_ = 0;  // errno of a failed write to the file
};

// The writers of each format.
std::unique_ptr<RecordWriter> MakeTextWriter();
std::unique_ptr<RecordWriter> MakeGeoJsonWriter();

}  // namespace zonvert_cli
