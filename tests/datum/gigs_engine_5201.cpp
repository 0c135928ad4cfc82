// IOGP GIGS 5201 (WGS 84 geographic 3D <-> geocentric, EPSG method 9602)
// through the public interface: transformers EPSG:4978 -> EPSG:4979 and
// back opened with zv_transformer_open_ex, points through zv_transform3d,
// the same check and tolerances as the datum level (gigs_5200.h).  The GIGS
// test data are the property of the International Association of Oil and
// Gas Producers, used under its Terms of Use.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gigs_5200.h"
#include "zv.h"

namespace {

using zonvert::gigs5200::Triple;

const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";

struct CloseContext { void operator()(zv_context* c) const { zv_context_close(c); } };
struct CloseTransformer { void operator()(zv_transformer* t) const { zv_transformer_close(t); } };
using Context = std::unique_ptr<zv_context, CloseContext>;
using Transformer = std::unique_ptr<zv_transformer, CloseTransformer>;

// One point through a transformer of dimension 3; false unless ZV_OK.
bool Run3d(const zv_transformer* t, const Triple& in, Triple* out) {
  int status = -1;
  zv_transform_extras extras{};
  extras.status = &status;
  const size_t done = zv_transform3d(t, 1, &in[0], &in[1], &in[2], &(*out)[0], &(*out)[1],
                                     &(*out)[2], &extras);
  return done == 1 && status == ZV_OK;
}

TEST(Gigs5201Engine, GeographicGeocentricThroughTheInterface) {
  char error[512] = "";
  const Context context(zv_context_open(kDataDir.c_str(), error, sizeof error));
  ASSERT_NE(context, nullptr) << error;
  zv_transformer_options options;
  zv_transformer_options_init(&options);
  int code = 0;
  // X, Y, Z (metres) <-> latitude, longitude (degrees), ellipsoidal height (metres).
  const Transformer toGeographic(zv_transformer_open_ex(context.get(), "EPSG:4978", "EPSG:4979",
                                                        &options, &code, error, sizeof error));
  ASSERT_NE(toGeographic, nullptr) << code << ": " << error;
  const Transformer toGeocentric(zv_transformer_open_ex(context.get(), "EPSG:4979", "EPSG:4978",
                                                        &options, &code, error, sizeof error));
  ASSERT_NE(toGeocentric, nullptr) << code << ": " << error;
  EXPECT_EQ(zv_transformer_dimension(toGeographic.get()), 3);
  EXPECT_EQ(zv_transformer_dimension(toGeocentric.get()), 3);

  zonvert::gigs5200::Test t;
  t.input = "GIGS_tfm_5201_GeogGeocen_input.txt";
  t.output = "GIGS_tfm_5201_GeogGeocen_output.txt";
  t.secondGeographic = true;
  t.forward = [&](const Triple& xyz, Triple* geog) { return Run3d(toGeographic.get(), xyz, geog); };
  t.reverse = [&](const Triple& geog, Triple* xyz) { return Run3d(toGeocentric.get(), geog, xyz); };
  zonvert::gigs5200::Check(t);
}

}  // namespace
