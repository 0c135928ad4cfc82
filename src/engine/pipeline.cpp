/*
 * Drives a Pipeline over the caller's arrays in blocks of at most kBlock points, each copied into
 * stack buffers before any output is written, so the outputs may overwrite the inputs. Each block
 * runs the source, datum and target steps in that order, the taps are read between the stages, and
 * failed points come out as NaN.
 */
#include "engine/pipeline.h"

#include <algorithm>
#include <limits>

#include "zv.h"

namespace zonvert::engine {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs each step in vector order on the same block.
void RunSteps(const std::vector<std::unique_ptr<Step>>& steps, Block& block) {
  for (const auto& step : steps) step->Run(block);
}

// Copies the block's coordinates of the points that are sound so far into
// (lat, lon) at `offset`, NaN elsewhere.
void Tap(const Block& block, double* lat, double* lon, std::size_t offset) {
  if (lat == nullptr && lon == nullptr) return;
  for (std::size_t i = 0; i < block.n; ++i) {
    const bool ok = block.status[i] == ZV_OK;
    if (lat != nullptr) lat[offset + i] = ok ? block.a[i] : kNaN;
    if (lon != nullptr) lon[offset + i] = ok ? block.b[i] : kNaN;
  }
}

}  // namespace

std::size_t Pipeline::Run(std::size_t n, const double* a, const double* b, double* outA,
                          double* outB, const PipelineTaps& taps) const {
  double ba[kBlock];
  double bb[kBlock];
  double bc[kBlock];
  int st[kBlock];
  int op[kBlock];
  int flags[kBlock];
  std::size_t done = 0;
  for (std::size_t start = 0; start < n; start += kBlock) {
    // The last block may be short: n = 1100 gives blocks of 512, 512 and 76 points.
    const std::size_t m = std::min(n - start, kBlock);
    std::copy(a + start, a + start + m, ba);
    std::copy(b + start, b + start + m, bb);
    std::fill(st, st + m, ZV_OK);
    std::fill(op, op + m, -1);
    // The epochs are not copied; the block points into the caller's array at this block's start.
    Block block{m, ba, bb, st, op, taps.epoch != nullptr ? taps.epoch + start : nullptr,
                taps.threeD ? bc : nullptr};
    if (taps.threeD) {
      if (taps.c != nullptr) {
        std::copy(taps.c + start, taps.c + start + m, bc);
      } else {
        std::fill(bc, bc + m, 0.0);
      }
    }

    RunSteps(source, block);
    Tap(block, taps.sourceLat, taps.sourceLon, start);
    // The areas are checked on the source-datum position, before the datum steps move it. Each
    // check's flags are or-ed in, so a point outside any one area gets 1.
    if (taps.outside != nullptr) {
      int* out = taps.outside + start;
      std::fill(out, out + m, 0);
      for (const AreaCheck* area : areas) {
        area->Flag(m, block.a, block.b, taps.marginDeg, flags);
        for (std::size_t i = 0; i < m; ++i) out[i] |= flags[i];
      }
    }
    RunSteps(datum, block);
    Tap(block, taps.targetLat, taps.targetLon, start);
    RunSteps(target, block);

    if (taps.threeD && taps.outC != nullptr) {
      for (std::size_t i = 0; i < m; ++i) taps.outC[start + i] = st[i] == ZV_OK ? bc[i] : kNaN;
    }
    for (std::size_t i = 0; i < m; ++i) {
      const bool ok = st[i] == ZV_OK;
      outA[start + i] = ok ? ba[i] : kNaN;
      outB[start + i] = ok ? bb[i] : kNaN;
      if (ok) {
        ++done;
      } else if (taps.outside != nullptr) {
        taps.outside[start + i] = 0;
      }
      if (taps.operation != nullptr) {
        // Without reportsOperation, a success reports 0.
        taps.operation[start + i] = !ok ? -1 : reportsOperation ? op[i] : 0;
      }
      if (taps.status != nullptr) taps.status[start + i] = st[i];
    }
  }
  return done;
}

}  // namespace zonvert::engine
