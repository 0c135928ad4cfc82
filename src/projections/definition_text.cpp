/*
 * Splits a definition string into name/value pairs, keeping their order, and answers lookups on
 * them. Text returns the value of the first pair with a given name. Number and AngleDeg parse that
 * value. Ellipsoid and MetresPerUnit combine or map such values into geodetic quantities.
 */
#include "projections/definition_text.h"

#include "projections/units.h"

#include <charconv>
#include <cmath>

namespace zonvert {
namespace {

constexpr double kMinutesPerDegree = 60.0;
constexpr double kSecondsPerDegree = 3600.0;

// The leading '+' is dropped because from_chars rejects it. The whole text must be consumed and
// give a finite value, so "1.5x" and "inf" both fail.
bool ParseDecimal(std::string_view text, double* value) {
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && std::isfinite(*value);
}

}  // namespace

DefinitionText::DefinitionText(std::string_view text) {
  size_t i = 0;
  // Tokens are split on spaces and tabs only. A run of trailing blanks ends with an empty token,
  // which is skipped.
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    std::string_view token = text.substr(start, i - start);
    if (token.empty()) continue;
    if (token.front() == '+') token.remove_prefix(1);
    // Splits at the first '=', so a value may itself contain '='. A token with no '=' is stored as
    // a flag with an empty value.
    const size_t eq = token.find('=');
    if (eq == std::string_view::npos) {
      parameters_.emplace_back(std::string(token), std::string());
    } else {
      parameters_.emplace_back(std::string(token.substr(0, eq)), std::string(token.substr(eq + 1)));
    }
  }
}

bool DefinitionText::Has(std::string_view name) const {
  std::string ignored;
  return Text(name, &ignored);
}

// A linear scan where the first match wins, so a repeated name keeps its earliest value.
bool DefinitionText::Text(std::string_view name, std::string* value) const {
  for (const auto& [key, text] : parameters_) {
    if (key == name) {
      *value = text;
      return true;
    }
  }
  return false;
}

bool DefinitionText::Number(std::string_view name, double* value) const {
  std::string text;
  // A flag has the value "", which ParseDecimal rejects, so a flag never reads as a number.
  return Text(name, &text) && ParseDecimal(text, value);
}

bool DefinitionText::AngleDeg(std::string_view name, double* degrees) const {
  std::string text;
  if (!Text(name, &text) || text.empty()) return false;
  std::string_view s = text;
  double sign = 1.0;
  const char hemisphere = s.back();
  if (hemisphere == 'N' || hemisphere == 'E' || hemisphere == 'S' || hemisphere == 'W') {
    if (hemisphere == 'S' || hemisphere == 'W') sign = -sign;
    s.remove_suffix(1);
  }
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    if (s.front() == '-') sign = -sign;
    s.remove_prefix(1);
  }
  const size_t d = s.find('d');
  if (d == std::string_view::npos) {
    double value;
    // The sign was already taken off above, so a second sign is rejected, for example "--5".
    if (!ParseDecimal(s, &value) || s.front() == '-') return false;
    *degrees = sign * value;
    return true;
  }
  double whole, minutes = 0.0, seconds = 0.0;
  if (!ParseDecimal(s.substr(0, d), &whole)) return false;
  std::string_view rest = s.substr(d + 1);
  const size_t m = rest.find('\'');
  if (m == std::string_view::npos) {
    if (!rest.empty() && !ParseDecimal(rest, &minutes)) return false;
  } else {
    if (!ParseDecimal(rest.substr(0, m), &minutes)) return false;
    std::string_view sec = rest.substr(m + 1);
    if (!sec.empty() && sec.back() == '"') sec.remove_suffix(1);
    if (!sec.empty() && !ParseDecimal(sec, &seconds)) return false;
  }
  // Negative parts such as "34d-20" are rejected. "34d20" gives 34 + 20/60 = 34.3333.
  if (whole < 0.0 || minutes < 0.0 || seconds < 0.0) return false;
  *degrees = sign * (whole + minutes / kMinutesPerDegree + seconds / kSecondsPerDegree);
  return true;
}

bool DefinitionText::Ellipsoid(double* a, double* f) const {
  if (!Number("a", a) || !(*a > 0.0)) return false;
  double b, rf;
  // b takes precedence over rf, and rf over f. For a=6378206.4 and b=6356583.8, f =
  // 21622.6/6378206.4 ≈ 0.00339.
  if (Number("b", &b) && b > 0.0 && b <= *a) {
    *f = (*a - b) / *a;
    return true;
  }
  if (Number("rf", &rf) && rf > 1.0) {
    *f = 1.0 / rf;
    return true;
  }
  return Number("f", f) && *f >= 0.0 && *f < 1.0;
}

bool DefinitionText::MetresPerUnit(double* metres) const {
  std::string unit;
  if (!Text("units", &unit) || unit == "m") {
    *metres = 1.0;
  } else if (unit == "us-ft") {
    *metres = units::kExactUsFootMetres;
  } else if (unit == "ft") {
    *metres = units::kInternationalFootMetres;
  } else {
    // An unknown unit returns false and leaves *metres unwritten.
    return false;
  }
  return true;
}

}  // namespace zonvert
