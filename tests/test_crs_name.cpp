// The one reading of numbered CRS and operation names: which spellings
// are zone codes, which EPSG codes, and which neither.
#include <gtest/gtest.h>

#include <string>

#include "zones/crs_name.h"

namespace zonvert {
namespace {

TEST(CrsName, SpellingsOfZoneAndEpsgCodes) {
  struct Case {
    const char* text;
    NameForm form;
    bool valid;
    int32_t code;
  };
  // An EPSG or zone prefix fixes the form even when the number after it is bad, as "epsg:abc" and
  // "zone:99999999999" show. "epsg:" with nothing after it, and an EPSG CRS URN without its
  // version field, are read as plain text instead.
  const Case cases[] = {
      {"1633", NameForm::kBareNumber, true, 1633},
      {" -405 ", NameForm::kBareNumber, true, -405},
      {"+405", NameForm::kBareNumber, true, 405},
      {"zone:7528", NameForm::kZoneCode, true, 7528},
      {"ZONE: -405", NameForm::kZoneCode, true, -405},
      {"zone:abc", NameForm::kZoneCode, false, 0},
      {"zone:99999999999", NameForm::kZoneCode, false, 0},
      {"EPSG:2229", NameForm::kEpsg, true, 2229},
      {"epsg::2229", NameForm::kEpsg, true, 2229},
      {"EPSG 2229", NameForm::kEpsg, true, 2229},
      {"epsg2229", NameForm::kEpsg, true, 2229},
      {"EPSG:9.1:2229", NameForm::kEpsg, true, 2229},
      {"urn:ogc:def:crs:EPSG::2229", NameForm::kEpsg, true, 2229},
      {"URN:OGC:DEF:CRS:EPSG:10.076:2229", NameForm::kEpsg, true, 2229},
      {"http://www.opengis.net/def/crs/EPSG/0/2229", NameForm::kEpsg, true, 2229},
      {"https://www.opengis.net/def/crs/EPSG/0/2229", NameForm::kEpsg, true, 2229},
      {"epsg:abc", NameForm::kEpsg, false, 0},
      {"epsg:::4326", NameForm::kEpsg, false, 0},
      {"epsg:-4326", NameForm::kEpsg, false, 0},
      {"epsg:9999999999", NameForm::kEpsg, false, 0},
      {"urn:ogc:def:crs:EPSG:4326", NameForm::kText, false, 0},  // no version field
      {"urn:ogc:def:coordinateOperation:EPSG::1241", NameForm::kText, false, 0},
      {"epsg:", NameForm::kText, false, 0},
      {"spcs83:0405", NameForm::kText, false, 0},
      {"utm17", NameForm::kText, false, 0},
      {"", NameForm::kText, false, 0},
  };
  // The code is compared only for names expected to be valid; for invalid ones only the form and
  // the flag are checked.
  for (const Case& c : cases) {
    const NumberedName name = ParseCrsName(c.text);
    EXPECT_EQ(name.form, c.form) << c.text;
    EXPECT_EQ(name.valid, c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(name.code, c.code) << c.text;
    }
  }
}

// ParseOperationCode gives the operation code, or 0 otherwise. A bare number is accepted, while a
// CRS URN, a negative number, a prefix without digits or trailing characters all give 0.
TEST(CrsName, OperationCodes) {
  const std::pair<const char*, int32_t> cases[] = {
      {"EPSG:15948", 15948},
      {"epsg::15948", 15948},
      {"15948", 15948},
      {"urn:ogc:def:coordinateOperation:EPSG::1241", 1241},
      {"http://www.opengis.net/def/coordinateOperation/EPSG/0/1241", 1241},
      {"urn:ogc:def:crs:EPSG::4326", 0},  // a CRS, not an operation
      {"EPSG:", 0},
      {"-15948", 0},
      {"EPSG:1241x", 0},
  };
  for (const auto& [text, code] : cases) EXPECT_EQ(ParseOperationCode(text), code) << text;
}

}  // namespace
}  // namespace zonvert
