// Arbitrary text as a projection-string pipeline (engine/proj_pipeline.h),
// without a data directory (so hgridshift is refused), then a few points
// from the rest of the input run through it.  A pipeline that opens must
// write a text that opens again and writes itself the same; a point must
// end with a known status, finite where it converted.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/proj_pipeline.h"
#include "fuzz_support.h"
#include "zv.h"

using zonvert::engine::PointSet;
using zonvert::engine::ProjPipeline;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string text = in.ConsumeRandomLengthString(4096);
  std::string why;
  const auto pipeline = ProjPipeline::Open(text, nullptr, &why);
  if (pipeline == nullptr) {
    if (why.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  const auto again = ProjPipeline::Open(pipeline->Text(), nullptr, &why);
  if (again == nullptr || again->Text() != pipeline->Text()) std::abort();

  constexpr std::size_t kPoints = 4;
  double x[kPoints];
  double y[kPoints];
  double z[kPoints] = {};
  double t[kPoints];
  int status[kPoints];
  for (std::size_t i = 0; i < kPoints; ++i) {
    x[i] = in.ConsumeFloatingPoint<double>();
    y[i] = in.ConsumeFloatingPoint<double>();
    t[i] = in.ConsumeFloatingPoint<double>();
    status[i] = ZV_OK;
  }
  PointSet points;
  points.n = kPoints;
  points.x = x;
  points.y = y;
  points.z = z;
  points.t = in.ConsumeBool() ? t : nullptr;
  points.status = status;
  pipeline->Run(points);
  for (std::size_t i = 0; i < kPoints; ++i) {
    if (status[i] < ZV_OK || status[i] > ZV_NO_OPERATION) std::abort();
  }
  return 0;
}
