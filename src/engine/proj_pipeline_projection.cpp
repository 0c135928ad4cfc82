// The projection steps of a pipeline: the step's own parameters read as a
// projection string (zones/crs_definition.h), its exact kernel prepared
// from the definition tokens that gives (zones/epsg_kernel.h), and the
// kernel run between geographic radians and the step's grid unit and
// axis directions.
#include <cmath>
#include <string>
#include <type_traits>
#include <variant>

#include "engine/proj_pipeline.h"
#include "projections/angles.h"
#include "projections/domain.h"
#include "projections/kernel.h"
#include "zones/crs_definition.h"
#include "zones/epsg_kernel.h"
#include "zv.h"

namespace zonvert::engine {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegreesPerRadian = 180.0 / kPi;
constexpr double kRadiansPerDegree = kPi / 180.0;
constexpr double kQuarterTurnDeg = 90.0;

class Projection final : public PipelineOperation {
 public:
  Projection(Kernel kernel, const EpsgFrame& frame, const int from[2], const double sign[2])
      : kernel_(std::move(kernel)), frame_(frame) {
    for (int i = 0; i < 2; ++i) {
      from_[i] = from[i];
      sign_[i] = sign[i];
    }
  }

  void Forward(PointSet& p) const override {
    std::visit(
        [&](const auto& k) {
          using C = std::decay_t<decltype(k)>;
          if constexpr (!std::is_same_v<C, std::monostate>) {
            const double cm = KernelOps<C>::CentralMeridianDeg(k);
            for (std::size_t i = 0; i < p.n; ++i) {
              if (p.status[i] != ZV_OK) continue;
              const double lat = p.y[i] * kDegreesPerRadian;
              double lon = p.x[i] * kDegreesPerRadian;
              if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > kQuarterTurnDeg) {
                p.status[i] = ZV_BAD_INPUT;
                continue;
              }
              lon = angles::ReduceLongitude(lon, cm);
              if (!ProjectsAt(k, lat, lon)) {
                p.status[i] = ZV_NO_RESULT;
                continue;
              }
              const GridPoint g = KernelOps<C>::Forward(k, lat, lon);
              const double c[2] = {g.x / frame_.metresPerUnit, g.y / frame_.metresPerUnit};
              if (!std::isfinite(c[0]) || !std::isfinite(c[1])) {
                p.status[i] = ZV_NO_RESULT;
                continue;
              }
              p.x[i] = sign_[0] * c[from_[0]];
              p.y[i] = sign_[1] * c[from_[1]];
            }
          }
        },
        kernel_);
  }

  void Inverse(PointSet& p) const override {
    std::visit(
        [&](const auto& k) {
          using C = std::decay_t<decltype(k)>;
          if constexpr (!std::is_same_v<C, std::monostate>) {
            for (std::size_t i = 0; i < p.n; ++i) {
              if (p.status[i] != ZV_OK) continue;
              double c[2];
              c[from_[0]] = sign_[0] * p.x[i];
              c[from_[1]] = sign_[1] * p.y[i];
              const double x = c[0] * frame_.metresPerUnit;
              const double y = c[1] * frame_.metresPerUnit;
              if (!std::isfinite(x) || !std::isfinite(y)) {
                p.status[i] = ZV_BAD_INPUT;
                continue;
              }
              const GeoPoint g = KernelOps<C>::Inverse(k, x, y);
              if (!std::isfinite(g.lat) || !std::isfinite(g.lon) ||
                  !(std::fabs(g.lat) <= kQuarterTurnDeg) || !InverseHolds(k, x, g.lat, g.lon)) {
                p.status[i] = ZV_NO_RESULT;
                continue;
              }
              p.x[i] = g.lon * kRadiansPerDegree;
              p.y[i] = g.lat * kRadiansPerDegree;
            }
          }
        },
        kernel_);
  }

  PipelineUnits Left() const override { return PipelineUnits::kRadians; }

 private:
  Kernel kernel_;
  EpsgFrame frame_;
  // +axis: output coordinate i is sign_[i] times the kernel's from_[i]
  // (easting 0, northing 1), a plain negation of the whole coordinate
  // (false easting and northing included) as projection strings mean it.
  int from_[2];
  double sign_[2];
};

}  // namespace

std::unique_ptr<const PipelineOperation> MakePipelineProjection(const PipelineStepText& step,
                                                                std::string* why) {
  std::string text = "+proj=" + step.name;
  bool hasEllipsoid = false;
  int from[2] = {0, 1};
  double sign[2] = {1.0, 1.0};
  for (const auto& [key, value] : step.parameters) {
    if (key == "axis") {
      // Two letters of e w n s, then any third (u or d: heights pass).
      bool seen[2] = {false, false};
      for (std::size_t i = 0; i < 2; ++i) {
        const char c = i < value.size() ? value[i] : '?';
        const int axis = c == 'e' || c == 'w' ? 0 : c == 'n' || c == 's' ? 1 : -1;
        if (axis < 0 || seen[axis]) {
          *why = "+axis=" + value + " is not an east or west and a north or south axis";
          return nullptr;
        }
        seen[axis] = true;
        from[i] = axis;
        sign[i] = c == 'w' || c == 's' ? -1.0 : 1.0;
      }
      continue;
    }
    // Step keys arrive in lower case; the definition reader spells the
    // sphere's radius and the spherical Lambert azimuthal's flag in capitals.
    text += " +" + (key == "r" ? std::string("R") : key == "r_a" ? std::string("R_A") : key);
    if (!value.empty()) text += "=" + value;
    hasEllipsoid = hasEllipsoid || key == "ellps" || key == "datum" || key == "a" || key == "r";
  }
  // An operation without an ellipsoid is on GRS 1980.
  if (!hasEllipsoid) text += " +ellps=GRS80";
  CrsDefinition definition;
  std::string problem;
  if (!ParseCrsDefinition(text, &definition, &problem)) {
    *why = problem;
    return nullptr;
  }
  if (definition.kind != CrsDefinitionKind::kProjected) {
    *why = "the operation is no projection";
    return nullptr;
  }
  Kernel kernel;
  ExactEllipsoid ellipsoid;
  EpsgFrame frame;
  if (!PrepareEpsgKernel(definition.family, definition.definition, &kernel, &ellipsoid, &frame,
                         &problem)) {
    *why = problem;
    return nullptr;
  }
  if (std::holds_alternative<std::monostate>(kernel)) {
    *why = "the projection has no exact kernel here";
    return nullptr;
  }
  return std::make_unique<Projection>(std::move(kernel), frame, from, sign);
}

}  // namespace zonvert::engine
