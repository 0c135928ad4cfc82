// The GeoTIFF pieces the grid readers share (datum/tiff_reader.h).
#include "datum/tiff_reader.h"

#ifdef ZONVERT_HAVE_TIFF

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <utility>

namespace zonvert::datum::detail::geotiff {
namespace {

// Reads GeoTIFF grid files through libtiff for the grid readers. OpenFile installs error and
// warning handlers that store the first serious message in the caller's Messages, so everything
// read afterwards from that TIFF* can report why it failed. The grid readers then take per-band
// GDAL metadata items (ReadMetadata), the grid's origin and spacing from the tie point, pixel
// scale and GeoKeys (ReadGeoreference), and the chosen bands' samples from tiles or strips
// (ReadPixels). The file must be opened by OpenFile first so that the handlers are in place.
constexpr std::uint16_t kGtModelTypeGeoKey = 1024;
constexpr std::uint16_t kGtRasterTypeGeoKey = 1025;
constexpr std::uint16_t kGeogAngularUnitsGeoKey = 2054;
constexpr std::uint16_t kModelTypeGeographic = 2;
constexpr std::uint16_t kRasterPixelIsPoint = 2;
constexpr std::uint16_t kAngularUnitDegree = 9102;

// Only the first error is kept, since later ones usually follow from it; vsnprintf cuts the text
// to 255 characters.
int OnTiffError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* messages = static_cast<Messages*>(user);
  if (messages->first.empty()) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    messages->first = std::string(module != nullptr ? module : "libtiff") + ": " + text;
  }
  return 1;  // handled: nothing printed
}

// Warnings are dropped, but for those that say a tag was lost (its data
// lies beyond the end of a file cut short, or its count is wrong): a tag
// silently missing could change what the grid means (the nodata value, a
// band's unit or direction), so the file counts as damaged.
int OnTiffWarning(TIFF*, void* user, const char* module, const char* format, va_list args) {
  // Every warning is formatted, but only the two lost-tag phrasings below are stored, and only if
  // no error or warning came first.
  char text[256];
  std::vsnprintf(text, sizeof text, format, args);
  const std::string message = text;
  if (message.find("tag ignored") != std::string::npos ||
      message.find("IO error") != std::string::npos) {
    auto* messages = static_cast<Messages*>(user);
    if (messages->first.empty()) {
      messages->first = std::string(module != nullptr ? module : "libtiff") + ": " + message;
    }
  }
  return 1;  // handled: nothing printed
}

// Replaces the five XML entities, with &amp; last so that an escaped entity stays literal:
// "&amp;lt;" becomes "&lt;", not "<".
std::string Unescape(std::string text) {
  static const std::pair<const char*, const char*> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities) {
    for (std::size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + 1)) {
      // The search goes on from at + 1, past the replacement, so "&amp;amp;" becomes "&amp;" and
      // not "&".
      text.replace(at, std::string(entity).size(), plain);
    }
  }
  return text;
}

// The value of attribute `name` in the attribute text of an element.
std::string Attribute(const std::string& attributes, const char* name) {
  // The key ends in =" so the value starts right after it, and a name that is only a prefix of a
  // longer one, such as name= and names=, does not match.
  const std::string key = std::string(name) + "=\"";
  std::size_t at = attributes.find(key);
  // The attribute name stands alone (sample= not inside another name).
  while (at != std::string::npos && at > 0 && attributes[at - 1] != ' ') {
    at = attributes.find(key, at + 1);
  }
  if (at == std::string::npos) return std::string();
  const std::size_t start = at + key.size();
  const std::size_t end = attributes.find('"', start);
  // A value without its closing quote yields "".
  return end == std::string::npos ? std::string() : attributes.substr(start, end - start);
}

// The items of <GDALMetadata>: <Item name="..." [sample="N"] [role="..."]>value</Item>.
Metadata ParseMetadata(const std::string& xml, std::uint16_t samples) {
  Metadata metadata;
  // One Band per sample whatever the XML holds, so callers can index bands by sample without
  // checking.
  metadata.bands.resize(samples);
  std::size_t at = 0;
  while ((at = xml.find("<Item", at)) != std::string::npos) {
    const std::size_t close = xml.find('>', at);
    if (close == std::string::npos) break;
    const std::size_t end = xml.find("</Item>", close);
    if (end == std::string::npos) break;
    // The 5 skips "<Item", leaving the attribute text up to '>'.
    const std::string attributes = xml.substr(at + 5, close - at - 5);
    const std::string name = Attribute(attributes, "name");
    const std::string sample = Attribute(attributes, "sample");
    const std::string value = Unescape(xml.substr(close + 1, end - close - 1));
    // The scan resumes at this item's closing tag, so text inside a value is never taken for
    // another item.
    at = end;
    // Of the items without a sample attribute, only TYPE is kept.
    if (sample.empty()) {
      if (name == "TYPE") metadata.type = value;
      continue;
    }
    // Digits only and at most five of them, so stoul cannot throw and the index fits easily before
    // the bounds check.
    if (sample.size() > 5 || sample.find_first_not_of("0123456789") != std::string::npos) continue;
    const unsigned long index = std::stoul(sample);
    if (index >= samples) continue;
    Band& band = metadata.bands[index];
    if (name == "DESCRIPTION") band.description = value;
    if (name == "UNITTYPE") band.unit = value;
    if (name == "positive_value") band.positive = value;
    if (name == "SCALE") band.scale = value;
    if (name == "OFFSET") band.offset = value;
  }
  return metadata;
}

// The value of a GeoKey held in the directory itself, or `absent`.
std::uint16_t GeoKey(const std::uint16_t* keys, std::uint32_t count, std::uint16_t id,
                     std::uint16_t absent) {
  // The directory starts with a four-value header whose fourth value is the key count. Each key
  // then takes four values: id, location, count and value, and location 0 means the value is
  // stored inline.
  if (count < 4) return absent;
  const std::uint32_t declared = keys[3];
  // The loop is bounded by both the declared count and the real array length, so a directory that
  // claims more keys than it holds is not read past its end.
  for (std::uint32_t k = 0; k < declared && 4 + 4 * k + 3 < count; ++k) {
    const std::uint16_t* entry = keys + 4 + 4 * k;
    if (entry[0] == id && entry[1] == 0) return entry[3];
  }
  return absent;
}

}  // namespace

TIFF* OpenFile(const std::string& path, Messages* messages) {
  // If the options cannot be allocated, nullptr is returned and no message is recorded.
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnTiffError, messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnTiffWarning, messages);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxSingleAllocation);
  // In libtiff's mode string, "r" opens for reading and "m" turns off memory-mapping of the file.
  TIFF* tiff = TIFFOpenExt(path.c_str(), "rm", options);
  TIFFOpenOptionsFree(options);
  return tiff;
}

bool GetText(TIFF* tiff, ttag_t tag, std::string* text) {
  const char* chars = nullptr;
  std::uint32_t length = 0;
  if (!GetArray(tiff, tag, &length, &chars)) return false;
  // An ASCII count includes the closing NUL.
  while (length > 0 && chars[length - 1] == '\0') --length;
  text->assign(chars, length);
  return true;
}

Metadata ReadMetadata(TIFF* tiff, std::uint16_t samples) {
  std::string xml;
  // Without a GDAL metadata tag, every band comes back empty but there is still one per sample.
  if (!GetText(tiff, kGdalMetadataTag, &xml)) {
    Metadata none;
    none.bands.resize(samples);
    return none;
  }
  return ParseMetadata(xml, samples);
}

bool ReadGeoreference(TIFF* tiff, Georeference* where, std::string* problem) {
  std::uint32_t count = 0;
  const double* scale = nullptr;
  const double* tiepoint = nullptr;
  const std::uint16_t* keys = nullptr;
  std::uint32_t keyCount = 0;
  // The pixel scale needs its x and y values, and the tie point its six (raster i, j, k and model
  // x, y, z). `count` is reused for each array.
  const bool hasScale = GetArray(tiff, kModelPixelScaleTag, &count, &scale) && count >= 2;
  const bool hasTie = GetArray(tiff, kModelTiepointTag, &count, &tiepoint) && count >= 6;
  if (!hasScale || !hasTie) {
    const double* matrix = nullptr;
    *problem = GetArray(tiff, kModelTransformationTag, &count, &matrix)
                   ? "its georeferencing is a transformation matrix, not a tie point and a pixel scale"
                   : "it has no tie point and pixel scale";
    return false;
  }
  // Type 1 (PixelIsArea) applies when the key is absent. Example: tie point (0, 0, 0, -10, 50, 0)
  // with scale 0.25 gives west -10 + 0.5 × 0.25 = -9.875 and north 50 − 0.125 = 49.875. North
  // subtracts because rows run southward.
  std::uint16_t rasterType = 1;
  if (GetArray(tiff, kGeoKeyDirectoryTag, &keyCount, &keys)) {
    rasterType = GeoKey(keys, keyCount, kGtRasterTypeGeoKey, 1);
    // A missing model type or angular unit counts as geographic degrees, and a file without a key
    // directory is not checked at all.
    const std::uint16_t modelType = GeoKey(keys, keyCount, kGtModelTypeGeoKey, kModelTypeGeographic);
    const std::uint16_t angularUnit = GeoKey(keys, keyCount, kGeogAngularUnitsGeoKey, kAngularUnitDegree);
    if (modelType != kModelTypeGeographic || angularUnit != kAngularUnitDegree) {
      *problem = "its coordinates are not geographic in degrees";
      return false;
    }
  }
  // Pixel (0, 0)'s node: the pixel centre for PixelIsArea.
  const double offset = rasterType == kRasterPixelIsPoint ? 0.0 : 0.5;
  where->dLon = scale[0];
  where->dLat = scale[1];
  where->west = tiepoint[3] + (offset - tiepoint[0]) * scale[0];
  where->north = tiepoint[4] - (offset - tiepoint[1]) * scale[1];
  return true;
}

// Output is pixel-major with the wanted bands interleaved: pixels[count * (row * width + column) +
// b] holds sample bands[b]. `planar` means each sample is stored in its own plane.
bool ReadPixels(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint16_t samples,
                bool planar, bool float64, const std::uint16_t* bands, int count,
                std::vector<float>* pixels, std::string* problem) {
  const bool tiled = TIFFIsTiled(tiff) != 0;
  // A strip always spans the full image width.
  std::uint32_t blockWidth = width;
  std::uint32_t blockHeight = 0;
  if (tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &blockWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight);
  } else {
    // If there are more rows per strip than the image has rows, this becomes a single strip.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockHeight);
    if (blockHeight > height) blockHeight = height;
  }
  // A block size of zero would never advance the loops below.
  if (blockWidth == 0 || blockHeight == 0) {
    *problem = "its tiles or strips have no size";
    return false;
  }
  const std::uint64_t sampleBytes = float64 ? sizeof(double) : sizeof(float);
  const std::uint64_t perPixel = planar ? 1 : samples;
  const std::uint64_t blockValues = std::uint64_t{blockWidth} * blockHeight * perPixel;
  // The size limit is tested by division so that multiplying by sampleBytes cannot overflow.
  if (blockValues > static_cast<std::uint64_t>(kMaxSingleAllocation) / sampleBytes) {
    *problem = "its tiles or strips are too large";
    return false;
  }
  std::vector<unsigned char> block(static_cast<std::size_t>(blockValues * sampleBytes));
  const tmsize_t blockBytes = static_cast<tmsize_t>(block.size());
  const std::size_t per = static_cast<std::size_t>(count);
  pixels->assign(per * width * height, 0.0f);
  // The sample at byte offset `at` of the block, as float.
  auto sampleAt = [&block, float64](std::uint64_t at) {
    if (float64) {
      double value = 0.0;
      std::memcpy(&value, block.data() + at, sizeof value);
      return static_cast<float>(value);
    }
    float value = 0.0f;
    std::memcpy(&value, block.data() + at, sizeof value);
    return value;
  };
  // Planes: each wanted band on its own; interleaved: all in one pass.
  const int passes = planar ? count : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const std::uint16_t plane = planar ? bands[pass] : 0;
    for (std::uint32_t y0 = 0; y0 < height; y0 += blockHeight) {
      for (std::uint32_t x0 = 0; x0 < width; x0 += blockWidth) {
        // The tile or strip index comes from the block's top-left pixel and the plane, which is
        // always 0 for interleaved files.
        const tmsize_t got =
            tiled ? TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, plane), block.data(),
                                        blockBytes)
                  : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, plane), block.data(),
                                         blockBytes);
        // Blocks on the right and bottom edges are only partly inside the image.
        const std::uint32_t rowsHere = std::min(blockHeight, height - y0);
        const std::uint32_t colsHere = std::min(blockWidth, width - x0);
        // The last value this block needs must have been decoded.
        const std::uint64_t needed =
            ((std::uint64_t{rowsHere} - 1) * blockWidth + colsHere) * perPixel * sampleBytes;
        if (got < 0 || static_cast<std::uint64_t>(got) < needed) {
          *problem = "a tile or strip cannot be read";
          return false;
        }
        for (std::uint32_t y = 0; y < rowsHere; ++y) {
          for (std::uint32_t x = 0; x < colsHere; ++x) {
            // Rows inside a block are blockWidth values apart even when fewer columns are used,
            // because edge tiles keep their full width.
            const std::uint64_t first = (std::uint64_t{y} * blockWidth + x) * perPixel;
            const std::size_t pixel = std::size_t{y0 + y} * width + (x0 + x);
            if (planar) {
              (*pixels)[per * pixel + pass] = sampleAt(first * sampleBytes);
            } else {
              for (std::size_t b = 0; b < per; ++b) {
                (*pixels)[per * pixel + b] = sampleAt((first + bands[b]) * sampleBytes);
              }
            }
          }
        }
      }
    }
  }
  return true;
}

}  // namespace zonvert::datum::detail::geotiff

#endif  // ZONVERT_HAVE_TIFF
