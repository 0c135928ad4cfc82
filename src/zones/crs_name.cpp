/*
 * Reads names of a CRS or an operation given by number, trimming blanks and matching prefixes
 * without case. ParseCrsName tries a signed bare number first, then a zone: prefix, then the EPSG
 * spellings through EpsgSpelling, whose digit part EpsgValue checks and converts.
 * ParseOperationCode accepts unsigned bare digits or the coordinateoperation spellings. Every view
 * returned points into the caller's text, so that text must outlive the result.
 */
#include "zones/crs_name.h"

#include <charconv>
#include <system_error>

namespace zonvert {
namespace {

// Nine digits reach at most 999999999, below the int32_t maximum of 2147483647, so the conversion
// in EpsgValue cannot overflow.
constexpr std::size_t kMaxEpsgDigits = 9;  // EPSG codes lie below 2^31

// ASCII letters only; any other byte passes unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Removes `prefix` (lower case) from the front of *text when it is there,
// letters without case.
bool TakePrefix(std::string_view* text, std::string_view prefix) {
  // On a mismatch *text is left untouched, so the callers can try the next prefix on the same
  // view.
  if (text->size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower((*text)[i]) != prefix[i]) return false;
  }
  text->remove_prefix(prefix.size());
  return true;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// A version of the registry: digits and dots (9.1, 10.076).
bool IsVersion(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!IsDigit(c) && c != '.') return false;
  }
  return true;
}

// A whole number with an optional sign, within int32_t.
bool ParseSigned(std::string_view text, int32_t* value) {
  if (text.empty()) return false;
  // A lone sign leaves nothing after it and fails on the next line.
  std::size_t start = text[0] == '-' || text[0] == '+' ? 1 : 0;
  if (start == text.size() || !AllDigits(text.substr(start))) return false;
  // from_chars takes a leading minus but not a plus, so the plus is dropped: "+405" reads as 405.
  // A value outside int32_t, such as 3000000000, fails with out-of-range.
  if (text[0] == '+') text.remove_prefix(1);
  const auto [next, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && next == text.data() + text.size();
}

// The EPSG code of an object of `type` (lower case: "crs",
// "coordinateoperation"); false when `text` is no EPSG spelling.
bool EpsgSpelling(std::string_view text, std::string_view type, std::string_view* digits) {
  std::string_view rest = text;
  // urn:ogc:def:TYPE:EPSG:[version]:N
  if (TakePrefix(&rest, "urn:ogc:def:")) {
    if (!TakePrefix(&rest, type) || !TakePrefix(&rest, ":epsg:")) return false;
    const std::size_t colon = rest.find(':');
    // An empty version is allowed: for "urn:ogc:def:crs:EPSG::2229" the rest is ":2229", the colon
    // is at 0, and the digits are "2229".
    if (colon == std::string_view::npos || (colon > 0 && !IsVersion(rest.substr(0, colon)))) {
      return false;
    }
    *digits = TrimNameBlanks(rest.substr(colon + 1));
    return true;
  }
  // http://www.opengis.net/def/TYPE/EPSG/0/N
  if (TakePrefix(&rest, "http://") || TakePrefix(&rest, "https://")) {
    if (!TakePrefix(&rest, "www.opengis.net/def/") || !TakePrefix(&rest, type) ||
        !TakePrefix(&rest, "/epsg/")) {
      return false;
    }
    // The segment between /epsg/ and the next slash (the 0 of the URL) is skipped unchecked.
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    *digits = TrimNameBlanks(rest.substr(slash + 1));
    return true;
  }
  if (!TakePrefix(&rest, "epsg")) return false;
  if (!rest.empty() && rest.front() == ':') {
    // EPSG:N, EPSG::N, EPSG:version:N; the text as written when it is no
    // number, for the message.
    rest.remove_prefix(1);
    rest = TrimNameBlanks(rest);
    if (rest.empty()) return false;
    if (rest.front() == ':') {
      rest.remove_prefix(1);  // EPSG::N
    } else if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos &&
                                                         IsVersion(rest.substr(0, colon))) {
      rest.remove_prefix(colon + 1);  // EPSG:9.1:N
    }
    *digits = TrimNameBlanks(rest);
    return true;
  }
  // EPSG 2229, EPSG2229.
  rest = TrimNameBlanks(rest);
  if (!AllDigits(rest)) return false;
  *digits = rest;
  return true;
}

bool EpsgValue(std::string_view digits, int32_t* code) {
  // Length is judged as written, so "0000000001" (ten digits) is refused although its value is 1.
  if (!AllDigits(digits) || digits.size() > kMaxEpsgDigits) return false;
  return std::from_chars(digits.data(), digits.data() + digits.size(), *code).ec == std::errc();
}

}  // namespace

// Returns a narrower view of the same characters; nothing is copied.
std::string_view TrimNameBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

NumberedName ParseCrsName(std::string_view text) {
  text = TrimNameBlanks(text);
  NumberedName out;
  // A bare number wins over every other reading, so "-405" is kBareNumber, never kEpsg.
  if (ParseSigned(text, &out.code)) {
    out.form = NameForm::kBareNumber;
    out.valid = true;
    out.digits = text;
    return out;
  }
  std::string_view rest = text;
  if (TakePrefix(&rest, "zone:")) {
    out.form = NameForm::kZoneCode;
    out.digits = TrimNameBlanks(rest);
    // The form stays kZoneCode with valid false when the number is bad, keeping the digits for the
    // message.
    out.valid = ParseSigned(out.digits, &out.code);
    return out;
  }
  if (EpsgSpelling(text, "crs", &out.digits)) {
    out.form = NameForm::kEpsg;
    out.valid = EpsgValue(out.digits, &out.code);
    // The form stays kEpsg so the caller can report the malformed number, while code is held at 0.
    if (!out.valid) out.code = 0;
  }
  // Anything unmatched keeps the defaults: kText, not valid, code 0.
  return out;
}

int32_t ParseOperationCode(std::string_view text) {
  text = TrimNameBlanks(text);
  std::string_view digits = text;
  // Bare digits here take no sign, unlike ParseCrsName.
  if (!AllDigits(text) && !EpsgSpelling(text, "coordinateoperation", &digits)) return 0;
  int32_t code = 0;
  // A code written as 0 returns the same 0 as a failure.
  return EpsgValue(digits, &code) ? code : 0;
}

}  // namespace zonvert
