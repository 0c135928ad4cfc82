// The one reading of how a CRS or an operation is named by number: a zone
// code of the catalogue or an EPSG code, in every spelling users bring.
// Every part of the system that takes such a name (the engine's zones and
// transformers, the datum registry, the tool, the Python package) reads it
// here.
//
// Spellings (letters without case, blanks around the name ignored):
//   zone code   1633, -405 (a bare number), zone:1633, zone:-405
//   EPSG code   EPSG:2229, EPSG::2229, EPSG 2229, EPSG2229, EPSG:9.1:2229,
//               urn:ogc:def:crs:EPSG::2229, urn:ogc:def:crs:EPSG:9.1:2229,
//               http://www.opengis.net/def/crs/EPSG/0/2229 (https too)
// Operations are spelled the same way with coordinateOperation in place
// of crs in the URN and the URL.
#pragma once

#include <cstdint>
#include <string_view>

namespace zonvert {

enum class NameForm {
  kText,        // no number: a key, an alias or a name
  kBareNumber,  // digits alone (a zone code, and perhaps an EPSG code too)
  kZoneCode,    // zone:N
  kEpsg,        // an EPSG spelling; `digits` as written (perhaps not digits)
};

struct NumberedName {
  NameForm form = NameForm::kText;
  int32_t code = 0;         // the zone code (kBareNumber, kZoneCode) or EPSG code (kEpsg)
  bool valid = false;       // the number fits: digits, at most nine of them for EPSG
  std::string_view digits;  // the number as written (trimmed), for messages
};

// The form of a CRS name.
NumberedName ParseCrsName(std::string_view text);

// The EPSG code of an operation named in an EPSG spelling or by its bare
// number; 0 when the text is neither.
int32_t ParseOperationCode(std::string_view text);

// `text` without the blanks (space, tab, CR, LF) around it.
std::string_view TrimNameBlanks(std::string_view text);

}  // namespace zonvert
