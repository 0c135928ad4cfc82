/*
 * Builds a zone's exact kernel by switching on its family. Each legacy family expands into a case
 * that fills that family's Definition through the matching DefineExact overload and passes it to
 * the family's Prepare. The catalogue text is parsed once per call and shared by every overload.
 * Exact-only families and kNone end in failure with a reason.
 */
#include "zones/exact_kernel.h"

#include "projections/definition_text.h"
#include "zones/exact_cass_bonne.h"
#include "zones/exact_conformal.h"
#include "zones/exact_eov.h"

namespace zonvert {
namespace {

// Fills the family's definition from the zone (DefineExact, overloaded on
// the exact namespace's Definition), then the kernel and its ellipsoid.
template <typename Definition, typename PrepareFn>
bool Build(const Zone& zone, const ZoneSettings& settings, const DefinitionText& catalogue,
           PrepareFn prepare, Kernel* kernel, ExactEllipsoid* ellipsoid, std::string* why) {
  Definition definition{};
  // On failure this returns before *kernel and *ellipsoid are written, so both keep their previous
  // contents.
  if (!DefineExact(zone.code, zone.record, settings, catalogue, &definition, why)) return false;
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
#define ZONVERT_BUILD_EXACT(id, name, legacy, unit)                                          \
  case Family::id:                                                                         \
    return Build<unit##_exact::Definition>(zone, settings, catalogue, unit##_exact::Prepare, \
                                           kernel, ellipsoid, why);
// Each exact-only family expands to a bare case label, so they all fall through to the shared
// EPSG-only failure.
#define ZONVERT_EPSG_ONLY(id, name, unit) case Family::id:
  switch (zone.family) {
    ZONVERT_LEGACY_FAMILIES(ZONVERT_BUILD_EXACT)
    ZONVERT_EXACT_FAMILIES(ZONVERT_EPSG_ONLY)
    *why = "the family has EPSG rows only (epsg:N)";
    return false;
    // kNone breaks out to the "selects no projection" failure, as does any family value that
    // matches no case.
    case Family::kNone: break;
  }
#undef ZONVERT_BUILD_EXACT
#undef ZONVERT_EPSG_ONLY
  *why = "the zone selects no projection";
  return false;
}

}  // namespace zonvert
