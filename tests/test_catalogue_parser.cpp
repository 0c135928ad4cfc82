// The catalogue read in pieces (CatalogueParser, as the engine reads
// zones.csv block by block) against ParseCatalogue of the whole text: the
// same rows for the shipped catalogue whatever the pieces, and the same
// message for damaged texts cut into pieces at every place.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "zones/catalogue.h"

namespace zonvert {
namespace {

// The text in pieces of `size` bytes (the last shorter); true with the
// rows, or false with the message.
bool ParseInPieces(std::string_view text, std::size_t size, std::vector<CatalogueRow>* rows,
                   std::string* error) {
  CatalogueParser parser;
  for (std::size_t at = 0; at < text.size(); at += size) {
    if (!parser.Add(text.substr(at, size))) {
      *error = parser.Error();
      return false;
    }
  }
  if (parser.Finish(rows)) return true;
  *error = parser.Error();
  return false;
}

std::string ShippedCatalogue() {
  std::ifstream in(std::string(ZONVERT_SOURCE_DIR) + "/template/zones.csv", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every field of a row, to compare rows read two ways.
std::vector<std::string> Fields(const CatalogueRow& r) {
  const auto area = [](const AreaOfUse& a) {
    std::ostringstream out;
    out.precision(17);
    out << a.known << ' ' << a.south << ' ' << a.west << ' ' << a.north << ' ' << a.east;
    return out.str();
  };
  return {std::to_string(r.hasCode), std::to_string(r.code), r.key, r.family, r.name, r.ellipsoid,
          r.datum, r.unit, r.epsg, r.epsgSouth, r.epsgUsFoot, r.epsgFoot, r.definition,
          area(r.area), area(r.areaSouth), std::to_string(r.superseded), r.datumCode, r.datumName,
          r.aliases};
}

TEST(CatalogueParser, ShippedCatalogueInPiecesReadsAsWhole) {
  const std::string text = ShippedCatalogue();
  std::vector<CatalogueRow> whole;
  std::string error;
  ASSERT_TRUE(ParseCatalogue(text, &whole, &error)) << error;
  // One byte, a few bytes (lines cut anywhere, a CR LF pair cut too), and
  // the engine's block size.
  for (const std::size_t size : {std::size_t{1}, std::size_t{7}, std::size_t{4093},
                                 std::size_t{64 * 1024}}) {
    std::vector<CatalogueRow> pieces;
    ASSERT_TRUE(ParseInPieces(text, size, &pieces, &error)) << size << ": " << error;
    ASSERT_EQ(pieces.size(), whole.size()) << size;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      ASSERT_EQ(Fields(pieces[i]), Fields(whole[i])) << "pieces of " << size << ", row " << i;
    }
  }
}

TEST(CatalogueParser, DamagedTextInPiecesFailsAsWhole) {
  const std::string header =
      "code,key,family,name,ellipsoid,datum,unit,epsg,epsg_south,epsg_us_ft,epsg_ft,definition\r\n";
  const std::string row = "1,k:1,tmerc,N,grs80,nad83,m,,,,,+proj=tmerc +k_0=1\r\n";
  const std::string texts[] = {
      "",
      "\r",
      header.substr(0, 20),
      header,
      header + row,
      header + row.substr(0, 30),
      header + "1,k:1,tmerc\r\n",
      header + row + "# zones.csv: 1 rows, CRC-32 00000000\n",
      header + row + "# zones.csv: 2 rows, CRC-32 00000000",
      header + "# a comment\n\n" + row + "# zones.csv: 1 rows, CRC-32 0000000",
  };
  for (const std::string& text : texts) {
    std::vector<CatalogueRow> rows;
    std::string whole;
    ASSERT_FALSE(ParseCatalogue(text, &rows, &whole)) << text;
    for (std::size_t size = 1; size <= std::max<std::size_t>(text.size(), 1); ++size) {
      std::string pieces;
      EXPECT_FALSE(ParseInPieces(text, size, &rows, &pieces)) << text;
      EXPECT_EQ(pieces, whole) << "pieces of " << size << " of '" << text << "'";
    }
    EXPECT_TRUE(rows.empty());
  }
}

}  // namespace
}  // namespace zonvert
