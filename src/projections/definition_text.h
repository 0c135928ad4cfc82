// The definition column of the zone catalogue: "+name=value" parameters
// separated by blanks, in the common notation of projection strings
// (+proj=lcc +lat_1=36d14 +lon_0=-92 +x_0=609601.2192024384 +a=6378206.4
// +b=6356583.8 +units=us-ft).  The exact method reads the defining values
// a zone's record cannot give from here.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zonvert {

class DefinitionText {
 public:
  DefinitionText() = default;
  explicit DefinitionText(std::string_view text);

  bool Empty() const { return parameters_.empty(); }
  bool Has(std::string_view name) const;
  // The value text of `name` ("" for a flag without value); false when absent.
  bool Text(std::string_view name, std::string* value) const;
  // A plain decimal number; false when absent or not a number.
  bool Number(std::string_view name, double* value) const;
  // An angle in degrees: decimal degrees (49.5, -92) or degrees with
  // minutes and seconds (34d20, 52d25'07.1338, -8d07'54.862); a trailing
  // N, E (positive) or S, W (negative) is accepted.  False when absent or
  // malformed.
  bool AngleDeg(std::string_view name, double* degrees) const;
  // Semi-major axis (metres) and flattening from +a with +b or +rf
  // (+f also); false when they are missing.
  bool Ellipsoid(double* a, double* f) const;
  // Metres per unit of +units (m, us-ft, ft; metres when absent); false
  // for another unit.
  bool MetresPerUnit(double* metres) const;

 private:
  std::vector<std::pair<std::string, std::string>> parameters_;
};

}  // namespace zonvert
