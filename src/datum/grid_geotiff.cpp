// GeoTIFF horizontal-offset grids, read with libtiff.
//
// Each image (TIFF directory) is a subgrid; reduced-resolution images are
// skipped.  An image holds float32 samples, at least two per pixel, tiled
// or in strips, interleaved or in planes, compressed as libtiff decodes.
// The GDAL metadata (tag 42112, XML) names the bands by their DESCRIPTION
// (latitude_offset, longitude_offset; bands 1 and 2 when none is named),
// their UNITTYPE (arc-second, the default, or degree) and the direction in
// which longitude offsets are positive (positive_value of the band named
// longitude_offset: east, the default, or west; bands taken by position
// are positive east whatever they say, as PROJ reads them).  TYPE, when
// given, is HORIZONTAL_OFFSET.
//
// Georeferencing: ModelTiepointTag (33922) and ModelPixelScaleTag (33550)
// in degrees of longitude and latitude, rows from north to south; with
// GTRasterTypeGeoKey PixelIsArea (the default) the tie point is the corner
// of its pixel and the nodes lie at pixel centres, with PixelIsPoint it is
// the node itself.  A geographic model (GTModelTypeGeoKey 2) in degrees
// (GeogAngularUnitsGeoKey 9102) when the keys are given.
//
// An image is the child of the deepest earlier image whose extent holds
// its own, as NTv2 subgrids are children of their parents.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "datum/node_grid.h"
#include "platform/platform.h"

#ifdef ZONVERT_HAVE_TIFF
#include <tiffio.h>
#endif

namespace zonvert::datum::detail {

#ifndef ZONVERT_HAVE_TIFF

std::shared_ptr<const HorizontalGrid> OpenGeoTiff(const std::string& path, std::string* why) {
  SetWhy(why, path + " is a GeoTIFF grid, which this build (without libtiff) cannot read");
  return nullptr;
}

#else

namespace {

// GeoTIFF tags and keys.
constexpr ttag_t kModelPixelScaleTag = 33550;
constexpr ttag_t kModelTiepointTag = 33922;
constexpr ttag_t kModelTransformationTag = 34264;
constexpr ttag_t kGeoKeyDirectoryTag = 34735;
constexpr ttag_t kGdalMetadataTag = 42112;
constexpr std::uint16_t kGtModelTypeGeoKey = 1024;
constexpr std::uint16_t kGtRasterTypeGeoKey = 1025;
constexpr std::uint16_t kGeogAngularUnitsGeoKey = 2054;
constexpr std::uint16_t kModelTypeGeographic = 2;
constexpr std::uint16_t kRasterPixelIsPoint = 2;
constexpr std::uint16_t kAngularUnitDegree = 9102;

constexpr double kArcSecondsPerDegree = 3600.0;
// Largest number of directories looked at, reduced-resolution ones included.
constexpr int kMaxDirectories = 4096;
// Largest block of memory libtiff may allocate at once (a strip or tile).
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{256} << 20;

// The first message libtiff gives for a file, for the reason of a refusal.
struct Messages {
  std::string first;
};

int OnTiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* messages = static_cast<Messages*>(user);
  if (messages->first.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    messages->first = std::string(module != nullptr ? module : "libtiff") + ": " + text;
  }
  return 1;  // handled: nothing printed
}

int OnTiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// One band's metadata.
struct Band {
  std::string description;
  std::string unit;
  std::string positive;
};

struct Metadata {
  std::string type;
  std::vector<Band> bands;  // indexed by sample
};

std::string Unescape(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities) {
    for (std::size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + 1)) {
      text.replace(at, std::string(entity).size(), plain);
    }
  }
  return text;
}

// The value of attribute `name` in the attribute text of an element.
std::string Attribute(const std::string& attributes, const char* name) {
  const std::string key = std::string(name) + "=\"";
  std::size_t at = attributes.find(key);
  // The attribute name stands alone (sample= not inside another name).
  while (at != std::string::npos && at > 0 && attributes[at - 1] != ' ') {
    at = attributes.find(key, at + 1);
  }
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + key.size();
  const std::size_t end = attributes.find('"', start);
  return end == std::string::npos ? std::string() : attributes.substr(start, end - start);
}

// The items of <GDALMetadata>: <Item name="..." [sample="N"] [role="..."]>value</Item>.
Metadata ParseMetadata(const std::string& xml, std::uint16_t samples) {
  Metadata metadata;
  metadata.bands.resize(samples);
  std::size_t at = 0;
  while ((at = xml.find("<Item", at)) != std::string::npos) {
    const std::size_t close = xml.find('>', at);
    if (close == std::string::npos) break;
    const std::size_t end = xml.find("</Item>", close);
    if (end == std::string::npos) break;
    const std::string attributes = xml.substr(at + 5, close - at - 5);
    const std::string name = Attribute(attributes, "name");
    const std::string sample = Attribute(attributes, "sample");
    const std::string value = Unescape(xml.substr(close + 1, end - close - 1));
    at = end;
    if (sample.empty()) {
      if (name == "TYPE") metadata.type = value;
      continue;
    }
    if (sample.size() > 5 || sample.find_first_not_of("0123456789") != std::string::npos) continue;
    const unsigned long index = std::stoul(sample);
    if (index >= samples) continue;
    Band& band = metadata.bands[index];
    if (name == "DESCRIPTION") band.description = value;
    if (name == "UNITTYPE") band.unit = value;
    if (name == "positive_value") band.positive = value;
  }
  return metadata;
}

// The values of a tag whose field is not libtiff's own: as libtiff made it
// when it read the directory, or as another library in this process
// registered it (GDAL and PROJ register the GeoTIFF tags with their own
// counts), so the way the count is passed is asked of the field.
// The data type each element type is read as: a tag stored with another
// type (a file may say anything) is not read.
template <class T>
constexpr TIFFDataType kTypeOf = std::is_same_v<T, double>          ? TIFF_DOUBLE
                                 : std::is_same_v<T, std::uint16_t> ? TIFF_SHORT
                                                                    : TIFF_ASCII;

template <class T>
bool GetArray(TIFF* tiff, ttag_t tag, std::uint32_t* count, const T** values) {
  const TIFFField* field = TIFFFindField(tiff, tag, kTypeOf<T>);
  if (field == nullptr || TIFFFieldDataType(field) != kTypeOf<T>) return false;
  T* data = nullptr;
  if (TIFFFieldPassCount(field) != 0) {
    if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
      std::uint32_t n = 0;
      if (TIFFGetField(tiff, tag, &n, &data) != 1) return false;
      *count = n;
    } else {
      std::uint16_t n = 0;
      if (TIFFGetField(tiff, tag, &n, &data) != 1) return false;
      *count = n;
    }
  } else {
    if (TIFFGetField(tiff, tag, &data) != 1 || data == nullptr) return false;
    const int fixed = TIFFFieldReadCount(field);
    if constexpr (std::is_same_v<T, char>) {
      *count = static_cast<std::uint32_t>(std::strlen(data));
    } else {
      if (fixed <= 0) return false;  // a count libtiff does not say
      *count = static_cast<std::uint32_t>(fixed);
    }
  }
  *values = data;
  return data != nullptr;
}

// Arc-seconds per unit of a band, 0 for a unit not known.
double ArcSecondsPerUnit(const std::string& unit) {
  if (unit.empty() || unit == "arc-second") return 1.0;
  if (unit == "degree") return kArcSecondsPerDegree;
  return 0.0;
}

// The value of a GeoKey held in the directory itself, or `absent`.
std::uint16_t GeoKey(const std::uint16_t* keys, std::uint32_t count, std::uint16_t id,
                     std::uint16_t absent) {
  if (count < 4) return absent;
  const std::uint32_t declared = keys[3];
  for (std::uint32_t k = 0; k < declared && 4 + 4 * k + 3 < count; ++k) {
    const std::uint16_t* entry = keys + 4 + 4 * k;
    if (entry[0] == id && entry[1] == 0) return entry[3];
  }
  return absent;
}

// Reads the samples `latBand` and `lonBand` of every pixel of the current
// directory into `pixels` (two per pixel, TIFF rows from the north).
bool ReadPixels(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint16_t samples,
                bool planar, std::uint16_t latBand, std::uint16_t lonBand,
                std::vector<float>* pixels, std::string* problem) {
  const bool tiled = TIFFIsTiled(tiff) != 0;
  std::uint32_t blockWidth = width;
  std::uint32_t blockHeight = 0;
  if (tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockHeight);
    if (blockHeight > height) blockHeight = height;
  }
  if (blockWidth == 0 || blockHeight == 0) {
    *problem = "its tiles or strips have no size";
    return false;
  }
  const std::uint64_t perPixel = planar ? 1 : samples;
  const std::uint64_t blockValues = std::uint64_t{blockWidth} * blockHeight * perPixel;
  if (blockValues > static_cast<std::uint64_t>(kMaxSingleAllocation) / sizeof(float)) {
    *problem = "its tiles or strips are too large";
    return false;
  }
  std::vector<float> block(static_cast<std::size_t>(blockValues));
  const tmsize_t blockBytes = static_cast<tmsize_t>(blockValues * sizeof(float));
  pixels->assign(2 * std::size_t{width} * height, 0.0f);
  const std::uint16_t bands[2] = {latBand, lonBand};
  // Planes: each wanted band on its own; interleaved: both in one pass.
  const int passes = planar ? 2 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const std::uint16_t plane = planar ? bands[pass] : 0;
    for (std::uint32_t y0 = 0; y0 < height; y0 += blockHeight) {
      for (std::uint32_t x0 = 0; x0 < width; x0 += blockWidth) {
        const tmsize_t got =
            tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, plane), block.data(),
                                        blockBytes)
                  : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, plane), block.data(),
                                         blockBytes);
        const std::uint32_t rowsHere = std::min(blockHeight, height - y0);
        const std::uint32_t colsHere = std::min(blockWidth, width - x0);
        // The last value this block needs must have been decoded.
        const std::uint64_t needed =
            ((std::uint64_t{rowsHere} - 1) * blockWidth + colsHere) * perPixel * sizeof(float);
        if (got < 0 || static_cast<std::uint64_t>(got) < needed) {
          *problem = "a tile or strip cannot be read";
          return false;
        }
        for (std::uint32_t y = 0; y < rowsHere; ++y) {
          for (std::uint32_t x = 0; x < colsHere; ++x) {
            const float* value = block.data() + (std::uint64_t{y} * blockWidth + x) * perPixel;
            const std::size_t pixel = std::size_t{y0 + y} * width + (x0 + x);
            if (planar) {
              (*pixels)[2 * pixel + pass] = value[0];
            } else {
              (*pixels)[2 * pixel] = value[latBand];
              (*pixels)[2 * pixel + 1] = value[lonBand];
            }
          }
        }
      }
    }
  }
  return true;
}

// Reads the current directory into *g; an empty *problem with false means
// a reduced-resolution image to skip.
bool ReadImage(TIFF* tiff, Subgrid* g, std::string* problem) {
  std::uint32_t subfileType = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SUBFILETYPE, &subfileType);
  if ((subfileType & FILETYPE_REDUCEDIMAGE) != 0) return false;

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
  if (width < 2 || height < 2 || std::uint64_t{width} * height > kMaxGridNodes) {
    *problem = "an image of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels is no grid this reader holds";
    return false;
  }
  if (samples < 2 || bits != 32 || format != SAMPLEFORMAT_IEEEFP) {
    *problem = "its samples are not float32 latitude and longitude offsets";
    return false;
  }

  const char* xml = nullptr;
  std::uint32_t xmlLength = 0;
  Metadata metadata;
  if (GetArray(tiff, kGdalMetadataTag, &xmlLength, &xml)) {
    // An ASCII count includes the closing NUL.
    while (xmlLength > 0 && xml[xmlLength - 1] == '\0') --xmlLength;
    metadata = ParseMetadata(std::string(xml, xmlLength), samples);
  } else {
    metadata.bands.resize(samples);
  }
  if (!metadata.type.empty() && metadata.type != "HORIZONTAL_OFFSET") {
    *problem = "its TYPE is " + metadata.type + ", not HORIZONTAL_OFFSET";
    return false;
  }
  int latBand = -1;
  int lonBand = -1;
  for (int s = 0; s < samples; ++s) {
    if (metadata.bands[s].description == "latitude_offset") latBand = s;
    if (metadata.bands[s].description == "longitude_offset") lonBand = s;
  }
  const bool named = latBand >= 0 || lonBand >= 0;
  if (!named) {
    latBand = 0;
    lonBand = 1;
  }
  if (latBand < 0 || lonBand < 0) {
    *problem = "it names one of latitude_offset and longitude_offset but not the other";
    return false;
  }
  const double latUnit = ArcSecondsPerUnit(metadata.bands[latBand].unit);
  const double lonUnit = ArcSecondsPerUnit(metadata.bands[lonBand].unit);
  if (latUnit == 0.0 || lonUnit == 0.0) {
    *problem = "an offset's UNITTYPE is not arc-second or degree";
    return false;
  }
  // Bands taken by position carry no direction: positive east (as PROJ
  // reads such a file).
  const std::string positive = named ? metadata.bands[lonBand].positive : std::string();
  if (!positive.empty() && positive != "east" && positive != "west") {
    *problem = "the longitude offsets' positive_value is " + positive + ", not east or west";
    return false;
  }
  const double lonSign = positive == "west" ? -1.0 : 1.0;

  std::uint32_t count = 0;
  const double* scale = nullptr;
  const double* tiepoint = nullptr;
  const std::uint16_t* keys = nullptr;
  std::uint32_t keyCount = 0;
  const bool hasScale = GetArray(tiff, kModelPixelScaleTag, &count, &scale) && count >= 2;
  const bool hasTie = GetArray(tiff, kModelTiepointTag, &count, &tiepoint) && count >= 6;
  if (!hasScale || !hasTie) {
    const double* matrix = nullptr;
    *problem = GetArray(tiff, kModelTransformationTag, &count, &matrix)
                   ? "its georeferencing is a transformation matrix, not a tie point and a pixel scale"
                   : "it has no tie point and pixel scale";
    return false;
  }
  std::uint16_t rasterType = 1;
  if (GetArray(tiff, kGeoKeyDirectoryTag, &keyCount, &keys)) {
    rasterType = GeoKey(keys, keyCount, kGtRasterTypeGeoKey, 1);
    const std::uint16_t modelType = GeoKey(keys, keyCount, kGtModelTypeGeoKey, kModelTypeGeographic);
    const std::uint16_t angularUnit = GeoKey(keys, keyCount, kGeogAngularUnitsGeoKey, kAngularUnitDegree);
    if (modelType != kModelTypeGeographic || angularUnit != kAngularUnitDegree) {
      *problem = "its coordinates are not geographic in degrees";
      return false;
    }
  }
  // Pixel (0, 0)'s node: the pixel centre for PixelIsArea.
  const double offset = rasterType == kRasterPixelIsPoint ? 0.0 : 0.5;
  const double sx = scale[0];
  const double sy = scale[1];
  const double lonFirst = tiepoint[3] + (offset - tiepoint[0]) * sx;
  const double latTop = tiepoint[4] - (offset - tiepoint[1]) * sy;
  g->west = lonFirst;
  g->dLon = sx;
  g->dLat = sy;
  g->south = latTop - (height - 1.0) * sy;
  g->cols = static_cast<std::int32_t>(width);
  g->rows = static_cast<std::int32_t>(height);

  std::vector<float> pixels;
  if (!ReadPixels(tiff, width, height, samples, planarConfig == PLANARCONFIG_SEPARATE,
                  static_cast<std::uint16_t>(latBand), static_cast<std::uint16_t>(lonBand), &pixels,
                  problem)) {
    return false;
  }
  // Rows from the south, longitude offsets positive east, arc-seconds.
  g->shifts.resize(pixels.size());
  for (std::uint32_t row = 0; row < height; ++row) {
    const std::size_t from = 2 * std::size_t{height - 1 - row} * width;
    const std::size_t to = 2 * std::size_t{row} * width;
    for (std::uint32_t col = 0; col < width; ++col) {
      const float lat = pixels[from + 2 * col];
      const float lon = pixels[from + 2 * col + 1];
      g->shifts[to + 2 * col] = latUnit == 1.0 ? lat : static_cast<float>(lat * latUnit);
      g->shifts[to + 2 * col + 1] =
          lonUnit == 1.0 && lonSign == 1.0 ? lon : lonUnit == 1.0 ? -lon
                                                  : static_cast<float>(lon * lonUnit * lonSign);
    }
  }
  return true;
}

// Whether subgrid `outer` holds the whole of `inner` (a billionth of a
// spacing of slack for the rounding of the georeferencing).
bool Encloses(const Subgrid& outer, const Subgrid& inner) {
  const double slackLon = 1e-9 * outer.dLon;
  const double slackLat = 1e-9 * outer.dLat;
  const double outerEast = outer.west + (outer.cols - 1) * outer.dLon;
  const double outerNorth = outer.south + (outer.rows - 1) * outer.dLat;
  const double innerEast = inner.west + (inner.cols - 1) * inner.dLon;
  const double innerNorth = inner.south + (inner.rows - 1) * inner.dLat;
  return inner.west >= outer.west - slackLon && innerEast <= outerEast + slackLon &&
         inner.south >= outer.south - slackLat && innerNorth <= outerNorth + slackLat;
}

}  // namespace

std::shared_ptr<const HorizontalGrid> OpenGeoTiff(const std::string& path, std::string* why) {
  Messages messages;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) {
    SetWhy(why, path + " cannot be read: out of memory");
    return nullptr;
  }
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
  // "m": read with read(2), never mapped: a file cut short by another
  // process while it is read then gives an error, not a signal.
  TIFF* tiff = TIFFOpenExt(path.c_str(), "rm", options);
  TIFFOpenOptionsFree(options);
  if (tiff == nullptr) {
    SetWhy(why, path + " is damaged: " + (messages.first.empty() ? "not a TIFF file" : messages.first));
    return nullptr;
  }
  std::vector<Subgrid> subgrids;
  std::string problem;
  try {
    int directories = 0;
    do {
      if (++directories > kMaxDirectories || subgrids.size() >= kMaxSubgrids) {
        problem = "it holds more images than a grid may";
        break;
      }
      Subgrid g;
      if (!ReadImage(tiff, &g, &problem)) {
        if (!problem.empty()) break;
        continue;
      }
      g.name = "image " + std::to_string(directories);
      // The child of the deepest earlier subgrid that encloses it.
      for (std::size_t k = 0; k < subgrids.size(); ++k) {
        if (subgrids[k].parent == g.parent && Encloses(subgrids[k], g)) {
          g.parent = static_cast<int>(k);
        }
      }
      subgrids.push_back(std::move(g));
    } while (TIFFReadDirectory(tiff) == 1);
  } catch (const std::bad_alloc&) {
    problem = "too large to hold in memory";
  }
  TIFFClose(tiff);
  // An error while looking for the next image (a directory cut off or
  // garbled) ends the images as the last one does, but is damage.
  if (problem.empty() && !messages.first.empty()) problem = messages.first;
  if (problem.empty() && subgrids.empty()) problem = "it holds no full-resolution image";
  if (!problem.empty()) {
    if (!messages.first.empty() && problem != messages.first) problem += " (" + messages.first + ")";
    SetWhy(why, path + " is damaged: " + problem);
    return nullptr;
  }
  std::shared_ptr<const HorizontalGrid> grid = MakeNodeGrid("GeoTIFF", std::move(subgrids), &problem);
  if (grid == nullptr) SetWhy(why, path + " is damaged: " + problem);
  return grid;
}

#endif

}  // namespace zonvert::datum::detail
