// Geographic 2D offsets (EPSG method 9619): a constant latitude and
// longitude difference added forward and subtracted in reverse (IOGP
// Guidance Note 7-2).  A longitude rotation (9601) between two CRSs whose
// prime meridians differ by that rotation is a null step in normalised
// coordinates and needs no step of its own.
#pragma once

#include "datum/step.h"

namespace zonvert::datum {

class OffsetStep {                // prepared once, immutable
 public:
  OffsetStep(double dLatSec, double dLonSec);   // arc-seconds

  bool Valid() const { return valid_; }

  // Degrees in and out, the longitude not wrapped.  kNoResult (outputs
  // NaN) for an invalid step, input that is not finite, or a latitude
  // outside [-90, 90] before or after the offset.
  StepStatus Forward(double lonDeg, double latDeg, double* outLon, double* outLat) const;
  StepStatus Inverse(double lonDeg, double latDeg, double* outLon, double* outLat) const;

 private:
  StepStatus Apply(double sign, double lonDeg, double latDeg, double* outLon, double* outLat) const;

  bool valid_;
  double dLatDeg_;
  double dLonDeg_;
};

}  // namespace zonvert::datum
