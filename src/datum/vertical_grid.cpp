// VerticalGrid: the GTX and GeoTIFF readers, the checks of what they read,
// and the bilinear interpolation (datum/vertical_grid.h).
#include "datum/vertical_grid.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "datum/node_grid.h"
#include "datum/tiff_reader.h"
#include "platform/platform.h"
#include "projections/angles.h"

namespace zonvert::datum {

namespace {

using detail::SetWhy;

// A whole turn in radians, used both by Make's wrap test and by Height when it moves a longitude a
// turn east or west.
constexpr double kFullTurnRad = 2.0 * 3.14159265358979323846;
// A grid wraps when its width plus one spacing reaches a whole turn less
// this, radians.
constexpr double kWrapSlackRad = 1e-10;
// GTX: the header's bytes, the value of a node without value, and the
// magnitude beyond which a value times the multiplier marks one too.
constexpr std::size_t kGtxHeaderBytes = 40;
constexpr float kGtxNodata = -88.8888f;
constexpr double kGtxNodataBeyond = 1000.0;
// Largest magnitude of the western longitude, degrees (after a grid of
// 0..360 is taken a turn west), and the widest grid, degrees.
constexpr double kMaxWestDeg = 540.0;
constexpr double kMaxWidthDeg = 720.0;

// The first eight bytes Open compares with a file's head; a match is refused as a horizontal grid.
constexpr char kNtv2Magic[] = "NUM_OREC";
// The four leading bytes of classic TIFF (42) and BigTIFF (43), in little-endian ('II') and
// big-endian ('MM') order; Open compares only the first four bytes of a file with these.
constexpr unsigned char kTiffLittle[] = {'I', 'I', 42, 0};
constexpr unsigned char kTiffBig[] = {'M', 'M', 0, 42};
constexpr unsigned char kBigTiffLittle[] = {'I', 'I', 43, 0};
constexpr unsigned char kBigTiffBig[] = {'M', 'M', 0, 43};

// Shortest text that reads back as the same float, through std::to_chars; it names the value Make
// refuses, which may be an infinity or a NaN.
std::string FloatText(float value) {
  char text[32];
  char* const end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// Assembles `bytes` bytes, most significant first, into the low bits of the result, whatever the
// host's byte order; e.g. bytes 00 00 01 02 with 4 give 258.
std::uint64_t BigEndian(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// The eight big-endian bytes become the bits of a double; memcpy reinterprets them without the
// aliasing a pointer cast would break.
double BigEndianDouble(const unsigned char* p) {
  const std::uint64_t bits = BigEndian(p, 8);
  double v = 0.0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

float BigEndianFloat(const unsigned char* p) {
  const auto bits = static_cast<std::uint32_t>(BigEndian(p, 4));
  float v = 0.0f;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Two's-complement reinterpretation of the unsigned bits, so bytes FF FF FF FF give -1, which
// ParseGtx's row and column check then refuses.
std::int32_t BigEndianInt32(const unsigned char* p) {
  const auto bits = static_cast<std::uint32_t>(BigEndian(p, 4));
  std::int32_t v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A GTX file in memory: its header, its length checked against the
// header's sizes, its values.
std::shared_ptr<const VerticalGrid> ParseGtx(const platform::MappedFile& file, std::string* problem) {
  // Checked before the header is read, so the reads at offsets up to 39 stay inside the file.
  if (file.size < kGtxHeaderBytes) {
    *problem = "it is shorter than a GTX header (" + std::to_string(file.size) + " bytes)";
    return nullptr;
  }
  const unsigned char* p = file.data;
  VerticalGrid::Nodes nodes{};
  // Header layout: south, west, dLat and dLon as big-endian doubles at offsets 0, 8, 16 and 24,
  // then rows and columns as 32-bit integers at 32 and 36.
  nodes.southDeg = BigEndianDouble(p);
  nodes.westDeg = BigEndianDouble(p + 8);
  nodes.dLatDeg = BigEndianDouble(p + 16);
  nodes.dLonDeg = BigEndianDouble(p + 24);
  nodes.rows = BigEndianInt32(p + 32);
  nodes.cols = BigEndianInt32(p + 36);
  nodes.gtx = true;
  // Rows and columns are multiplied in 64 bits so two large counts cannot overflow; fewer than two
  // of either leaves no cell to interpolate.
  if (nodes.rows < 2 || nodes.cols < 2 ||
      std::uint64_t(nodes.rows) * std::uint64_t(nodes.cols) > detail::kMaxGridNodes) {
    *problem = "its header gives " + std::to_string(nodes.rows) + " rows of " +
               std::to_string(nodes.cols) + " columns, not a grid this reader holds";
    return nullptr;
  }
  const std::uint64_t count = std::uint64_t(nodes.rows) * std::uint64_t(nodes.cols);
  // Four bytes per node after the header: 3 rows of 4 columns need 40 + 48 = 88 bytes, and a file
  // of any other length, longer or shorter, is refused.
  const std::uint64_t expected = kGtxHeaderBytes + 4 * count;
  if (file.size != expected) {
    *problem = "its header gives " + std::to_string(nodes.rows) + " x " + std::to_string(nodes.cols) +
               " nodes, " + std::to_string(expected) + " bytes in all, but the file has " +
               std::to_string(file.size) + (file.size < expected ? " (cut short)" : "");
    return nullptr;
  }
  // Grids of longitudes 0..360 are taken a turn west.
  if (nodes.westDeg >= angles::kHalfTurnDeg) nodes.westDeg -= angles::kFullTurnDeg;
  // Values are kept in file order, so the file's first row is the southern one, the order Make and
  // Height index from.
  nodes.values.resize(static_cast<std::size_t>(count));
  const unsigned char* v = p + kGtxHeaderBytes;
  for (std::size_t k = 0; k < nodes.values.size(); ++k) nodes.values[k] = BigEndianFloat(v + 4 * k);
  return VerticalGrid::Make(std::move(nodes), problem);
}

// ParseGtx copies every value out of the mapping, so unmapping before returning leaves the grid
// whole; the file is unmapped on every path, an allocation failure included, and *why is set only
// when no grid results.
std::shared_ptr<const VerticalGrid> OpenGtx(const std::string& path, std::string* why) {
  platform::MappedFile file;
  if (!platform::MapFileReadOnly(path, &file)) {
    SetWhy(why, path + " cannot be read");
    return nullptr;
  }
  std::string problem;
  std::shared_ptr<const VerticalGrid> grid;
  try {
    grid = ParseGtx(file, &problem);
  } catch (const std::bad_alloc&) {
    problem = "too large to hold in memory";
  }
  platform::UnmapFile(&file);
  if (grid == nullptr) SetWhy(why, path + " is damaged: " + problem);
  return grid;
}

#ifndef ZONVERT_HAVE_TIFF

// Open still recognises a TIFF by its first bytes and sends it here, so the reason names the
// missing library instead of calling the file a damaged GTX.
std::shared_ptr<const VerticalGrid> OpenGeoTiff(const std::string& path, std::string* why) {
  SetWhy(why, path + " is a GeoTIFF grid, which this build (without libtiff) cannot read");
  return nullptr;
}

#else

// A number of the metadata (SCALE, OFFSET, GDAL_NODATA), or false.
bool NumberOf(const std::string& text, double* value) {
  // Trailing spaces and newlines and leading spaces are trimmed; the three NaN spellings are taken
  // before strtod so that a NaN nodata is not refused by the isfinite test at the end.
  std::string t = text;
  while (!t.empty() && (t.back() == ' ' || t.back() == '\n')) t.pop_back();
  while (!t.empty() && t.front() == ' ') t.erase(0, 1);
  if (t == "nan" || t == "NaN" || t == "-nan") {
    *value = std::nan("");
    return true;
  }
  // An empty text, or one over 64 characters, is refused without parsing.
  if (t.empty() || t.size() > 64) return false;
  char* end = nullptr;
  *value = std::strtod(t.c_str(), &end);
  // The whole trimmed text must parse, so "1.0m" fails, and an overflowing "1e999" becomes an
  // infinity that isfinite refuses.
  return end == t.c_str() + t.size() && std::isfinite(*value);
}

// Reads the current directory (a full-resolution image) into *nodes.
bool ReadVerticalImage(TIFF* tiff, VerticalGrid::Nodes* nodes, std::string* problem) {
  // Width and height stay 0 when their tags are absent, which the size check refuses; the
  // defaulted tags take libtiff's defaults (one sample of unsigned integers), which the format
  // check refuses.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint16_t samples = 0;
  std::uint16_t bits = 0;
  std::uint16_t format = 0;
  std::uint16_t planarConfig = 0;
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planarConfig);
  // Width is widened to 64 bits before the product, so two large sizes cannot wrap past
  // kMaxGridNodes.
  if (width < 2 || height < 2 || std::uint64_t{width} * height > detail::kMaxGridNodes) {
    *problem = "an image of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is no grid this reader holds";
    return false;
  }
  if (samples < 1 || (bits != 32 && bits != 64) || format != SAMPLEFORMAT_IEEEFP) {
    *problem = "its samples are not float32 or float64 values";
    return false;
  }
  // The metadata holds one Band per sample, so bands[s] for s below samples stays in range even
  // when the file has no metadata.
  const detail::geotiff::Metadata metadata = detail::geotiff::ReadMetadata(tiff, samples);
  // A missing TYPE is accepted; any TYPE other than the two vertical-offset kinds refuses the
  // image.
  if (!metadata.type.empty() && metadata.type != "VERTICAL_OFFSET_GEOGRAPHIC_TO_VERTICAL" &&
      metadata.type != "VERTICAL_OFFSET_VERTICAL_TO_VERTICAL") {
    *problem = "its TYPE is " + metadata.type + ", not a vertical offset";
    return false;
  }
  // The band read is the first whose DESCRIPTION names an undulation or vertical offset, else band
  // 0; descriptions {"", "vertical_offset"} pick band 1.
  std::uint16_t band = 0;
  for (std::uint16_t s = 0; s < samples; ++s) {
    const std::string& d = metadata.bands[s].description;
    if (d == "geoid_undulation" || d == "vertical_offset") {
      band = s;
      break;
    }
  }
  const detail::geotiff::Band& b = metadata.bands[band];
  if (!b.unit.empty() && b.unit != "metre" && b.unit != "meter") {
    *problem = "its values' UNITTYPE is " + b.unit + ", not metre";
    return false;
  }
  double scale = 1.0;
  double offset = 0.0;
  // SCALE and OFFSET pass only when absent or the identity (1 and 0); any other value, NaN or
  // unparsable text refuses the file rather than giving unscaled heights.
  if ((!b.scale.empty() && (!NumberOf(b.scale, &scale) || scale != 1.0)) ||
      (!b.offset.empty() && (!NumberOf(b.offset, &offset) || offset != 0.0))) {
    *problem = "its values have a SCALE or OFFSET, which this reader does not apply";
    return false;
  }
  std::string nodataText;
  // A NaN nodata text gives a NaN nodata, which Make and IsNodata test with isnan, since NaN never
  // compares equal to itself.
  if (detail::geotiff::GetText(tiff, detail::geotiff::kGdalNodataTag, &nodataText)) {
    double nodata = 0.0;
    if (!NumberOf(nodataText, &nodata)) {
      *problem = "its GDAL_NODATA \"" + nodataText.substr(0, 40) + "\" is not a number";
      return false;
    }
    nodes->hasNodata = true;
    // Narrowed to float, the type of the samples IsNodata compares it with.
    nodes->nodata = static_cast<float>(nodata);
  }
  detail::geotiff::Georeference where{};
  if (!detail::geotiff::ReadGeoreference(tiff, &where, problem)) return false;
  nodes->westDeg = where.west;
  nodes->dLonDeg = where.dLon;
  nodes->dLatDeg = where.dLat;
  // The tie point gives the northern row, and the southern one lies height-1 spacings below: north
  // 60, dLat 0.5 and 5 rows give south 58.
  nodes->southDeg = where.north - (height - 1.0) * where.dLat;
  nodes->cols = static_cast<std::int32_t>(width);
  nodes->rows = static_cast<std::int32_t>(height);
  nodes->gtx = false;

  std::vector<float> pixels;
  // Only the chosen band is decoded (count 1), giving width*height floats with TIFF row 0 the
  // northern one.
  if (!detail::geotiff::ReadPixels(tiff, width, height, samples, planarConfig == PLANARCONFIG_SEPARATE,
                        bits == 64, &band, 1, &pixels, problem)) {
    return false;
  }
  // Rows from the south.
  nodes->values.resize(pixels.size());
  // TIFF rows run north to south and the grid's south to north, so grid row r takes TIFF row
  // height-1-r; with 3 rows, row 0 takes TIFF row 2.
  for (std::uint32_t row = 0; row < height; ++row) {
    std::memcpy(nodes->values.data() + std::size_t{row} * width,
                pixels.data() + std::size_t{height - 1 - row} * width, sizeof(float) * width);
  }
  return true;
}

// Walks every directory: reduced-resolution images are skipped, the first full-resolution one is
// read, a second is refused, and the count of directories is capped.
std::shared_ptr<const VerticalGrid> OpenGeoTiff(const std::string& path, std::string* why) {
  detail::geotiff::Messages messages;
  TIFF* tiff = detail::geotiff::OpenFile(path, &messages);
  if (tiff == nullptr) {
    SetWhy(why, path + " is damaged: " + (messages.first.empty() ? "not a TIFF file" : messages.first));
    return nullptr;
  }
  VerticalGrid::Nodes nodes{};
  bool read = false;
  std::string problem;
  try {
    int directories = 0;
    do {
      if (++directories > detail::geotiff::kMaxDirectories) {
        problem = "it holds more images than a grid may";
        break;
      }
      std::uint32_t subfileType = 0;
      TIFFGetFieldDefaulted(tiff, TIFFTAG_SUBFILETYPE, &subfileType);
      // A continue in a do-while goes to the condition, so TIFFReadDirectory still moves to the
      // next directory.
      if ((subfileType & FILETYPE_REDUCEDIMAGE) != 0) continue;
      if (read) {
        problem = "it holds more than one full-resolution image (subgrids), which this reader does not take";
        break;
      }
      if (!ReadVerticalImage(tiff, &nodes, &problem)) break;
      read = true;
    } while (TIFFReadDirectory(tiff) == 1);
  } catch (const std::bad_alloc&) {
    problem = "too large to hold in memory";
  }
  // The TIFF is closed before any reason is built, on every path, the allocation failure included.
  TIFFClose(tiff);
  // A libtiff error still refuses the file even when the reader itself found no problem.
  if (problem.empty() && !messages.first.empty()) problem = messages.first;
  if (problem.empty() && !read) problem = "it holds no full-resolution image";
  if (!problem.empty()) {
    // libtiff's first message is appended in parentheses unless it is already the whole problem.
    if (!messages.first.empty() && problem != messages.first) problem += " (" + messages.first + ")";
    SetWhy(why, path + " is damaged: " + problem);
    return nullptr;
  }
  std::shared_ptr<const VerticalGrid> grid = VerticalGrid::Make(std::move(nodes), &problem);
  if (grid == nullptr) SetWhy(why, path + " is damaged: " + problem);
  return grid;
}

#endif

}  // namespace

// Dispatches on the first eight bytes: a TIFF signature goes to the GeoTIFF reader, the NTv2 text
// is refused, and anything else is parsed as GTX, which is checked only by its sizes.
std::shared_ptr<const VerticalGrid> VerticalGrid::Open(const std::string& path, std::string* why) {
  try {
    // Pipes and devices are refused first, since the path is opened here and again by the reader.
    if (platform::IsPipeOrDevice(path)) {
      SetWhy(why, path + " is not a regular file");
      return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
      // Every fopen failure is reported as not found.
      SetWhy(why, path + " not found");
      return nullptr;
    }
    unsigned char head[8] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (got >= 4 && (std::memcmp(head, kTiffLittle, 4) == 0 || std::memcmp(head, kTiffBig, 4) == 0 ||
                     std::memcmp(head, kBigTiffLittle, 4) == 0 ||
                     std::memcmp(head, kBigTiffBig, 4) == 0)) {
      return OpenGeoTiff(path, why);
    }
    // The NTv2 test needs all eight bytes; a shorter file goes on to the GTX reader, which refuses
    // it for its length.
    if (got == sizeof head && std::memcmp(head, kNtv2Magic, 8) == 0) {
      SetWhy(why, path + " is a horizontal grid (NTv2), not a vertical one");
      return nullptr;
    }
    return OpenGtx(path, why);
  } catch (const std::bad_alloc&) {
    SetWhy(why, path + " is too large to hold in memory");
    return nullptr;
  }
}

std::shared_ptr<const VerticalGrid> VerticalGrid::Make(Nodes nodes, std::string* why) {
  // East and north are the last nodes: west -10 with 5 columns of 0.25 gives east -9.
  const double east = nodes.westDeg + (nodes.cols - 1) * nodes.dLonDeg;
  const double north = nodes.southDeg + (nodes.rows - 1) * nodes.dLatDeg;
  if (nodes.cols < 2 || nodes.rows < 2 ||
      std::uint64_t(nodes.cols) * std::uint64_t(nodes.rows) > detail::kMaxGridNodes ||
      nodes.values.size() != std::size_t(nodes.cols) * std::size_t(nodes.rows)) {
    SetWhy(why, "it holds " + std::to_string(nodes.values.size()) + " values for " +
                    std::to_string(nodes.cols) + " x " + std::to_string(nodes.rows) + " nodes");
    return nullptr;
  }
  // The negated comparisons refuse NaN spacings and extents too, every comparison with NaN being
  // false; latitudes may reach one spacing past a pole.
  if (!(nodes.dLonDeg > 0.0) || !(nodes.dLatDeg > 0.0) || !std::isfinite(east) ||
      !std::isfinite(north) || !std::isfinite(nodes.westDeg) || !std::isfinite(nodes.southDeg) ||
      !(std::fabs(nodes.westDeg) <= kMaxWestDeg) || nodes.southDeg < -90.0 - nodes.dLatDeg ||
      north > 90.0 + nodes.dLatDeg || !(east - nodes.westDeg <= kMaxWidthDeg)) {
    SetWhy(why, "its extent or spacing is no grid of longitude and latitude");
    return nullptr;
  }
  // NaN values pass only when the file's nodata is NaN; GTX grids never take NaN values.
  const bool nanNodata = !nodes.gtx && nodes.hasNodata && std::isnan(nodes.nodata);
  for (std::size_t k = 0; k < nodes.values.size(); ++k) {
    const float v = nodes.values[k];
    // The reason counts from 1 from the south-west: with 4 columns, k = 9 is row 3, column 2.
    if (std::isfinite(v) || (nanNodata && std::isnan(v))) continue;
    SetWhy(why, "the value at row " + std::to_string(k / nodes.cols + 1) + " (from the south), column " +
                    std::to_string(k % nodes.cols + 1) + " (from the west) is " + FloatText(v) +
                    ", not a height");
    return nullptr;
  }
  std::shared_ptr<VerticalGrid> grid(new VerticalGrid());
  VerticalGrid& g = *grid;
  // The extent in radians as the interpolation reads it: each end from its
  // degrees, the spacings from theirs.
  g.west_ = nodes.westDeg * angles::kDegToRad;
  g.south_ = nodes.southDeg * angles::kDegToRad;
  g.east_ = east * angles::kDegToRad;
  g.north_ = north * angles::kDegToRad;
  g.resX_ = nodes.dLonDeg * angles::kDegToRad;
  g.resY_ = nodes.dLatDeg * angles::kDegToRad;
  // Reciprocals kept so Height multiplies instead of dividing for every point.
  g.perX_ = 1.0 / g.resX_;
  g.perY_ = 1.0 / g.resY_;
  g.cols_ = nodes.cols;
  g.rows_ = nodes.rows;
  // Wraps when the columns plus one more spacing cover a turn: 720 columns of 0.5 degrees from
  // -180 span 359.5, plus 0.5 is 360, so column 719 is followed by column 0.
  g.global_ = g.east_ - g.west_ + g.resX_ >= kFullTurnRad - kWrapSlackRad;
  g.gtx_ = nodes.gtx;
  g.hasNodata_ = !nodes.gtx && nodes.hasNodata;
  g.nanNodata_ = nanNodata;
  g.nodata_ = nodes.nodata;
  g.values_ = std::move(nodes.values);
  // Built after values_ is moved in, so the pointer is the grid's own; its nodata is GTX's fixed
  // marker, the file's nodata, or NaN when there is none.
  g.view_ = {g.west_, g.south_, g.east_, g.north_, g.perX_, g.perY_, g.cols_, g.rows_, g.global_, g.gtx_,
             g.gtx_ ? kGtxNodata : (g.hasNodata_ ? g.nodata_ : std::numeric_limits<float>::quiet_NaN()),
             g.values_.data()};
  // A wrapping grid is given every longitude; any other one a normalised extent from its degrees.
  g.bounds_ = g.global_ ? Extent{nodes.southDeg, -angles::kHalfTurnDeg, north, angles::kHalfTurnDeg}
                        : detail::NormalisedExtent(nodes.southDeg, nodes.westDeg, north, east);
  return grid;
}

// GTX nodes are missing when equal to the marker or when, scaled by multiplier, beyond ±1000: 600
// with multiplier 2 gives 1200 and is missing, with 1 it is kept. GeoTIFF nodes use only the
// file's nodata, by isnan when it is NaN.
bool VerticalGrid::IsNodata(float v, double multiplier) const {
  if (gtx_) {
    const double scaled = v * multiplier;
    return scaled > kGtxNodataBeyond || scaled < -kGtxNodataBeyond || v == kGtxNodata;
  }
  return hasNodata_ && (nanNodata_ ? std::isnan(v) : v == nodata_);
}

StepStatus VerticalGrid::Height(double lonDeg, double latDeg, double* value,
                                double multiplier) const {
  // A non-finite coordinate is no result rather than outside the grid.
  if (!std::isfinite(lonDeg) || !std::isfinite(latDeg)) return StepStatus::kNoResult;
  const double lam = lonDeg * angles::kDegToRad;
  const double phi = latDeg * angles::kDegToRad;
  // Inside the closed extent; a grid that does not wrap takes a longitude
  // outside it a turn east or west.
  if (!(phi >= south_ && phi <= north_)) return StepStatus::kOutside;
  // A longitude is tried as given, then a turn east if west of the grid or a turn west if east:
  // for a grid over 170..190, -175 becomes 185 and lies inside.
  if (!global_) {
    double x = lam;
    if (x < west_) {
      x += kFullTurnRad;
    } else if (x > east_) {
      x -= kFullTurnRad;
    }
    if (!(x >= west_ && x <= east_)) return StepStatus::kOutside;
  }
  // The column index takes the same shift as the test above; a wrapping grid reduces the longitude
  // into [0, a turn) from west_ with fmod.
  double gx = (lam - west_) * perX_;
  if (lam < west_ || lam > east_) {
    gx = global_ ? std::fmod(std::fmod(lam - west_, kFullTurnRad) + kFullTurnRad, kFullTurnRad) * perX_
                 : (lam < west_ ? (lam + kFullTurnRad - west_) * perX_
                                : (lam - kFullTurnRad - west_) * perX_);
  }
  double gy = (phi - south_) * perY_;
  const double fx0 = std::floor(gx);
  const double fy0 = std::floor(gy);
  // A rounding beyond the last column of a wrapping grid, or below the
  // first node, holds no cell.
  if (!(fx0 >= 0.0 && fx0 < cols_) || !(fy0 >= 0.0 && fy0 < rows_)) return StepStatus::kOutside;
  const auto ix = static_cast<std::int32_t>(fx0);
  const auto iy = static_cast<std::int32_t>(fy0);
  gx -= ix;
  gy -= iy;
  std::int32_t ix2 = ix + 1;
  // On a grid that does not wrap, the east edge gives gx = 0, so pairing the last column with
  // itself adds nothing; a wrapping grid pairs its last column with column 0.
  if (ix2 >= cols_) ix2 = global_ ? 0 : cols_ - 1;
  std::int32_t iy2 = iy + 1;
  if (iy2 >= rows_) iy2 = rows_ - 1;
  const std::size_t lower = std::size_t(iy) * std::size_t(cols_);
  const std::size_t upper = std::size_t(iy2) * std::size_t(cols_);
  const float a = values_[lower + ix];
  const float b = values_[lower + ix2];
  const float c = values_[upper + ix];
  const float d = values_[upper + ix2];
  // Missing corners are dropped and the rest renormalised by their weights: gx 0.25, gy 0.5 with d
  // missing give weights 0.375, 0.125 and 0.375, summing to 0.875.
  double sum = 0.0;
  double weights = 0.0;
  int used = 0;
  if (!IsNodata(a, multiplier)) {
    const double w = (1.0 - gx) * (1.0 - gy);
    sum += a * w;
    weights += w;
    ++used;
  }
  if (!IsNodata(b, multiplier)) {
    const double w = gx * (1.0 - gy);
    sum += b * w;
    weights += w;
    ++used;
  }
  if (!IsNodata(c, multiplier)) {
    const double w = (1.0 - gx) * gy;
    sum += c * w;
    weights += w;
    ++used;
  }
  if (!IsNodata(d, multiplier)) {
    const double w = gx * gy;
    sum += d * w;
    weights += w;
    ++used;
  }
  // With all four corners missing the point counts as outside the grid.
  if (used == 0) return StepStatus::kOutside;
  // With all four corners present the weights sum to 1, so no division is made.
  if (used != 4) sum /= weights;
  // The multiplier is applied once, to the interpolated value, not to each corner.
  const double result = sum * multiplier;
  if (!std::isfinite(result)) return StepStatus::kNoResult;
  *value = result;
  return StepStatus::kOk;
}

// Adapts Height to a plain function taking the grid as const void*, the form HeightN hands to the
// batch kernels along with this.
StepStatus VerticalGrid::OnePoint(const void* grid, double lonDeg, double latDeg, double multiplier,
                                  double* value) {
  return static_cast<const VerticalGrid*>(grid)->Height(lonDeg, latDeg, value, multiplier);
}

void VerticalGrid::HeightN(std::size_t n, const double* lonDeg, const double* latDeg, double* value,
                           StepStatus* status, double multiplier) const {
  // The kernels are chosen by n and get the flat view, and with this and OnePoint a way to call
  // Height for a point.
  vertical_batch::KernelsFor(n).run(view_, n, lonDeg, latDeg, multiplier, this, &OnePoint, value,
                                    status);
}

}  // namespace zonvert::datum
