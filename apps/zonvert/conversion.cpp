// What the converting commands share (see conversion.h).
#include "conversion.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "operations.h"
#include "output.h"
#include "pipeline.h"
#include "session.h"
#include "text.h"
#include "platform/threads.h"
#include "writer.h"

namespace zonvert_cli {
namespace {

// The datum of a geographic system named by the user (its catalogue row).
std::string GeographicDatum(const zv_context* context, const std::string& name) {
  const long index = zv_catalogue_find(context, name.c_str());
  zv_catalogue_row row{};
  if (index < 0 || !zv_catalogue_row_at(context, static_cast<std::size_t>(index), &row)) return "";
  return row.datum;
}

// Describes an opened zone side.  An EPSG code names the zone in one
// unit: another unit given contradicts it (a catalogue key or a zone code
// names the zone; a unit given wins).  False with a message.
bool DescribeZoneSide(const zv_zone* zone, const std::string& name, const std::string& unit,
                      Side* side, std::string* error) {
  side->name = name;
  side->geographic = false;
  zv_zone_info info;
  zv_zone_describe(zone, &info);
  side->grid_unit = info.grid_unit;
  side->key = info.key;
  side->south = info.south != 0;
  side->datum = info.datum;
  side->datum_code = info.datum_code;
  zv_crs_info crs;
  zv_zone_crs(zone, &crs);
  side->epsg = crs.epsg;
  side->from_call = crs.from_call != 0;
  const bool epsg_name = crs.named_by_epsg != 0;
  side->named_by_epsg = epsg_name;
  if (!unit.empty() && epsg_name && info.named_unit >= 0 && info.grid_unit != info.named_unit) {
    *error = name + " is the zone in " + UnitName(info.named_unit) + "; unit " + unit +
             " contradicts it (name the zone by key or by the EPSG code of that unit)";
    return false;
  }
  return true;
}

// EPSG datum 6NNN and its geographic 2D CRS 4NNN.
constexpr long kDatumToGeographicCrs = 2000;

// The coordinate reference system a GeoJSON output names, as an URN.
// Latitude and longitude on NAD 83 or WGS 84 are what RFC 7946 has (no
// name needed: ""); latitude and longitude on another datum name its
// geographic system; grid coordinates the EPSG code of the zone in the unit
// written (the catalogue's code per unit, the southern code for a southern
// UTM zone).  False with a message when there is no such code.
bool GeoJsonCrs(const zv_context* context, const Side& out, const std::string& geographic_datum,
                const Side* zone, const zv_transformer_options& options, std::string* crs,
                std::string* error) {
  crs->clear();
  const auto urn = [](const std::string& code) { return "urn:ogc:def:crs:EPSG::" + code; };
  if (out.geographic) {
    if (geographic_datum == "nad83" || geographic_datum == "wgs84") return true;
    // A geographic CRS of the EPSG registry, named as the engine reads it.
    zv_crs_info info;
    if (geographic_datum.empty() &&
        zv_crs_describe(context, out.name.c_str(), nullptr, &info, nullptr, nullptr, 0) &&
        info.geographic && info.epsg != 0) {
      *crs = urn(std::to_string(info.epsg));
      return true;
    }
    zv_catalogue_row row{};
    for (std::size_t i = 0; zv_catalogue_row_at(context, i, &row); ++i) {
      // A geographic row (an EPSG projected row has no zone code either).
      if (std::strcmp(row.family, "geog") == 0 && geographic_datum == row.datum && *row.epsg) {
        *crs = urn(row.epsg);
        return true;
      }
    }
    // The geographic CRS of a zone's datum in the registry: EPSG numbers
    // most geographic 2D CRSs of datum 6NNN as 4NNN; the engine confirms
    // it (no datum step between the zone and that CRS).
    long datum_code = 0;
    const char* const digits = zone != nullptr ? zone->datum_code.c_str() : "";
    const auto parsed = std::from_chars(digits, digits + std::strlen(digits), datum_code);
    if (zone != nullptr && parsed.ec == std::errc() && *parsed.ptr == '\0' &&
        datum_code >= 6001 && datum_code <= 6999) {
      const std::string code = std::to_string(datum_code - kDatumToGeographicCrs);
      zv_transformer* t = zv_transformer_open(context, zone->name.c_str(), ("epsg:" + code).c_str(),
                                              &options, nullptr, 0);
      const bool same = t != nullptr && zv_transformer_datum_step(t) == ZV_DATUM_NONE &&
                        zv_transformer_zone(t, ZV_TARGET) == nullptr;
      zv_transformer_close(t);
      if (same) {
        *crs = urn(code);
        return true;
      }
    }
    if (geographic_datum.empty()) {
      // A system of the EPSG registry named in a spelling other than
      // epsg:N, EPSG::N or the URN: its code is not had from the engine.
      *error = "GeoJSON output of latitude and longitude of " + out.name +
               " needs its EPSG code: name it epsg:N, or write text (--format text)";
      return false;
    }
    *error = "GeoJSON output of latitude and longitude on the " + geographic_datum +
             " datum needs its EPSG code, which the catalogue does not have; write text "
             "(--format text)";
    return false;
  }
  // The zone's EPSG code in the unit written, as the engine gives it: none
  // for a unit the catalogue has no code for, or parameters from the call
  // (--cm, the Mercator values), where the zone is not the zone of a code.
  const std::string code = out.epsg != 0 ? std::to_string(out.epsg) : std::string();
  if (code.empty()) {
    *error = "GeoJSON output names its coordinate system by EPSG code, and " + out.name +
             (out.from_call ? std::string(" with parameters from the call")
                            : std::string(" in ") + UnitName(out.grid_unit)) +
             " has none; write text (--format text), or to a zone or unit that has one "
             "(zonvert zones lists the codes)";
    return false;
  }
  *crs = urn(code);
  return true;
}

// The kind of spreadsheet a file is, by its name's extension or its first
// bytes (a ZIP archive: xlsx, ods; an OLE compound file: xls), or nullptr.
const char* SpreadsheetKind(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* kind : {"xlsx", "xlsm", "xls", "ods"}) {
    if (extension == kind) return kind;
  }
  unsigned char head[8] = {};
  std::size_t got = 0;
  if (std::FILE* file = std::fopen(path.c_str(), "rb"); file != nullptr) {
    got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
  }
  static const unsigned char kZip[] = {'P', 'K', 3, 4};
  static const unsigned char kOle[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (got >= sizeof kZip && std::memcmp(head, kZip, sizeof kZip) == 0) return "xlsx or ods";
  if (got >= sizeof kOle && std::memcmp(head, kOle, sizeof kOle) == 0) return "xls";
  return nullptr;
}

// An input file that exists, is no directory and can be read.  Checked
// before anything is written, so that a run does not stop halfway.
bool CheckInput(const std::string& path, std::string* error) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *error = path + ": is a directory";
    return false;
  }
#if defined(_WIN32)
  const bool readable = _access(path.c_str(), 4) == 0;
#else
  // A regular file is opened to find out; a FIFO or device is only looked
  // at (opening it would take the data of whoever writes it).
  bool readable = false;
  if (S_ISREG(info.st_mode)) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    readable = fd >= 0;
    if (fd >= 0) ::close(fd);
  } else {
    readable = ::access(path.c_str(), R_OK) == 0;
  }
#endif
  if (!readable) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    if (const char* kind = SpreadsheetKind(path); kind != nullptr) {
      *error = path + " is a spreadsheet (" + kind + "); save it as CSV and convert that";
      return false;
    }
  }
  return true;
}

// The datum step's candidates, with a count of the points each takes,
// whenever the conversion has an EPSG operation for a step: --verbose lists
// the ones taken, the summary and the notice of an operation worse than
// kNoticeAccuracy name them.  Null without one.
std::unique_ptr<OperationTally> MakeTally(const zv_transformer* transformer) {
  if (transformer == nullptr) return nullptr;
  std::vector<zv_operation_info> candidates = Candidates(transformer);
  if (candidates.empty() || *candidates[0].code == '\0') return nullptr;
  auto tally = std::make_unique<OperationTally>();
  tally->candidates = std::move(candidates);
  tally->counts = std::make_unique<std::atomic<std::size_t>[]>(tally->candidates.size());
  return tally;
}

// --verbose: the datum step of the conversion (`step` as
// zv_transformer_datum_step gives it) and its accuracy, on standard error.
void PrintDatumStep(const Options& o, int step, const zv_transformer* transformer) {
  if (step == ZV_DATUM_27TO83 || step == ZV_DATUM_83TO27) {
    std::fprintf(stderr,
                 "zonvert: datum step NADCON NAD %s over the grids of the data directory "
                 "(conterminous US, Alaska, Hawaii, Puerto Rico and the Virgin Islands, St. "
                 "George, St. Lawrence and St. Paul Islands), accuracy not stated (EPSG gives "
                 "0.15 m for the conterminous US grid)\n",
                 step == ZV_DATUM_27TO83 ? "27 to NAD 83" : "83 to NAD 27");
    return;
  }
  std::vector<zv_operation_info> candidates =
      transformer != nullptr ? Candidates(transformer) : std::vector<zv_operation_info>();
  if (candidates.empty() || *candidates[0].code == '\0') {
    std::fprintf(stderr, "zonvert: no datum step (%s)\n",
                 transformer == nullptr  ? "latitude and longitude on the zone's own datum"
                 : candidates.empty()    ? "--datum none"
                                         : "both sides on one datum");
    return;
  }
  if (candidates.size() == 1) {
    std::fprintf(stderr, "zonvert: datum step %s\n",
                 Printable(DescribeOperation(candidates[0])).c_str());
    return;
  }
  std::fprintf(stderr,
               "zonvert: datum step: %zu candidate operations, the most accurate first; each "
               "point takes the first whose area of use holds it ('zonvert describe %s %s' "
               "lists them); the ones taken are counted after the conversion\n",
               candidates.size(), Printable(o.positional[0]).c_str(),
               Printable(o.positional[1]).c_str());
}

// After a run with --verbose and several candidates: each candidate
// operation that points took, with their number.
void ReportTally(const OperationTally& tally) {
  for (std::size_t k = 0; k < tally.candidates.size(); ++k) {
    const std::size_t count = tally.counts[k].load();
    if (count == 0) continue;
    std::fprintf(stderr, "zonvert: %zu point%s by datum step %s\n", count, count == 1 ? "" : "s",
                 Printable(DescribeOperation(tally.candidates[k])).c_str());
  }
}

// An operation less accurate than this (metres) is named after the run
// without --verbose.
constexpr double kNoticeAccuracy = 1.0;

std::string Count(std::size_t n, const char* one, const char* more) {
  return std::to_string(n) + " " + (n == 1 ? one : more);
}

// An operation as the summary names it: "EPSG:1188 NAD83 to WGS 84 (1)
// (reversed), accuracy 4 m".
std::string Named(const zv_operation_info& info) {
  std::string text = info.code;
  if (*info.name != '\0') text += std::string(text.empty() ? "" : " ") + info.name;
  if (info.reversed) text += " (reversed)";
  return text + ", accuracy " + FormatAccuracy(info.accuracy);
}

// The datum step as the summary gives it: the operation the points took
// (each with its accuracy and, when several, its points), the NADCON
// shift, or none.
std::string StepSummary(int step, const OperationTally* tally) {
  if (step == ZV_DATUM_27TO83 || step == ZV_DATUM_83TO27) {
    return std::string("datum step NADCON NAD ") +
           (step == ZV_DATUM_27TO83 ? "27 to NAD 83" : "83 to NAD 27") +
           " (the shipped grids), accuracy not stated";
  }
  if (tally == nullptr) return "no datum step";
  std::vector<std::size_t> taken;
  for (std::size_t k = 0; k < tally->candidates.size(); ++k) {
    if (tally->counts[k].load() > 0) taken.push_back(k);
  }
  // No point converted: the operation a point takes first.
  if (taken.empty()) return "datum step " + Named(tally->candidates[0]);
  if (taken.size() == 1) return "datum step " + Named(tally->candidates[taken[0]]);
  std::string text = "datum steps ";
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const zv_operation_info& info = tally->candidates[taken[i]];
    text += std::string(i == 0 ? "" : ", ") + (*info.code != '\0' ? info.code : info.name) +
            " (" + FormatAccuracy(info.accuracy) +
            ", " + Count(tally->counts[taken[i]].load(), "point", "points") + ")";
  }
  return text;
}

// Without --verbose and without the summary: each operation points took
// whose accuracy is worse than kNoticeAccuracy, one line each.
void NoticeInaccurateSteps(const Options& o, const OperationTally& tally) {
  for (std::size_t k = 0; k < tally.candidates.size(); ++k) {
    const zv_operation_info& info = tally.candidates[k];
    const std::size_t count = tally.counts[k].load();
    if (count == 0 || !(info.accuracy > kNoticeAccuracy)) continue;
    std::fprintf(stderr, "zonvert: %s by datum step %s ('zonvert operations %s %s' lists the "
                 "operations between the datums)\n",
                 Count(count, "point", "points").c_str(), Printable(Named(info)).c_str(),
                 Printable(o.positional[0]).c_str(), Printable(o.positional[1]).c_str());
  }
}

// A State Plane zone written in metres (its unit by default, no unit or
// EPSG code of metres asked for) where the EPSG registry has the zone in
// feet, as the state's surveys use: one line naming --to-units.
void HintFeet(const zv_context* context, const Options& o, const Side& out) {
  if (out.geographic || out.grid_unit != ZV_METRE || !o.ToUnit().empty() || out.named_by_epsg ||
      out.key.rfind("spcs", 0) != 0) {
    return;
  }
  const long index = zv_catalogue_find(context, out.key.c_str());
  zv_catalogue_row row{};
  if (index < 0 || !zv_catalogue_row_at(context, static_cast<std::size_t>(index), &row)) return;
  std::string feet;
  if (*row.epsg_us_ft != '\0') {
    feet = std::string("for US survey feet (EPSG:") + row.epsg_us_ft + ") add --to-units us-ft";
  }
  if (*row.epsg_ft != '\0') {
    feet += std::string(feet.empty() ? "" : ", ") + "for international feet (EPSG:" + row.epsg_ft +
            ") add --to-units ft";
  }
  if (feet.empty()) return;
  std::fprintf(stderr, "zonvert: %s is written in metres; %s\n", Printable(out.name).c_str(),
               feet.c_str());
}

bool IsTerminal(int fd) {
#if defined(_WIN32)
  return _isatty(fd) != 0;
#else
  return ::isatty(fd) != 0;
#endif
}

}  // namespace

int OpenZoneConversion(const Options& o, const zv_context* context, bool to_grid,
                       Conversion* conversion) {
  // The zone is opened once: it converts, and gives its factors.
  EngineConverter& converter = *conversion->converter;
  const std::string& unit = to_grid ? o.ToUnit() : o.FromUnit();
  const zv_zone_options options = SideOptions(o, unit);
  char message[16384];
  int code = ZV_ERR_NONE;
  converter.zone =
      zv_zone_open_ex(context, o.positional[0].c_str(), &options, &code, message, sizeof message);
  if (converter.zone == nullptr) {
    if (code == ZV_ERR_NOT_A_ZONE) {
      return Usage(o.positional[0] + " is a geographic system, not a zone (use convert)");
    }
    return OpenFailure(code, message, o);
  }
  Side zone;
  std::string error;
  if (!DescribeZoneSide(converter.zone, o.positional[0], unit, &zone, &error)) {
    Complain(error);
    return kExitUsage;
  }
  converter.mode = to_grid ? EngineConverter::Mode::kToGrid : EngineConverter::Mode::kToGeo;
  (to_grid ? conversion->out : conversion->in) = zone;
  (to_grid ? conversion->in : conversion->out).geographic = true;
  (to_grid ? conversion->in : conversion->out).datum = zone.datum;
  // Latitude and longitude are on the zone's datum.
  conversion->geographic_datum = zone.datum;
  return -1;
}

int OpenTransformerConversion(const Options& o, const zv_context* context,
                              Conversion* conversion) {
  // The transformer opens each side once; its zones are described and
  // give the factors.
  EngineConverter& converter = *conversion->converter;
  const zv_transformer_options options = TransformerOptions(o);
  char message[16384];
  int code = ZV_ERR_NONE;
  converter.transformer = zv_transformer_open_ex(context, o.positional[0].c_str(),
                                                 o.positional[1].c_str(), &options, &code,
                                                 message, sizeof message);
  if (converter.transformer == nullptr) return OpenFailure(code, message, o);
  // A better operation lost to a damaged grid: said once, before any point.
  if (const char* notice = zv_transformer_notice(converter.transformer); *notice != '\0') {
    std::fprintf(stderr, "zonvert: %s\n", Printable(notice).c_str());
  }
  converter.mode = EngineConverter::Mode::kTransform;
  const zv_zone* from_zone = zv_transformer_zone(converter.transformer, ZV_SOURCE);
  const zv_zone* to_zone = zv_transformer_zone(converter.transformer, ZV_TARGET);
  Side& in = conversion->in;
  Side& out = conversion->out;
  in.name = o.positional[0];
  out.name = o.positional[1];
  in.geographic = from_zone == nullptr;
  out.geographic = to_zone == nullptr;
  // Which sides carry a third coordinate (three axes); a side without a
  // zone is latitude and longitude, or geocentric X, Y (the axes "xyz"),
  // which are read and written as grid values in metres.
  for (Side* side : {&in, &out}) {
    zv_crs_info info;
    if (!zv_crs_describe(context, side->name.c_str(), nullptr, &info, nullptr, nullptr, 0)) {
      continue;
    }
    // A vertical system alone (one axis letter) carries a height; its
    // horizontal system is the other side's.
    side->third = std::strlen(info.axes) == 3 || std::strlen(info.axes) == 1;
    if (side->geographic && std::strcmp(info.axes, "xyz") == 0) {
      side->geographic = false;
      side->geocentric = true;
      side->grid_unit = ZV_METRE;
    }
  }
  if (in.geographic) in.datum = GeographicDatum(context, in.name);
  if (out.geographic) out.datum = GeographicDatum(context, out.name);
  std::string error;
  if ((from_zone != nullptr && !DescribeZoneSide(from_zone, in.name, o.FromUnit(), &in, &error)) ||
      (to_zone != nullptr && !DescribeZoneSide(to_zone, out.name, o.ToUnit(), &out, &error))) {
    Complain(error);
    return kExitUsage;
  }
  // The factors are the target zone's, else the source zone's.
  converter.factor_on_output = to_zone != nullptr;
  converter.factor_zone = to_zone != nullptr ? to_zone : from_zone;
  const int step = zv_transformer_datum_step(converter.transformer);
  conversion->datum_step = step != ZV_DATUM_NONE;
  conversion->nadcon_step = step == ZV_DATUM_27TO83 || step == ZV_DATUM_83TO27;
  conversion->geographic_datum = out.datum;
  return -1;
}

int RunConversion(const Options& o, std::size_t names,
                  const std::function<int(const zv_context*, Conversion*)>& open) {
  const zv_context* context = OpenContext(o);
  if (context == nullptr) return kExitUsage;
  Conversion opened;
  Conversion* const conversion = &opened;
  const int refused = open(context, conversion);
  if (refused >= 0) return refused;
  EngineConverter& converter = *conversion->converter;
  const Side& in_side = conversion->in;
  const Side& out_side = conversion->out;
  std::string error;
  // A side of latitude and longitude by its name, else (to-grid, to-geo,
  // shift) as the command's input or output.
  const auto named = [&](const Side& side, const char* which) {
    return !side.name.empty() ? side.name : std::string("the ") + which + " of " + o.command;
  };
  if (in_side.geographic && !o.from_units.empty()) {
    return Usage(named(in_side, "input") +
                 " is geographic: --from-units does not apply (see --angles)");
  }
  if (out_side.geographic && !o.to_units.empty()) {
    return Usage(named(out_side, "output") +
                 " is geographic: --to-units does not apply (see --angles)");
  }
  for (const Side* side : {&in_side, &out_side}) {
    if (side->geocentric && !(side == &in_side ? o.FromUnit() : o.ToUnit()).empty()) {
      return Usage(side->name + " is geocentric (X, Y, Z in metres): " +
                   (side == &in_side ? "--from-units" : "--to-units") + " does not apply");
    }
  }
  // The zone names in messages about areas of use.
  for (const Side* side : {&in_side, &out_side}) {
    if (side->geographic || side->geocentric) continue;
    converter.area_names += (converter.area_names.empty() ? "" : " and ") + side->name;
  }
  converter.strict = o.strict;
  // Likely mistakes tried where a point fails or lies outside: a bare
  // longitude meant west; grid values in the zone's other unit (feet for
  // metres: the foot the catalogue gives the zone a code in; metres for feet).
  converter.try_west = in_side.geographic;
  if (!in_side.geographic && !in_side.geocentric) {
    converter.input_unit = in_side.grid_unit;
    if (in_side.grid_unit != ZV_METRE) {
      converter.other_unit = ZV_METRE;
    } else {
      converter.other_unit = ZV_US_FOOT;
      const long index = in_side.key.empty() ? -1 : zv_catalogue_find(context, in_side.key.c_str());
      zv_catalogue_row row{};
      if (index >= 0 && zv_catalogue_row_at(context, static_cast<std::size_t>(index), &row) &&
          *row.epsg_us_ft == '\0' && *row.epsg_ft != '\0') {
        converter.other_unit = ZV_FOOT;
      }
    }
  }
  if (conversion->nadcon_step && *zv_context_report(context)) {
    std::fprintf(stderr, "zonvert: %s", zv_context_report(context));
  }
  const int step = converter.mode == EngineConverter::Mode::kShift
                       ? (converter.direction == ZV_NAD27_TO_NAD83 ? ZV_DATUM_27TO83
                                                                   : ZV_DATUM_83TO27)
                   : converter.transformer != nullptr
                       ? zv_transformer_datum_step(converter.transformer)
                       : ZV_DATUM_NONE;
  // Heights are converted when both sides of a transformer carry a third
  // coordinate (a geographic 3D, geocentric or compound system).  Where
  // one side is 2D there is no height to convert: the elevation is left as
  // read, byte for byte, as in any 2D conversion (--verbose says so).
  const bool three_d = converter.mode == EngineConverter::Mode::kTransform &&
                       zv_transformer_dimension(converter.transformer) == 3;
  const bool heights = three_d && in_side.third && out_side.third;
  // Geocentric X and Y are no position without Z: the other side must
  // give or take it.
  if (three_d && !heights && (in_side.geocentric || out_side.geocentric)) {
    const Side& geocentric = in_side.geocentric ? in_side : out_side;
    const Side& other = in_side.geocentric ? out_side : in_side;
    return Usage(geocentric.name + " is geocentric (X, Y, Z) and " + other.name +
                 " has no height: convert to or from a geographic 3D system (EPSG:4979) or a "
                 "compound one");
  }
  if (o.verbose) {
    PrintDatumStep(o, step, converter.transformer);
    if (three_d && !heights) {
      std::fprintf(stderr, "zonvert: heights: the elevation passes as read (%s has none)\n",
                   Printable(in_side.third ? out_side.name : in_side.name).c_str());
    } else if (heights) {
      std::fprintf(stderr, "zonvert: heights: %s\n",
                   Printable(zv_transformer_heights(converter.transformer)).c_str());
    }
  }
  if (!o.quiet) HintFeet(context, o, out_side);
  // The points each candidate takes are counted for the summary and the
  // notice of an inaccurate operation (what -q silences), and for -v.
  const std::unique_ptr<OperationTally> tally =
      step == ZV_DATUM_OPERATION ? MakeTally(converter.transformer) : nullptr;
  converter.tally = tally.get();

  // Factors of the grid zone: the output's when it is a grid, else the
  // input's; the zone that converts gives them.
  if (o.factors) {
    if (converter.zone != nullptr) {
      converter.factor_zone = converter.zone;
      converter.factor_on_output = !out_side.geographic;
    }
    if (converter.factor_zone == nullptr) return Usage("--factors needs a grid zone on one side");
    const Side* grid = converter.factor_on_output ? &out_side : &in_side;
    // Elevations are in the unit of the input's grid values, else the output's.
    const Side* elevation_side = !in_side.geographic ? &in_side : grid;
    converter.metres_per_unit = MetresPerUnit(elevation_side->grid_unit);
    zv_zone_info info;
    zv_zone_describe(converter.factor_zone, &info);
    converter.a = info.semi_major_axis;
    converter.e2 = info.eccentricity_squared;
  } else {
    converter.factor_zone = nullptr;
  }

  Layout layout;
  const AngleStyle angles = o.angles == "sec"   ? AngleStyle::kSeconds
                            : o.angles == "dms" ? AngleStyle::kDms
                                                : AngleStyle::kDegrees;
  layout.in.geographic = in_side.geographic;
  layout.out.geographic = out_side.geographic;
  const auto grid_unit = [](const Side& side) {
    if (side.geographic) return GridUnit::kUnknown;
    return side.grid_unit == ZV_US_FOOT ? GridUnit::kUsFoot
           : side.grid_unit == ZV_FOOT  ? GridUnit::kFoot
                                        : GridUnit::kMetre;
  };
  layout.in.unit = grid_unit(in_side);
  layout.out.unit = grid_unit(out_side);
  layout.in.datum = in_side.datum;
  layout.out.datum = out_side.datum;
  layout.in.angles = layout.out.angles = angles;
  layout.decimals = o.decimals >= 0                  ? o.decimals
                    : !out_side.geographic           ? 3
                    : angles == AngleStyle::kDegrees ? 9
                                                     : 5;
  layout.factors = o.factors;
  layout.height = o.height;
  layout.heights = heights;
  converter.needs_z = heights && (in_side.geocentric || out_side.geocentric);
  converter.heights = heights;
  // Heights in metres or feet: to the millimetre (or thousandth of a
  // foot), or the decimals asked for grid values.
  layout.height_decimals = o.decimals >= 0 && !out_side.geographic ? o.decimals : 3;
  // An elevation column, when the layout finds one, adds the elevation factors too.
  layout.elevation_factors = o.factors && !std::isnan(o.height);
  layout.format = o.format;
  const std::unique_ptr<RecordWriter> document = MakeRecordWriter(o.format);
  std::string crs;
  if (document->NamesCrs() &&
      !GeoJsonCrs(context, out_side, conversion->geographic_datum,
                  converter.mode == EngineConverter::Mode::kToGeo ? &in_side : nullptr,
                  TransformerOptions(o), &crs, &error)) {
    Complain(error);
    return kExitUsage;
  }

  // Points on the command line, or input files.
  const std::vector<std::string> inputs(o.positional.begin() + static_cast<long>(names),
                                        o.positional.end());
  bool points_given = false;
  // A value of the input side: grid values and arc-seconds are numbers,
  // degrees may be written with minutes and seconds.
  const bool angles_in = in_side.geographic && o.angles != "sec";
  const auto reads_as_value = [angles_in](const std::string& text) {
    double v = 0.0;
    return ParseNumber(text, false, &v) ||
           (angles_in && (ParseAngle(text, Axis::kLatitude, false, &v) ||
                          ParseAngle(text, Axis::kLongitude, false, &v)));
  };
  if (!inputs.empty()) {
    // A value, or one that looks like an angle mistyped (30°16'61"N) and
    // names no file.
    struct stat info;
    points_given = inputs[0] != "-" &&
                   (reads_as_value(inputs[0]) ||
                    (LooksLikeAngle(inputs[0]) && ::stat(inputs[0].c_str(), &info) != 0));
  }
  if (points_given) {
    // Every value is read before anything is converted: a mistyped one is
    // a usage error that says what is wrong with it.
    const bool north_first = o.request.order == Order::kYx || o.request.order == Order::kLatLon ||
                             (o.request.order == Order::kDefault && in_side.geographic);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::string& value = inputs[i];
      if (reads_as_value(value)) continue;
      const bool north = (i % 2 == 0) == north_first;
      const std::string which = in_side.geographic ? (north ? "latitude" : "longitude")
                                                   : (north ? "northing" : "easting");
      std::string problem = "not a number";
      if (angles_in && LooksLikeAngle(value)) {
        problem = AngleProblem(value, north ? Axis::kLatitude : Axis::kLongitude, false);
      } else if (!in_side.geographic && LooksLikeAngle(value)) {
        problem = "an angle, where " + named(in_side, "input") + " takes grid values";
      }
      return Usage("bad " + which + " " + Quote(value) + " (value " + std::to_string(i + 1) +
                   " of the points): " + problem);
    }
  }
  if (points_given && inputs.size() % 2 != 0) {
    return Usage("points on the command line come in pairs; " + std::to_string(inputs.size()) +
                 " numbers given");
  }
  // The output's file, found before anything is read; no input is that
  // file (under any name, standard input included), and every input file
  // can be read before anything is written.
  Output output;
  if (!o.output.empty() && !output.Resolve(o.output, &error)) {
    Complain(error);
    return kExitUsage;
  }
  const bool reads_stdin =
      !points_given && (inputs.empty() || std::find(inputs.begin(), inputs.end(), "-") != inputs.end());
  if (reads_stdin && output.ReplacesDescriptor(0)) {
    return Usage("the output " + Quote(o.output) + " is standard input; write to another file");
  }
  if (!points_given) {
    for (const std::string& input : inputs) {
      if (input == "-") continue;
      if (!CheckInput(input, &error)) {
        Complain(error);
        return kExitUsage;
      }
      if (output.Replaces(input)) {
        return Usage("the output " + Quote(o.output) + " is an input; write to another file");
      }
    }
  }

  // Output: a file is written beside its place and put there at the end.
  int out_fd = 1;
  if (!o.output.empty()) {
    if (!output.Open(&error)) {
      Complain(error);
      return kExitUsage;
    }
    out_fd = output.fd();
  }
#if defined(_WIN32)
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
#endif
  Sink out(out_fd), err(2);
  if (!o.output.empty()) out.StartWritebackAsItGoes();  // flushed before it is put in place
  const unsigned jobs = o.jobs > 0 ? o.jobs : zonvert::platform::HardwareThreads();
  RunTotals totals;
  // GeoJSON: a column's type is known when every input has been read.
  std::unique_ptr<DeferredOutput> deferred;
  if (o.format == OutputFormat::kGeoJson) {
    deferred = std::make_unique<DeferredOutput>();
    totals.deferred = deferred.get();
  }
  // On a terminal: the progress of a long run (when the points go
  // elsewhere and are not typed there) and the summary at its end.
  const bool terminal = IsTerminal(2);
  std::unique_ptr<Progress> progress;
  if (terminal && !o.quiet && !IsTerminal(out_fd) && !(reads_stdin && IsTerminal(0))) {
    progress = std::make_unique<Progress>(&err);
    totals.progress = progress.get();
  }
  int status = kExitOk;
  // The document starts when the first input's layout is found: a refused
  // input writes nothing.
  totals.prologue = document->Start(crs);
  const auto run = [&](Source* source, const std::string& name) {
    Layout this_layout = layout;
    this_layout.source = Printable(name);
    const bool ran = RunInput(source, o.request, this_layout, converter, jobs,
                              o.max_line_length, &out, &err, &totals);
    if (progress != nullptr) progress->Clear();
    if (!ran) {
      // The name is escaped; the reason is the tool's own text, lines of
      // it with the input's fields quoted.
      std::fprintf(stderr, "zonvert: %s: %s\n", Printable(name).c_str(), totals.error.c_str());
      status = kExitUsage;
      totals.read_failed = false;
    }
  };
  if (points_given) {
    std::string text;
    for (std::size_t i = 0; i < inputs.size(); i += 2) text += inputs[i] + " " + inputs[i + 1] + "\n";
    Source source(std::move(text));
    run(&source, "<arguments>");
  } else if (inputs.empty()) {
    Source source(0);
    run(&source, "<stdin>");
  } else {
    for (const std::string& input : inputs) {
      if (input == "-") {
        Source source(0);
        run(&source, "<stdin>");
        continue;
      }
#if defined(_WIN32)
      const int fd = _open(input.c_str(), _O_RDONLY | _O_BINARY);
#else
      const int fd = ::open(input.c_str(), O_RDONLY);
#endif
      if (fd < 0 || output.ReplacesDescriptor(fd)) {
        Complain(input + ": " + (fd < 0 ? std::strerror(errno) : "is the output"));
#if defined(_WIN32)
        if (fd >= 0) _close(fd);
#else
        if (fd >= 0) ::close(fd);
#endif
        status = kExitUsage;
        continue;
      }
      Source source(fd);
      run(&source, input);
#if defined(_WIN32)
      _close(fd);
#else
      ::close(fd);
#endif
    }
  }
  // The features held (GeoJSON) with each column's type, then the end of
  // the document, when it was started.
  if (deferred != nullptr && !out.failed() &&
      !deferred->Replay(totals.column_kinds, [&](std::string_view text) { return out.Write(text); },
                        &error)) {
    if (!out.failed()) {
      Complain(error);
      status = kExitUsage;
    }
  }
  if (totals.prologue.empty()) out.Write(document->End());
  // With one candidate, -v named it before the run.
  if (tally != nullptr && o.verbose && tally->candidates.size() > 1) ReportTally(*tally);
  if (totals.outside > 0) {
    // Converted all the same (exit status 0); --strict makes them bad points.
    std::string lines;
    for (const std::string& line : totals.outside_lines) lines += (lines.empty() ? "" : ", ") + line;
    if (totals.outside > totals.outside_lines.size()) lines += ", ...";
    Complain(std::to_string(totals.outside) + (totals.outside == 1 ? " point lies" : " points lie") +
             " outside the area of use of " + converter.area_names + " by more than " +
             FormatDegrees(ZV_AREA_MARGIN_DEG) + " degrees (latitude and longitude, or easting "
             "and northing, swapped?): " + lines + "; converted all the same (--strict refuses "
             "them)");
  }
  // On a terminal, the run that went to its end in one line; elsewhere,
  // without -v (which has named the operations), an operation worse than
  // kNoticeAccuracy; neither with -q.
  if (!o.quiet && terminal && status != kExitUsage) {
    std::fprintf(stderr, "zonvert: %s converted, %s; %s\n",
                 Count(totals.converted, "point", "points").c_str(),
                 Count(totals.bad, "bad line", "bad lines").c_str(),
                 Printable(StepSummary(step, tally.get())).c_str());
  } else if (!o.quiet && !o.verbose && tally != nullptr) {
    NoticeInaccurateSteps(o, *tally);
  }
  if (status == kExitOk && totals.bad > 0) status = kExitBadPoints;
  if (out.failed()) {
    Complain((o.output.empty() ? std::string("standard output") : o.output) + ": " +
             std::strerror(out.error()));
    status = kExitUsage;
  }
  // A file is put in place only when the run went to its end: an input
  // that could not be read or a write that failed leaves the earlier file.
  if (!o.output.empty()) {
    if (status == kExitUsage) return status;  // the temporary goes with `output`
    if (!output.Commit(&error)) {
      Complain(error);
      status = kExitUsage;
    }
  }
  return status;
}

}  // namespace zonvert_cli
