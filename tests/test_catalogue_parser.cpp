// The catalogue read in place: each row's texts are views into the text
// read, quoted fields written out over their own bytes and every text a C
// string; damaged texts are refused with the line and what is wrong.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/catalogue_fixture.h"
#include "zones/catalogue.h"
#include "zones/table_file.h"

namespace zonvert {
namespace {

std::string ShippedCatalogue() {
  std::ifstream in(std::string(ZONVERT_SOURCE_DIR) + "/template/zones.csv", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The texts of a row by column name of the shipped header.
std::vector<std::pair<std::string, const RowText*>> Texts(const CatalogueRow& r) {
  return {{"key", &r.key},           {"family", &r.family},         {"name", &r.name},
          {"ellipsoid", &r.ellipsoid}, {"datum", &r.datum},         {"unit", &r.unit},
          {"epsg", &r.epsg},         {"epsg_south", &r.epsgSouth},  {"epsg_us_ft", &r.epsgUsFoot},
          {"epsg_ft", &r.epsgFoot},  {"definition", &r.definition}, {"datum_code", &r.datumCode},
          {"datum_name", &r.datumName}, {"aliases", &r.aliases}};
}

// Every text of every shipped row is the field an independent split of its
// original line gives, and a C string of that length.
TEST(CatalogueInPlace, ShippedRowsAreTheirFieldsAndCStrings) {
  const std::string original = ShippedCatalogue();
  Catalogue catalogue;
  std::string error;
  ASSERT_TRUE(ReadCatalogue(original, &catalogue, &error)) << error;

  std::vector<std::vector<std::string>> lines;
  std::istringstream in(original);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    lines.push_back(table_file::SplitCsv(line));
  }
  ASSERT_EQ(lines.size(), catalogue.rows.size() + 1);  // the header first
  const std::vector<std::string>& header = lines[0];
  const auto column = [&](const std::string& name) {
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] == name) return i;
    }
    ADD_FAILURE() << "no column " << name;
    return size_t{0};
  };
  size_t quoted = 0;
  for (size_t r = 0; r < catalogue.rows.size(); ++r) {
    for (const auto& [name, text] : Texts(catalogue.rows[r])) {
      const std::string& expected = lines[r + 1][column(name)];
      ASSERT_EQ(std::string_view(*text), expected) << "row " << r << " " << name;
      ASSERT_EQ(std::strlen(text->c_str()), text->size()) << "row " << r << " " << name;
      quoted += expected.find(',') != std::string::npos ? 1 : 0;
    }
  }
  EXPECT_GT(quoted, 0u) << "the shipped rows hold no quoted field with a comma";
}

TEST(CatalogueInPlace, QuotedFieldsAreWrittenOutOverTheirOwnText) {
  const std::string header =
      "code,key,family,name,ellipsoid,datum,unit,epsg,epsg_south,epsg_us_ft,epsg_ft,definition\n";
  const std::string row =
      "1,k:1,tmerc,\"Zone \"\"A\"\", north\",grs80,nad83,m,,,,,\"+proj=tmerc +k_0=1\"\n";
  std::string text = zv_test::Closed(header + row, 1);
  text.pop_back();  // the closing line without its LF: the last field ends at the text's NUL
  Catalogue catalogue;
  std::string error;
  ASSERT_TRUE(ReadCatalogue(text, &catalogue, &error)) << error;
  ASSERT_EQ(catalogue.rows.size(), 1u);
  const CatalogueRow& r = catalogue.rows[0];
  EXPECT_EQ(std::string(r.name.c_str()), "Zone \"A\", north");
  EXPECT_EQ(std::string(r.definition.c_str()), "+proj=tmerc +k_0=1");
  EXPECT_EQ(std::string(r.ellipsoid.c_str()), "grs80");
  EXPECT_EQ(std::string(r.epsgFoot.c_str()), "");
  EXPECT_EQ(std::string(r.aliases.c_str()), "");  // no such column

  // A damaged row after it names its line.
  ASSERT_FALSE(ReadCatalogue(zv_test::Closed(header + row + "2,k:2,tmerc,\"\",grs80,nad83,m,,,,,+proj=tmerc\n", 2),
                             &catalogue, &error));
  EXPECT_EQ(error, "line 3: the name, ellipsoid or datum is empty");
}

TEST(CatalogueInPlace, DamagedTextsAreRefusedWithTheirLine) {
  const std::string header =
      "code,key,family,name,ellipsoid,datum,unit,epsg,epsg_south,epsg_us_ft,epsg_ft,definition\r\n";
  const std::string row = "1,k:1,tmerc,N,grs80,nad83,m,,,,,+proj=tmerc +k_0=1\r\n";
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "the zone catalogue is empty"},
      {"\r", "line 1: the header has no column 'code'"},
      {header.substr(0, 20), "line 1: the header has no column 'ellipsoid'"},
      {header,
       "line 2: the closing line with the row count and checksum is missing (a file cut short?)"},
      {header + row,
       "line 3: the closing line with the row count and checksum is missing (a file cut short?)"},
      {header + row.substr(0, 30), "line 2: the row has 10 fields, the header 12"},
      {header + "1,k:1,tmerc\r\n", "line 2: the row has 3 fields, the header 12"},
      {header + row + "# zones.csv: 1 rows, CRC-32 00000000\n",
       "line 3: the rows do not match the checksum of the closing line"},
      {header + row + "# zones.csv: 2 rows, CRC-32 00000000",
       "line 3: the closing line counts 2 rows, the file has 1"},
      {header + "# a comment\n\n" + row + "# zones.csv: 1 rows, CRC-32 0000000",
       "line 5: the file ends inside this line: cut short"},
  };
  for (const auto& c : cases) {
    Catalogue catalogue;
    std::string error;
    EXPECT_FALSE(ReadCatalogue(c.text, &catalogue, &error)) << c.text;
    EXPECT_EQ(error.substr(0, std::strlen(c.error)), c.error) << "'" << c.text << "'";
    EXPECT_TRUE(catalogue.rows.empty());
  }
}

}  // namespace
}  // namespace zonvert
