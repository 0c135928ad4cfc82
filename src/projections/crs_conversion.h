// What a projection method's unit writes of a zone's conversion into its
// CRS description (projections/crs_text.h): the EPSG method and its parameters,
// from the definition's tokens.  Each exact unit names the tokens it reads
// (kDefinitionTokens, the +proj values) and writes them
// (DescribeConversion); projections/crs_text.cpp chooses the unit from the list
// of families.
#pragma once

#include <string>

#include "projections/projection.h"
#include "projections/crs_text.h"
#include "projections/definition_text.h"

namespace zonvert {

// EPSG parameter names and codes.
struct ParameterName {
  const char* name;
  int code;
};
inline constexpr ParameterName kLatNaturalOrigin{"Latitude of natural origin", 8801};
inline constexpr ParameterName kLonNaturalOrigin{"Longitude of natural origin", 8802};
inline constexpr ParameterName kScaleNaturalOrigin{"Scale factor at natural origin", 8805};
inline constexpr ParameterName kFalseEasting{"False easting", 8806};
inline constexpr ParameterName kFalseNorthing{"False northing", 8807};
inline constexpr ParameterName kLatCentre{"Latitude of projection centre", 8811};
inline constexpr ParameterName kLonCentre{"Longitude of projection centre", 8812};
inline constexpr ParameterName kAzimuth{"Azimuth of initial line", 8813};
inline constexpr ParameterName kRectifiedAngle{"Angle from Rectified to Skew Grid", 8814};
inline constexpr ParameterName kScaleInitialLine{"Scale factor on initial line", 8815};
inline constexpr ParameterName kEastingCentre{"Easting at projection centre", 8816};
inline constexpr ParameterName kNorthingCentre{"Northing at projection centre", 8817};
inline constexpr ParameterName kLatFalseOrigin{"Latitude of false origin", 8821};
inline constexpr ParameterName kLonFalseOrigin{"Longitude of false origin", 8822};
inline constexpr ParameterName kLat1stParallel{"Latitude of 1st standard parallel", 8823};
inline constexpr ParameterName kLat2ndParallel{"Latitude of 2nd standard parallel", 8824};
inline constexpr ParameterName kEastingFalseOrigin{"Easting at false origin", 8826};
inline constexpr ParameterName kNorthingFalseOrigin{"Northing at false origin", 8827};
inline constexpr ParameterName kEllipsoidScaling{"Ellipsoid scaling factor", 1038};
inline constexpr ParameterName kLatStandardParallel{"Latitude of standard parallel", 8832};
inline constexpr ParameterName kLonOrigin{"Longitude of origin", 8833};
inline constexpr ParameterName kConeAxisCoLatitude{"Co-latitude of cone axis", 1036};
inline constexpr ParameterName kLatPseudoParallel{"Latitude of pseudo standard parallel", 8818};
inline constexpr ParameterName kScalePseudoParallel{"Scale factor on pseudo standard parallel", 8819};
inline constexpr ParameterName kInitialLongitude{"Initial longitude", 8830};
inline constexpr ParameterName kZoneWidth{"Zone width", 8831};
inline constexpr ParameterName kProjectionPlaneHeight{"Projection plane origin height", 1039};

// The UTM constants: scale, false easting and the southern false northing
// (metres).
inline constexpr double kUtmScale = 0.9996;
inline constexpr double kUtmFalseEasting = 500000.0;
inline constexpr double kUtmFalseNorthingSouth = 1e7;

// The definition's values that every method reads alike, with the token
// notation's defaults (0, and 1 for the scale), and the zone's settings.
struct ConversionValues {
  const DefinitionText& text;
  const CrsSettings& settings;
  std::string proj;     // the +proj token
  double lat0Deg;       // +lat_0
  double lon0Deg;       // +lon_0, or the call's central meridian
  double k0;            // +k_0, else +k
  double x0;            // +x_0, metres
  double y0;            // +y_0, metres
  bool southOrientated;  // westing and southing axes

  bool Has(const char* name) const { return text.Has(name); }
  // An angle (degrees) or a number, `fallback` when absent; false when
  // present and malformed.
  bool Angle(const char* name, double fallback, double* out) const {
    if (!text.Has(name)) {
      *out = fallback;
      return true;
    }
    return text.AngleDeg(name, out);
  }
  bool Number(const char* name, double fallback, double* out) const {
    if (!text.Has(name)) {
      *out = fallback;
      return true;
    }
    return text.Number(name, out);
  }
};

inline void AddParameter(CrsDescription* crs, const ParameterName& p, double value,
                         CrsParameter::Kind kind) {
  crs->parameters.push_back(CrsParameter{p.name, p.code, value, kind});
}

inline void SetMethod(CrsDescription* crs, const char* name, int code) {
  crs->methodName = name;
  crs->methodCode = code;
}
// A method of the catalogue's EPSG rows, named as projections/families.h
// lists it.
template <int kCode>
void SetMethod(CrsDescription* crs) {
  constexpr EpsgMethod kMethod = EpsgMethodOf(kCode);
  static_assert(kMethod.name != nullptr, "an EPSG method of projections/families.h");
  SetMethod(crs, kMethod.name, kCode);
}

}  // namespace zonvert
