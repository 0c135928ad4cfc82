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
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datum/node_grid.h"
#include "datum/tiff_reader.h"
#include "platform/platform.h"

namespace zonvert::datum::detail {

#ifndef ZONVERT_HAVE_TIFF

std::shared_ptr<const HorizontalGrid> OpenGeoTiff(const std::string& path, std::string* why) {
  SetWhy(why, path + " is a GeoTIFF grid, which this build (without libtiff) cannot read");
  return nullptr;
}

#else

namespace {

using geotiff::Metadata;

constexpr double kArcSecondsPerDegree = 3600.0;

// Arc-seconds per unit of a band, 0 for a unit not known.
double ArcSecondsPerUnit(const std::string& unit) {
  if (unit.empty() || unit == "arc-second") return 1.0;
  if (unit == "degree") return kArcSecondsPerDegree;
  return 0.0;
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

  const Metadata metadata = geotiff::ReadMetadata(tiff, samples);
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

  geotiff::Georeference where{};
  if (!geotiff::ReadGeoreference(tiff, &where, problem)) return false;
  g->west = where.west;
  g->dLon = where.dLon;
  g->dLat = where.dLat;
  g->south = where.north - (height - 1.0) * where.dLat;
  g->cols = static_cast<std::int32_t>(width);
  g->rows = static_cast<std::int32_t>(height);

  std::vector<float> pixels;
  const std::uint16_t bands[2] = {static_cast<std::uint16_t>(latBand),
                                  static_cast<std::uint16_t>(lonBand)};
  if (!geotiff::ReadPixels(tiff, width, height, samples, planarConfig == PLANARCONFIG_SEPARATE,
                        /*float64=*/false, bands, 2, &pixels, problem)) {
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
  geotiff::Messages messages;
  TIFF* tiff = geotiff::OpenFile(path, &messages);
  if (tiff == nullptr) {
    SetWhy(why, path + " is damaged: " + (messages.first.empty() ? "not a TIFF file" : messages.first));
    return nullptr;
  }
  std::vector<Subgrid> subgrids;
  std::string problem;
  try {
    int directories = 0;
    do {
      if (++directories > geotiff::kMaxDirectories || subgrids.size() >= kMaxSubgrids) {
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
