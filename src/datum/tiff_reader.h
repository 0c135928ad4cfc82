// What the GeoTIFF grid readers share (horizontal offsets in
// grid_geotiff.cpp, vertical offsets in vertical_grid.cpp): opening a file
// with libtiff, the GDAL metadata of its bands, the GeoTIFF tags and keys
// of its georeferencing, and the decoding of chosen samples of every
// pixel of an image.  Internal to the readers; only built with libtiff.
#pragma once

#ifdef ZONVERT_HAVE_TIFF

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace zonvert::datum::detail::geotiff {

// GeoTIFF tags and keys.
inline constexpr ttag_t kModelPixelScaleTag = 33550;
inline constexpr ttag_t kModelTiepointTag = 33922;
inline constexpr ttag_t kModelTransformationTag = 34264;
inline constexpr ttag_t kGeoKeyDirectoryTag = 34735;
inline constexpr ttag_t kGdalMetadataTag = 42112;
inline constexpr ttag_t kGdalNodataTag = 42113;

// Largest number of directories looked at, reduced-resolution ones included.
inline constexpr int kMaxDirectories = 4096;
// Largest block of memory libtiff may allocate at once (a strip or tile).
inline constexpr tmsize_t kMaxSingleAllocation = tmsize_t{256} << 20;

// The first message libtiff gives for a file, for the reason of a refusal.
struct Messages {
  std::string first;
};

// Opens `path` for reading with libtiff, its errors into *messages and its
// warnings dropped; read with read(2), never mapped (a file cut short by
// another process while it is read then gives an error, not a signal).
// nullptr when libtiff cannot open it (reason in messages->first, or
// none: out of memory).
TIFF* OpenFile(const std::string& path, Messages* messages);

// One band's items of the GDAL metadata.
struct Band {
  std::string description;  // DESCRIPTION
  std::string unit;         // UNITTYPE
  std::string positive;     // positive_value
  std::string scale;        // SCALE (role="scale")
  std::string offset;       // OFFSET (role="offset")
};

struct Metadata {
  std::string type;         // TYPE
  std::vector<Band> bands;  // indexed by sample
};

// The GDAL metadata (tag 42112, XML items <Item name="..." [sample="N"]>)
// of the current directory for `samples` bands; empty items when there is
// none.
Metadata ReadMetadata(TIFF* tiff, std::uint16_t samples);

// The data type each element type of GetArray is read as: a tag stored
// with another type (a file may say anything) is not read.
template <class T>
inline constexpr TIFFDataType kTypeOf = std::is_same_v<T, double>          ? TIFF_DOUBLE
                                        : std::is_same_v<T, std::uint16_t> ? TIFF_SHORT
                                                                           : TIFF_ASCII;

// The values of a tag whose field is not libtiff's own: as libtiff made it
// when it read the directory, or as another library in this process
// registered it (GDAL and PROJ register the GeoTIFF tags with their own
// counts), so the way the count is passed is asked of the field.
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

// The text of an ASCII tag of the current directory without its closing
// NULs, or false when there is none.
bool GetText(TIFF* tiff, ttag_t tag, std::string* text);

// Where the nodes of the current directory lie: pixel (0, 0)'s node and
// the spacings, degrees (rows from north to south).
struct Georeference {
  double west;   // longitude of the first column
  double north;  // latitude of the first (top) row
  double dLon;   // column spacing
  double dLat;   // row spacing
};

// The georeferencing of the current directory: ModelTiepointTag (33922)
// and ModelPixelScaleTag (33550) in degrees of longitude and latitude,
// rows from north to south; with GTRasterTypeGeoKey PixelIsArea (the
// default) the tie point is the corner of its pixel and the nodes lie at
// pixel centres, with PixelIsPoint it is the node itself.  A geographic
// model (GTModelTypeGeoKey 2) in degrees (GeogAngularUnitsGeoKey 9102)
// when the keys are given.  False with *problem otherwise.
bool ReadGeoreference(TIFF* tiff, Georeference* where, std::string* problem);

// Reads the samples bands[0..count) of every pixel of the current
// directory into `pixels` (`count` per pixel, TIFF rows from the north),
// as float; the image's samples are float32, or float64 when `float64`
// (each converted to the nearest float).  Tiled or in strips, interleaved
// or in planes (`planar`), compressed as libtiff decodes.
bool ReadPixels(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint16_t samples,
                bool planar, bool float64, const std::uint16_t* bands, int count,
                std::vector<float>* pixels, std::string* problem);

}  // namespace zonvert::datum::detail::geotiff

#endif  // ZONVERT_HAVE_TIFF
