// What the loaders of the shipped CSV tables (zones.csv, geodetic.csv,
// operations.csv) share: the line reader with its running checksum, the
// CSV split, CRC-32 and the closing line "# NAME: N rows, CRC-32 xxxxxxxx"
// that ends each file (the count of rows and the CRC-32 of every line
// before it, each ended by LF; a CR before the LF is not counted, so a
// copy with CR LF line ends checks as well).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zonvert::table_file {

// CRC-32 with the polynomial of zlib (reflected 0xEDB88320), the checksum
// the generators write with Python's zlib.crc32; `crc` is the sum of the
// bytes before (0 to start).
std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes);

// One CSV record's fields; a quoted field may hold commas and doubled
// quotes, a CR is dropped.  Records do not span lines.
std::vector<std::string> SplitCsv(std::string_view line);

// The fields SplitCsv gives, as views and without an allocation per field:
// a field without quotes or CR is a view into `line`, any other is written
// into *scratch (cleared first, and reserved so that it is not moved while
// it is filled) and viewed there.  The views hold until `line` or
// *scratch changes.
void SplitCsvViews(std::string_view line, std::vector<std::string_view>* fields,
                   std::string* scratch);

// The fields SplitCsv gives, as views into the `size` bytes at `line`: a
// field with quotes or a CR is written out over its own text (never
// longer), the others are left as they are, and a NUL is written after
// each (over its comma, or at line[size], which must be writable), so
// that every field is a C string too.  The views hold while those bytes
// do.
void SplitCsvInPlace(char* line, std::size_t size, std::vector<std::string_view>* fields);

// A whole text as std::from_chars reads a double (general format): false
// when it does not read or leaves characters over.  Short decimals
// ([-]digits[.digits], at most 15 digits) are read without from_chars, by
// one correctly rounded division of two exact doubles (Clinger's fast
// path), which gives the same double.
bool ReadDouble(std::string_view text, double* value);

// The number of LFs in `text`.
std::size_t CountLineFeeds(std::string_view text);

// The figures of a closing line.
struct Closing {
  long rows = 0;
  std::uint32_t crc = 0;
};

// "N rows, CRC-32 xxxxxxxx" (the closing line after its "# NAME: ", 8
// lower-case hex digits); false when `rest` is not one.
bool ParseClosing(std::string_view rest, Closing* closing);

// What is wrong with a closing line against the rows and checksum read,
// or "" when it matches.
std::string ClosingProblem(const Closing& closing, std::size_t rows, std::uint32_t crc);

// The lines of a text, without their LF (and a CR before it), numbered
// from 1, and the CRC-32 of the lines added to the checksum.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // The next line; false at the end of the text.
  bool Next(std::string_view* line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    *line = text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    pos_ = end == std::string_view::npos ? text_.size() : end + 1;
    ++lineNumber_;
    return true;
  }
  // Adds a line and its LF to the checksum.
  void AddToChecksum(std::string_view line) {
    crc_ = Crc32(crc_, line);
    crc_ = Crc32(crc_, "\n");
  }
  // The number of the line last taken (0 before the first).
  long LineNumber() const { return lineNumber_; }
  void SetLineNumber(long number) { lineNumber_ = number; }
  std::uint32_t Checksum() const { return crc_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  long lineNumber_ = 0;
  std::uint32_t crc_ = 0;
};

}  // namespace zonvert::table_file
