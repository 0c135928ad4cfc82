// Systems given as definitions (WKT, PROJJSON, a projection string; see
// zones/crs_definition.h) rather than by name: what the engine makes of
// one, read once when a zone or a transformer side opens.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "zones/catalogue.h"
#include "zones/crs_definition.h"

struct zv_context;

namespace zonvert::engine {

// A definition and the catalogue row it stands for.  The row's texts view
// into the strings held here, so the object is never copied or moved:
// it is shared (std::shared_ptr) by the zone that opened it.
struct DefinedSystem {
  DefinedSystem() = default;
  DefinedSystem(const DefinedSystem&) = delete;
  DefinedSystem& operator=(const DefinedSystem&) = delete;

  CrsDefinition definition;
  // The EPSG datum code the definition names (by identifier, by the EPSG
  // code of its system, by its datum's name), 0 when none is known.
  int datumCode = 0;
  // The EPSG geographic 2D CRS of the registry it is, or is based on,
  // when its identifier says so and the datum agrees; else 0.
  int geographicCrs = 0;
  // The catalogue's row of the system's EPSG code, when it has one (its
  // area of use and names are taken from there), else nullptr.
  const CatalogueRow* epsgRow = nullptr;
  std::string key, family, name, ellipsoid, datum, unit, epsg, tokens, datumCodeText, datumName;
  CatalogueRow row;  // views into the strings above
};

// Reads `text` as a definition of `context`'s world: the datum it names
// checked against the registry (a datum named but with another ellipsoid
// is not taken as that datum).  nullptr with a ZV_ERR_* code and a
// message when the text does not read.
std::shared_ptr<const DefinedSystem> ReadDefinition(const zv_context& context,
                                                    std::string_view text, int* code,
                                                    std::string* why);

}  // namespace zonvert::engine
