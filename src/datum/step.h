// What every step of a datum transformation shares: its status and the
// box an area of use or a grid is given by.
#pragma once

namespace zonvert::datum {
enum class StepStatus { kOk = 0, kOutside = 1, kNoConvergence = 2, kNoResult = 3 };
struct Extent { double south, west, north, east; };   // degrees; west > east crosses 180
}
