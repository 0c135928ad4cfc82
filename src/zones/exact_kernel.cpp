#include "zones/exact_kernel.h"

#include "zones/definition_text.h"
#include "zones/exact_cass_bonne.h"
#include "zones/exact_conformal.h"
#include "zones/exact_eov.h"

namespace zonvert {
namespace {

// Fills the definition through `define`, then the kernel and its ellipsoid.
template <typename Definition, typename Define, typename PrepareFn>
bool Build(const Zone& zone, const ZoneSettings& settings, const DefinitionText& catalogue,
           Define define, PrepareFn prepare, Kernel* kernel, ExactEllipsoid* ellipsoid,
           std::string* why) {
  Definition definition{};
  if (!define(zone.code, zone.record, settings, catalogue, &definition, why)) return false;
  *kernel = prepare(definition);
  ellipsoid->a = definition.a;
  ellipsoid->f = definition.f;
  return true;
}

}  // namespace

bool PrepareExactKernel(const Zone& zone, const ZoneSettings& settings,
                        std::string_view catalogueDefinition, Kernel* kernel,
                        ExactEllipsoid* ellipsoid, std::string* why) {
  const DefinitionText catalogue(catalogueDefinition);
  switch (zone.family) {
    case Family::kTransverseMercator:
      return Build<tmerc_exact::Definition>(zone, settings, catalogue, TmercExactDefinition,
                                            tmerc_exact::Prepare, kernel, ellipsoid, why);
    case Family::kLambertConformalConic:
      return Build<lcc_exact::Definition>(zone, settings, catalogue, LccExactDefinition,
                                          lcc_exact::Prepare, kernel, ellipsoid, why);
    case Family::kMercator:
      return Build<merc_exact::Definition>(zone, settings, catalogue, MercExactDefinition,
                                           merc_exact::Prepare, kernel, ellipsoid, why);
    case Family::kCassiniSoldner:
      return Build<cass_exact::Definition>(zone, settings, catalogue, CassExactDefinition,
                                           cass_exact::Prepare, kernel, ellipsoid, why);
    case Family::kBonne:
      return Build<bonne_exact::Definition>(zone, settings, catalogue, BonneExactDefinition,
                                            bonne_exact::Prepare, kernel, ellipsoid, why);
    case Family::kObliqueConformalDouble:
      return Build<eov_exact::Definition>(zone, settings, catalogue, EovExactDefinition,
                                          eov_exact::Prepare, kernel, ellipsoid, why);
    case Family::kObliqueMercator:
    case Family::kAlbersEqualArea:
      *why = "the family has EPSG rows only (epsg:N)";
      return false;
    case Family::kNone: break;
  }
  *why = "the zone selects no projection";
  return false;
}

}  // namespace zonvert
