/*
 * Builds grid files for tests from fixture descriptions: NTv2 files as raw bytes, horizontal-shift
 * GeoTIFFs through libtiff, GTX vertical grids as raw bytes, and vertical GeoTIFFs. The extent
 * helpers turn a subgrid's arc-second bounds into node counts and node positions in degrees. Each
 * horizontal writer asks the subgrid's shift callback for the offsets at every node, so all
 * formats carry the same values. The GeoTIFF writers register the GeoTIFF and GDAL tags on their
 * handle, set the image layout, then encode the values tile by tile or strip by strip, and return
 * false if any write falls short.
 */
#include "grid_fixtures.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace zonvert::testing {

namespace {

// NTv2 bounds and increments are in arc-seconds; dividing by this gives degrees.
constexpr double kSecondsPerDegree = 3600.0;

// Most significant byte first when big, least first otherwise; 0x01020304 gives 01 02 03 04 big
// and 04 03 02 01 little.
void Put32(std::string* out, std::uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) {
    const int shift = big ? 24 - 8 * i : 8 * i;
    out->push_back(static_cast<char>((v >> shift) & 0xff));
  }
}
// bit_cast keeps the IEEE bit pattern, which is then written in the same byte order as Put32.
void Put64(std::string* out, double d, bool big) {
  const std::uint64_t v = std::bit_cast<std::uint64_t>(d);
  for (int i = 0; i < 8; ++i) {
    const int shift = big ? 56 - 8 * i : 8 * i;
    out->push_back(static_cast<char>((v >> shift) & 0xff));
  }
}
// resize pads short keys with spaces and cuts long ones, so every key takes exactly 8 bytes; "END"
// becomes END plus five spaces.
void Key(std::string* out, const char* key) {
  std::string k(key);
  k.resize(8, ' ');
  *out += k;
}
// Key, 32-bit value and four zero bytes make 16 bytes, the same size as text and double records.
void IntRecord(std::string* out, const char* key, std::int32_t v, bool big) {
  Key(out, key);
  Put32(out, static_cast<std::uint32_t>(v), big);
  Put32(out, 0, big);
}
// The value is also padded or cut to 8 bytes; an empty text gives eight spaces, as in the END
// record.
void TextRecord(std::string* out, const char* key, const std::string& text) {
  Key(out, key);
  std::string t(text);
  t.resize(8, ' ');
  *out += t;
}
void DoubleRecord(std::string* out, const char* key, double v, bool big) {
  Key(out, key);
  Put64(out, v, big);
}

// GeoTIFF tags, registered on the handle that writes them.
constexpr ttag_t kPixelScale = 33550;
constexpr ttag_t kTiepoint = 33922;
constexpr ttag_t kGeoKeys = 34735;
constexpr ttag_t kGdalMetadata = 42112;
// The array tags take a count before their data in TIFFSetField (the passcount of 1); the GDAL
// metadata is passed as a single C string.
const TIFFFieldInfo kGeoFields[] = {
    {kPixelScale, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelPixelScale")},
    {kTiepoint, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelTiepoint")},
    {kGeoKeys, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoKeyDirectory")},
    {kGdalMetadata, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALMetadata")},
};

}  // namespace

// Longitudes are positive west, so wLong is above eLong; lround absorbs rounding in the division.
// For example, wLong 360, eLong 0 and longInc 30 give 12 + 1 = 13 columns.
int Columns(const FixtureSubgrid& g) {
  return static_cast<int>(std::lround((g.wLong - g.eLong) / g.longInc)) + 1;
}
int Rows(const FixtureSubgrid& g) {
  return static_cast<int>(std::lround((g.nLat - g.sLat) / g.latInc)) + 1;
}
// Column 0 is the west edge; the sign flip gives positive-east degrees, so wLong 360 and column 0
// give -0.1.
double NodeLon(const FixtureSubgrid& g, int col) {
  return -(g.wLong - col * g.longInc) / kSecondsPerDegree;
}
// Row 0 is the south edge.
double NodeLat(const FixtureSubgrid& g, int row) {
  return (g.sLat + row * g.latInc) / kSecondsPerDegree;
}

// The header has 11 records and each subgrid header has 11, matching NUM_OREC and NUM_SREC.
std::string Ntv2Bytes(const std::vector<FixtureSubgrid>& subgrids, bool big) {
  std::string out;
  IntRecord(&out, "NUM_OREC", 11, big);
  IntRecord(&out, "NUM_SREC", 11, big);
  IntRecord(&out, "NUM_FILE", static_cast<std::int32_t>(subgrids.size()), big);
  TextRecord(&out, "GS_TYPE", "SECONDS");
  TextRecord(&out, "VERSION", "NTv2.0");
  TextRecord(&out, "SYSTEM_F", "TEST_F");
  TextRecord(&out, "SYSTEM_T", "TEST_T");
  DoubleRecord(&out, "MAJOR_F", 6378137.0, big);
  DoubleRecord(&out, "MINOR_F", 6356752.314, big);
  DoubleRecord(&out, "MAJOR_T", 6378137.0, big);
  DoubleRecord(&out, "MINOR_T", 6356752.314, big);
  for (const FixtureSubgrid& g : subgrids) {
    const int cols = Columns(g);
    const int rows = Rows(g);
    TextRecord(&out, "SUB_NAME", g.name);
    TextRecord(&out, "PARENT", g.parent);
    TextRecord(&out, "CREATED", "20261213");
    TextRecord(&out, "UPDATED", "20261213");
    DoubleRecord(&out, "S_LAT", g.sLat, big);
    DoubleRecord(&out, "N_LAT", g.nLat, big);
    DoubleRecord(&out, "E_LONG", g.eLong, big);
    DoubleRecord(&out, "W_LONG", g.wLong, big);
    DoubleRecord(&out, "LAT_INC", g.latInc, big);
    DoubleRecord(&out, "LONG_INC", g.longInc, big);
    // This must equal the number of node records written below, one per column and row.
    IntRecord(&out, "GS_COUNT", cols * rows, big);
    for (int row = 0; row < rows; ++row) {
      // Nodes run south to north by row and east to west within a row, so j counts from the east
      // and maps to column cols - 1 - j.
      for (int j = 0; j < cols; ++j) {  // from the east
        float lat = 0.0f;
        float lonWest = 0.0f;
        g.shift(NodeLon(g, cols - 1 - j), NodeLat(g, row), &lat, &lonWest);
        Put32(&out, std::bit_cast<std::uint32_t>(lat), big);
        Put32(&out, std::bit_cast<std::uint32_t>(lonWest), big);
        // Both accuracy fields are the constant 0.01.
        Put32(&out, std::bit_cast<std::uint32_t>(0.01f), big);
        Put32(&out, std::bit_cast<std::uint32_t>(0.01f), big);
      }
    }
  }
  // The END record closes the file after the last subgrid.
  TextRecord(&out, "END", "");
  return out;
}

// Writes one TIFF directory per subgrid, in the order given.
bool WriteGeoTiff(const std::string& path, const std::vector<FixtureSubgrid>& subgrids,
                  const TiffLayout& layout) {
  // "wb" and "wl" choose big- or little-endian output.
  TIFF* tiff = TIFFOpen(path.c_str(), layout.bigEndian ? "wb" : "wl");
  if (tiff == nullptr) return false;
  bool ok = true;
  for (const FixtureSubgrid& g : subgrids) {
    TIFFMergeFieldInfo(tiff, kGeoFields, sizeof kGeoFields / sizeof kGeoFields[0]);
    const int cols = Columns(g);
    const int rows = Rows(g);
    // Latitude and longitude offsets plus extraBands; extra bands keep the 0.25 fill value.
    const int bands = 2 + layout.extraBands;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(cols));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(rows));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(bands));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(32));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, static_cast<std::uint16_t>(SAMPLEFORMAT_IEEEFP));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(PHOTOMETRIC_MINISBLACK));
    // Every band after the first is an extra sample of a grey image.
    const std::vector<std::uint16_t> extra(static_cast<std::size_t>(bands - 1), EXTRASAMPLE_UNSPECIFIED);
    // With a grey photometric there is one base channel, so bands - 1 samples are declared extra.
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extra.size()), extra.data());
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 static_cast<std::uint16_t>(layout.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(COMPRESSION_ADOBE_DEFLATE));
    constexpr std::uint32_t kTile = 16;
    constexpr std::uint32_t kStripRows = 3;
    if (layout.tiled) {
      TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
      TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
    } else {
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kStripRows);
    }
    // The pixel scale is the node spacing in degrees.
    const double sx = g.longInc / kSecondsPerDegree;
    const double sy = g.latInc / kSecondsPerDegree;
    const double scale[3] = {sx, sy, 0.0};
    const double westLon = NodeLon(g, 0);
    const double northLat = NodeLat(g, rows - 1);
    // With PixelIsArea the tiepoint is the outer corner, half a cell beyond the west and north
    // nodes; with sx 0.01 the tie longitude is westLon - 0.005. With PixelIsPoint it is the node
    // itself.
    const double corner = layout.pixelIsPoint ? 0.0 : 0.5;
    const double tie[6] = {0, 0, 0, westLon - corner * sx, northLat + corner * sy, 0};
    // Key directory header (version 1, revision 1.0, four keys), then model type geographic,
    // raster type area (1) or point (2), geographic system 4326 and angular unit 9102.
    const std::uint16_t keys[] = {1, 1, 0, 4,
                                  1024, 0, 1, 2,
                                  1025, 0, 1, static_cast<std::uint16_t>(layout.pixelIsPoint ? 2 : 1),
                                  2048, 0, 1, 4326,
                                  2054, 0, 1, 9102};
    TIFFSetField(tiff, kPixelScale, 3, scale);
    TIFFSetField(tiff, kTiepoint, 6, tie);
    TIFFSetField(tiff, kGeoKeys, static_cast<int>(sizeof keys / sizeof keys[0]), keys);
    // swapBands puts the longitude offsets in sample 0.
    const int latBand = layout.swapBands ? 1 : 0;
    const int lonBand = layout.swapBands ? 0 : 1;
    // An explicit unit wins; otherwise degrees or arc-seconds follow layout.degrees.
    const std::string unit = !layout.unitOverride.empty() ? layout.unitOverride
                             : layout.degrees              ? "degree"
                                                           : "arc-second";
    std::ostringstream xml;
    xml << "<GDALMetadata>\n";
    if (!layout.type.empty()) xml << "  <Item name=\"TYPE\">" << layout.type << "</Item>\n";
    for (const int band : {latBand, lonBand}) {
      xml << "  <Item name=\"UNITTYPE\" sample=\"" << band << "\" role=\"unittype\">" << unit
          << "</Item>\n";
      if (layout.describeBands) {
        xml << "  <Item name=\"DESCRIPTION\" sample=\"" << band << "\" role=\"description\">"
            << (band == latBand ? "latitude_offset" : "longitude_offset") << "</Item>\n";
      }
    }
    // Marks the sign convention of the longitude band only.
    xml << "  <Item name=\"positive_value\" sample=\"" << lonBand << "\">"
        << (layout.lonPositiveWest ? "west" : "east") << "</Item>\n";
    xml << "</GDALMetadata>";
    TIFFSetField(tiff, kGdalMetadata, xml.str().c_str());

    // Values, rows from the north.
    std::vector<float> values(static_cast<std::size_t>(cols) * rows * bands, 0.25f);
    // Raster rows run from the north, so raster row r holds node row rows - 1 - r.
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) {
        float lat = 0.0f;
        float lonWest = 0.0f;
        g.shift(NodeLon(g, c), NodeLat(g, rows - 1 - r), &lat, &lonWest);
        // Bands by position are read positive east whatever the file says.
        const float lon = layout.lonPositiveWest && layout.describeBands ? lonWest : -lonWest;
        float* v = &values[(static_cast<std::size_t>(r) * cols + c) * bands];
        // Arc-second shifts are divided by 3600 when the file is to be in degrees.
        v[latBand] = layout.degrees ? static_cast<float>(lat / kSecondsPerDegree) : lat;
        v[lonBand] = layout.degrees ? static_cast<float>(lon / kSecondsPerDegree) : lon;
      }
    }
    // Written block by block in the layout asked for.
    const std::uint32_t blockW = layout.tiled ? kTile : static_cast<std::uint32_t>(cols);
    const std::uint32_t blockH = layout.tiled ? kTile : kStripRows;
    // Planar files write each band as its own plane of one sample per pixel; contiguous files use
    // a single plane with all bands interleaved.
    const int planes = layout.planar ? bands : 1;
    const int perPixel = layout.planar ? 1 : bands;
    for (int plane = 0; plane < planes; ++plane) {
      for (std::uint32_t y0 = 0; y0 < static_cast<std::uint32_t>(rows); y0 += blockH) {
        for (std::uint32_t x0 = 0; x0 < static_cast<std::uint32_t>(cols); x0 += blockW) {
          // The block starts zeroed, so cells beyond the right or bottom edge are written as
          // zeros.
          std::vector<float> block(static_cast<std::size_t>(blockW) * blockH * perPixel, 0.0f);
          for (std::uint32_t y = 0; y < blockH && y0 + y < static_cast<std::uint32_t>(rows); ++y) {
            for (std::uint32_t x = 0; x < blockW && x0 + x < static_cast<std::uint32_t>(cols); ++x) {
              for (int s = 0; s < perPixel; ++s) {
                block[(static_cast<std::size_t>(y) * blockW + x) * perPixel + s] =
                    values[(static_cast<std::size_t>(y0 + y) * cols + x0 + x) * bands +
                           (layout.planar ? plane : s)];
              }
            }
          }
          // A strip is sent with only the rows it holds, while a tile is always full size; 7 rows
          // in strips of 3 give 3, 3 and 1.
          const std::uint32_t rowsHere = std::min(blockH, static_cast<std::uint32_t>(rows) - y0);
          const tmsize_t bytes = static_cast<tmsize_t>(
              (layout.tiled ? block.size() : static_cast<std::size_t>(rowsHere) * blockW * perPixel) *
              sizeof(float));
          const tmsize_t wrote =
              layout.tiled
                  ? TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, static_cast<std::uint16_t>(plane)),
                                         block.data(), bytes)
                  : TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, static_cast<std::uint16_t>(plane)),
                                          block.data(), bytes);
          // ok stays false once any write returns fewer bytes than asked.
          ok = ok && wrote == bytes;
        }
      }
    }
    // Closes this subgrid's directory, so the next loop pass starts a new one.
    ok = ok && TIFFWriteDirectory(tiff) == 1;
  }
  TIFFClose(tiff);
  return ok;
}

// Four big-endian doubles (south, west, dLat, dLon), the row and column counts as 32-bit integers,
// then every value as a big-endian float in the order g.values holds them.
std::string GtxBytes(const VerticalFixture& g) {
  std::string out;
  for (const double d : {g.south, g.west, g.dLat, g.dLon}) Put64(&out, d, true);
  Put32(&out, static_cast<std::uint32_t>(g.rows), true);
  Put32(&out, static_cast<std::uint32_t>(g.cols), true);
  for (const float v : g.values) Put32(&out, std::bit_cast<std::uint32_t>(v), true);
  return out;
}

namespace {
constexpr ttag_t kGdalNodata = 42113;
const TIFFFieldInfo kNodataField[] = {
    {kGdalNodata, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, const_cast<char*>("GDALNoData")},
};
}  // namespace

// Writes one directory with the undulations in one band, or in the second of two bands with zeros
// in the first.
bool WriteVerticalGeoTiff(const std::string& path, const VerticalFixture& g,
                          const VerticalTiffLayout& layout) {
  TIFF* tiff = TIFFOpen(path.c_str(), layout.bigEndian ? "wb" : "wl");
  if (tiff == nullptr) return false;
  TIFFMergeFieldInfo(tiff, kGeoFields, sizeof kGeoFields / sizeof kGeoFields[0]);
  TIFFMergeFieldInfo(tiff, kNodataField, 1);
  const int bands = layout.secondBand ? 2 : 1;
  // Index of the data band: 0 with one band, 1 with secondBand.
  const int band = bands - 1;
  // float64 widens every stored float to a double sample.
  const std::uint32_t sampleBytes = layout.float64 ? 8 : 4;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(g.cols));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(g.rows));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(bands));
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8 * sampleBytes));
  TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, static_cast<std::uint16_t>(SAMPLEFORMAT_IEEEFP));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(PHOTOMETRIC_MINISBLACK));
  if (bands > 1) {
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNSPECIFIED};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(1), extra);
  }
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, static_cast<std::uint16_t>(PLANARCONFIG_CONTIG));
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(COMPRESSION_ADOBE_DEFLATE));
  constexpr std::uint32_t kTile = 16;
  constexpr std::uint32_t kStripRows = 3;
  if (layout.tiled) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kTile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, kTile);
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kStripRows);
  }
  const double scale[3] = {g.dLon, g.dLat, 0.0};
  // The north edge is derived from the south edge; south 40, dLat 0.5 and rows 5 give 42.
  const double northLat = g.south + (g.rows - 1) * g.dLat;
  const double corner = layout.pixelIsPoint ? 0.0 : 0.5;
  const double tie[6] = {0, 0, 0, g.west - corner * g.dLon, northLat + corner * g.dLat, 0};
  const std::uint16_t keys[] = {1, 1, 0, 4,
                                1024, 0, 1, 2,
                                1025, 0, 1, static_cast<std::uint16_t>(layout.pixelIsPoint ? 2 : 1),
                                2048, 0, 1, 4326,
                                2054, 0, 1, 9102};
  TIFFSetField(tiff, kPixelScale, 3, scale);
  TIFFSetField(tiff, kTiepoint, 6, tie);
  TIFFSetField(tiff, kGeoKeys, static_cast<int>(sizeof keys / sizeof keys[0]), keys);
  std::ostringstream xml;
  xml << "<GDALMetadata>\n";
  if (!layout.type.empty()) xml << "  <Item name=\"TYPE\">" << layout.type << "</Item>\n";
  if (!layout.unit.empty()) {
    xml << "  <Item name=\"UNITTYPE\" sample=\"" << band << "\" role=\"unittype\">" << layout.unit
        << "</Item>\n";
  }
  xml << "  <Item name=\"DESCRIPTION\" sample=\"" << band << "\" role=\"description\">geoid_undulation</Item>\n";
  xml << "</GDALMetadata>";
  TIFFSetField(tiff, kGdalMetadata, xml.str().c_str());
  // The nodata tag is written only when a value is given.
  if (!layout.nodata.empty()) TIFFSetField(tiff, kGdalNodata, layout.nodata.c_str());

  // Samples of every pixel, rows from the north, as bytes of the sample type.
  auto sample = [&](int r, int c, int s) {
    // g.values run from the south, so raster row r reads node row rows - 1 - r; any other sample
    // is zero.
    const float v = s == band ? g.values[static_cast<std::size_t>(g.rows - 1 - r) * g.cols + c] : 0.0f;
    std::string bytes(sampleBytes, '\0');
    if (layout.float64) {
      const double d = v;
      std::memcpy(bytes.data(), &d, 8);
    } else {
      std::memcpy(bytes.data(), &v, 4);
    }
    return bytes;
  };
  const std::uint32_t blockW = layout.tiled ? kTile : static_cast<std::uint32_t>(g.cols);
  const std::uint32_t blockH = layout.tiled ? kTile : kStripRows;
  const auto rows = static_cast<std::uint32_t>(g.rows);
  const auto cols = static_cast<std::uint32_t>(g.cols);
  bool ok = true;
  for (std::uint32_t y0 = 0; y0 < rows; y0 += blockH) {
    for (std::uint32_t x0 = 0; x0 < cols; x0 += blockW) {
      // For strips the block is sized by rowsHere, so the last strip is shorter (7 rows give 3, 3
      // and 1); tiles keep all 16 rows.
      const std::uint32_t rowsHere = layout.tiled ? blockH : std::min(blockH, rows - y0);
      std::string block(static_cast<std::size_t>(blockW) * rowsHere * bands * sampleBytes, '\0');
      // The bound on rows stops a tile at the bottom edge, leaving its lower rows zero.
      for (std::uint32_t y = 0; y < rowsHere && y0 + y < rows; ++y) {
        for (std::uint32_t x = 0; x < blockW && x0 + x < cols; ++x) {
          for (int s = 0; s < bands; ++s) {
            const std::string v = sample(static_cast<int>(y0 + y), static_cast<int>(x0 + x), s);
            block.replace(((static_cast<std::size_t>(y) * blockW + x) * bands + s) * sampleBytes,
                          sampleBytes, v);
          }
        }
      }
      // The whole block is sent, which for tiles includes the zero padding.
      const auto bytes = static_cast<tmsize_t>(block.size());
      const tmsize_t wrote =
          layout.tiled ? TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, x0, y0, 0, 0), block.data(), bytes)
                       : TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, y0, 0), block.data(), bytes);
      ok = ok && wrote == bytes;
    }
  }
  ok = ok && TIFFWriteDirectory(tiff) == 1;
  TIFFClose(tiff);
  return ok;
}

// Replaces any existing file with the bytes; a failure is not reported.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns the whole file as bytes, or an empty string when it cannot be opened.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zonvert::testing
