// Unit factors of the zone routines.  Each is used exactly as written; the
// degree-to-radian factors differ between families and are defined in the
// unit of each family.  Callers apply them at the edges: to the two values
// a conversion reads before the kernel, to the two it writes after it.
#pragma once

#include <cstdint>

namespace zonvert::units {

// Arc-seconds to degrees: the double nearest 1/3600, multiplied in.
inline constexpr double kArcSecondsToDegrees = 0.0002777777777777778;
// Degrees to arc-seconds.
inline constexpr double kDegreesToArcSeconds = 3600.0;
// Metres to US survey feet: 3.28083333, not 3937/1200.
inline constexpr double kMetresToUsFeet = 3.28083333;
// US survey feet to metres: the reciprocal of 3.28083333, not 1200/3937.
inline constexpr double kUsFeetToMetres = 0.30480060991089725;
// The Cassini-Soldner zones' foot, a reciprocal pair of its own.
inline constexpr double kCassiniMetresToFeet = 3.280842769;          // feet per metre
inline constexpr double kCassiniFeetToMetres = 0.30479973299811614;  // 1/3.280842769

// Exact foot definitions, metres per foot: the US survey foot 1200/3937 and
// the international foot 0.3048.
inline constexpr double kExactUsFootMetres = 1200.0 / 3937.0;
inline constexpr double kInternationalFootMetres = 0.3048;

// A linear unit of EPSG's projected systems by its EPSG name.
struct LinearUnit {
  const char* name;
  double metres;  // metres per unit
};

// EPSG's linear units of projected systems, metres per unit, as the
// registry gives them (a ratio of its factors where it gives two).
inline constexpr LinearUnit kLinearUnits[] = {
    {"metre", 1.0},
    {"US survey foot", kExactUsFootMetres},
    {"foot", kInternationalFootMetres},
    {"Clarke's foot", 0.3047972654},
    {"German legal metre", 1.0000135965},
    {"kilometre", 1000.0},
    {"Clarke's yard", 0.9143917962},
    {"Clarke's link", 0.201166195164},
    {"British yard (Sears 1922)", 0.9143984146160287},
    {"British foot (Sears 1922)", 0.3047994715386762},
    {"British chain (Sears 1922)", 20.116765121552632},
    {"British chain (Sears 1922 truncated)", 20.116756},
    {"British foot (1936)", 0.3048007491},
    {"Indian yard", 0.9143985307444408},
    {"Indian foot", 0.30479951024814694},
    {"Indian foot (1937)", 0.30479841},
    {"Indian foot (1962)", 0.3047996},
    {"Indian foot (1975)", 0.3047995},
    {"Gold Coast foot", 0.3047997101815088},
    {"link", 0.201168},
    {"chain", 20.1168},
};

// The pair of foot factors a family's grid values use.
struct FootFactors {
  double metresToFeet;
  double feetToMetres;
};
inline constexpr FootFactors kUsSurveyFeet{kMetresToUsFeet, kUsFeetToMetres};
inline constexpr FootFactors kCassiniFeet{kCassiniMetresToFeet, kCassiniFeetToMetres};

// Converts the two values a routine reads (or writes) between the units of
// the interface and its working units: both are multiplied by `factor` when
// the unit flag is 0 (feet and arc-seconds) and left as they are for any
// other flag (metres and degrees).
inline void ApplyUnitFlag(int32_t unitFlag, double factor, double* first, double* second) {
  if (unitFlag == 0) {
    *first = *first * factor;
    *second = *second * factor;
  }
}

}  // namespace zonvert::units
