// Sums and products with their rounding errors (error-free
// transformations), for the last steps of the exact kernels, where a
// coordinate is a large multiple of a small quantity and the roundings of
// the product and of the false origin would otherwise stay in it.  Only
// separate multiplies and adds (no fused multiply-add), so the batch
// kernels can take the same steps.
#pragma once

namespace zonvert::exact_sum {

// u + v = s + e exactly, s the rounded sum (Knuth's TwoSum).
struct Sum {
  double s;  // rounded
  double e;  // the rest
};
inline Sum TwoSum(double u, double v) {
  const double s = u + v;
  const double vv = s - u;
  return Sum{s, (u - (s - vv)) + (v - vv)};
}

// w = hi + lo with hi of 26 bits (Veltkamp's split), so that products of
// the parts are exact.
inline constexpr double kSplitter = 134217729.0;  // 2^27 + 1
inline Sum Split(double w) {
  const double c = kSplitter * w;
  const double hi = c - (c - w);
  return Sum{hi, w - hi};
}

// u v = s + e exactly, s the rounded product (Dekker's product), u given
// split (a constant split once).
inline Sum TwoProduct(double u, Sum uSplit, double v) {
  const Sum b = Split(v);
  const double p = u * v;
  return Sum{p, ((uSplit.s * b.s - p) + uSplit.s * b.e + uSplit.e * b.s) + uSplit.e * b.e};
}
inline Sum TwoProduct(double u, double v) { return TwoProduct(u, Split(u), v); }

}  // namespace zonvert::exact_sum
