// Windows host test of the engine, zv.dll, run under wine by
// scripts/check-windows.sh.  Linked with the import library, so zv.dll is
// found next to the program (BUILD\bin) and, with no data directory given,
// finds its data by itself in BUILD\template (LIBDIR\..\template).
//   1. context: the data found from the DLL's location and from a named
//      directory, the report, the catalogue, a missing directory refused;
//   2. zones: opened by key, EPSG code and zone code, described; bad names
//      and options refused with a message;
//   3. batch conversions: a grid of points to the grid and back, the
//      statuses of bad points, aliasing outputs onto inputs;
//   4. datum shifts both ways at the published sanity point, a point
//      outside every area, a bad direction; a transformer with the shift;
//   5. eight threads at once on the shared context, zones and transformer,
//      each result compared bit for bit with a serial run;
//   6. the exact method's batch kernels (the instruction set chosen at run
//      time): the bits of a fixed set of conversions equal Linux's
//      (tests/exact_batch_bits.h), a point alone gives its batch's bits.
// Usage: zv_windows_host DATA_DIR   (the template folder of the source)
// Exit status 0 when every check passes, 1 otherwise.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "../exact_batch_bits.h"
#include "zv.h"

namespace {

int gFailures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  gFailures += !ok;
}

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// Everything one run computes, kept to compare runs bit for bit.
struct Run {
  std::vector<double> x, y, lat, lon, shiftedLat, shiftedLon, outA, outB;
  std::vector<int> status, back, shiftStatus, transformStatus;
  bool operator==(const Run& o) const {
    auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
    };
    return same(x, o.x) && same(y, o.y) && same(lat, o.lat) && same(lon, o.lon) &&
           same(shiftedLat, o.shiftedLat) && same(shiftedLon, o.shiftedLon) &&
           same(outA, o.outA) && same(outB, o.outB) && status == o.status && back == o.back &&
           shiftStatus == o.shiftStatus && transformStatus == o.transformStatus;
  }
};

// Points over the conus grid area (NAD 27, so the shift applies) and the
// zone of the batch test.
void Points(std::vector<double>* lat, std::vector<double>* lon) {
  for (int i = 0; i < 40; ++i) {
    for (int j = 0; j < 50; ++j) {
      lat->push_back(25.0 + i * 0.5 + j * 1e-3);
      lon->push_back(-124.0 + j * 1.1 + i * 1e-3);
    }
  }
}

Run Compute(const zv_context* context, const zv_zone* zone, const zv_transformer* transformer) {
  Run r;
  std::vector<double> lat, lon;
  Points(&lat, &lon);
  const size_t n = lat.size();
  r.x.resize(n), r.y.resize(n), r.lat.resize(n), r.lon.resize(n), r.status.resize(n),
      r.back.resize(n), r.shiftedLat.resize(n), r.shiftedLon.resize(n), r.shiftStatus.resize(n),
      r.outA.resize(n), r.outB.resize(n), r.transformStatus.resize(n);
  zv_to_grid(zone, n, lat.data(), lon.data(), r.x.data(), r.y.data(), r.status.data());
  zv_to_geo(zone, n, r.x.data(), r.y.data(), r.lat.data(), r.lon.data(), r.back.data());
  zv_shift(context, ZV_NAD27_TO_NAD83, n, lat.data(), lon.data(), r.shiftedLat.data(),
           r.shiftedLon.data(), r.shiftStatus.data());
  zv_transform(transformer, n, lat.data(), lon.data(), r.outA.data(), r.outB.data(),
               r.transformStatus.data());
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zv_windows_host DATA_DIR\n");
    return 2;
  }
  char error[512] = "";

  // 1. Context.
  zv_context* found = zv_context_open(nullptr, error, sizeof error);
  Check(found != nullptr, std::string("the data found from the DLL's location ") + error);
  if (found != nullptr) {
    const std::string dir = zv_context_data_dir(found);
    const std::string last = dir.size() >= 9 ? dir.substr(dir.size() - 9) : dir;
    Check(last == "\\template" || last == "/template",
          "its data directory is LIBDIR\\..\\template: " + dir);
    zv_context_close(found);
  }
  zv_context* context = zv_context_open(argv[1], error, sizeof error);
  if (context == nullptr) {
    std::printf("SETUP FAILED: zv_context_open %s: %s\n", argv[1], error);
    return 2;
  }
  Check(std::strcmp(zv_context_report(context), "") == 0,
        std::string("every grid area and the catalogue read: \"") + zv_context_report(context) + "\"");
  Check(zv_catalogue_count(context) > 1000, "the catalogue holds " +
                                                std::to_string(zv_catalogue_count(context)) + " rows");
  const long row = zv_catalogue_find(context, "spcs27:0405");
  zv_catalogue_row catalogueRow{};
  Check(row >= 0 && zv_catalogue_row_at(context, static_cast<size_t>(row), &catalogueRow) &&
            catalogueRow.code == -405 && std::strcmp(catalogueRow.family, "lcc") == 0,
        "catalogue row spcs27:0405: zone -405, lcc");
  error[0] = '\0';
  const bool missingRefused = zv_context_open("Z:\\no\\such\\folder", error, sizeof error) == nullptr;
  Check(missingRefused && error[0] != '\0',
        std::string("a missing data directory is refused: ") + error);

  // 2. Zones.
  zv_zone* utm = zv_zone_open(context, "utm:wgs84:33", nullptr, error, sizeof error);
  zv_zone_info info{};
  if (utm != nullptr) zv_zone_describe(utm, &info);
  Check(utm != nullptr && info.code == 1633 && std::strcmp(info.family, "tmerc") == 0 &&
            info.central_meridian == 15.0 && info.semi_major_axis == 6378137.0,
        "utm:wgs84:33 opens as zone 1633, tmerc, central meridian 15");
  zv_zone* byEpsg = zv_zone_open(context, "epsg:32633", nullptr, error, sizeof error);
  zv_zone* byCode = zv_zone_open(context, "-405", nullptr, error, sizeof error);
  Check(byEpsg != nullptr && byCode != nullptr, "epsg:32633 and zone code -405 open");
  error[0] = '\0';
  const bool unknownRefused = zv_zone_open(context, "no-such-zone", nullptr, error, sizeof error) == nullptr;
  Check(unknownRefused && error[0] != '\0', std::string("an unknown zone is refused: ") + error);
  zv_zone_options bad;
  zv_zone_options_init(&bad);
  bad.grid_unit = 7;
  error[0] = '\0';
  const bool badRefused = zv_zone_open(context, "utm:wgs84:33", &bad, error, sizeof error) == nullptr;
  Check(badRefused && error[0] != '\0',
        std::string("a grid unit out of range is refused: ") + error);

  // 3. Batch conversions: a round trip, then bad points and aliasing.
  {
    std::vector<double> lat, lon;
    for (int i = 0; i < 1000; ++i) {
      lat.push_back(-60.0 + i * 0.14);
      lon.push_back(12.0 + (i % 50) * 0.12);
    }
    const size_t n = lat.size();
    std::vector<double> x(n), y(n), lat2(n), lon2(n);
    std::vector<int> status(n, -1);
    Check(zv_to_grid(byEpsg, n, lat.data(), lon.data(), x.data(), y.data(), status.data()) == n,
          "1000 points to the grid");
    Check(zv_to_geo(byEpsg, n, x.data(), y.data(), lat2.data(), lon2.data(), status.data()) == n,
          "and back");
    double worst = 0;
    for (size_t i = 0; i < n; ++i) {
      worst = std::fmax(worst, std::fmax(std::fabs(lat2[i] - lat[i]), std::fabs(lon2[i] - lon[i])));
    }
    char worstText[32];
    std::snprintf(worstText, sizeof worstText, "%.3g", worst);
    // Within 3 degrees of the central meridian, up to 80 degrees north or
    // south, the series keep a round trip to about a millimetre.
    Check(worst < 1e-8, std::string("the round trip returns every point within 1e-8 degrees "
                                    "(worst ") + worstText + ")");
    double badLat[3] = {NAN, 91.0, 45.0}, badLon[3] = {15.0, 15.0, INFINITY}, bx[3], by[3];
    int badStatus[3];
    Check(zv_to_grid(utm, 3, badLat, badLon, bx, by, badStatus) == 0 &&
              badStatus[0] == ZV_BAD_INPUT && badStatus[1] == ZV_BAD_INPUT &&
              badStatus[2] == ZV_BAD_INPUT && std::isnan(bx[0]) && std::isnan(by[2]),
          "NaN, a latitude beyond 90 and an infinite longitude: ZV_BAD_INPUT and NaN outputs");
    std::vector<double> a = lat, b = lon;  // outputs over the inputs
    zv_to_grid(byEpsg, n, a.data(), b.data(), a.data(), b.data(), nullptr);
    Check(std::memcmp(a.data(), x.data(), n * sizeof(double)) == 0 &&
              std::memcmp(b.data(), y.data(), n * sizeof(double)) == 0,
          "outputs written over the inputs give the same bits");
    double feetLat = 40.0, feetLon = -104.0, feetX, feetY, metreX, metreY;
    zv_zone_options feet;
    zv_zone_options_init(&feet);
    feet.grid_unit = ZV_US_FOOT;
    zv_zone* colorado = zv_zone_open(context, "spcs83:0502", &feet, error, sizeof error);
    zv_zone* coloradoMetres = zv_zone_open(context, "spcs83:0502", nullptr, error, sizeof error);
    zv_to_grid(colorado, 1, &feetLat, &feetLon, &feetX, &feetY, nullptr);
    zv_to_grid(coloradoMetres, 1, &feetLat, &feetLon, &metreX, &metreY, nullptr);
    Check(colorado != nullptr && feetX == metreX / (1200.0 / 3937.0) &&
              feetY == metreY / (1200.0 / 3937.0),
          "US survey feet are metres / (1200/3937) exactly");
    zv_zone_close(colorado);
    zv_zone_close(coloradoMetres);
  }

  // 4. Shifts at the published sanity point, the inverse, outside, bad
  // direction; a transformer between the two geographic systems, whose
  // datum step comes from the registry (EPSG:1241 over conus.las in the
  // CONUS, bit for bit the NADCON shift).
  zv_transformer* transformer = zv_transformer_open(context, "nad27", "nad83", nullptr, error,
                                                    sizeof error);
  zv_operation_info first{};
  Check(transformer != nullptr && zv_transformer_datum_step(transformer) == ZV_DATUM_OPERATION &&
            zv_transformer_describe(transformer, 0, &first) == 1 &&
            std::string(first.code) == "EPSG:1241",
        "nad27 to nad83 transformer with the registry's NADCON operation");
  {
    const double lat = 34.0, lon = -117.0;
    double lat83, lon83, lat27, lon27;
    int status = -1, back = -1;
    zv_shift(context, ZV_NAD27_TO_NAD83, 1, &lat, &lon, &lat83, &lon83, &status);
    Check(status == ZV_OK && Near(lat83, 34.000014847222097, 1e-12) &&
              Near(lon83, -117.00086104055245, 1e-12),
          "NAD 27 to NAD 83 at (34, -117)");
    zv_shift(context, ZV_NAD83_TO_NAD27, 1, &lat83, &lon83, &lat27, &lon27, &back);
    Check(back == ZV_OK && Near(lat27, lat, 1e-9) && Near(lon27, lon, 1e-9),
          "and back to NAD 27 within 1e-9 degrees");
    const double farLat = 0.0, farLon = 0.0;
    zv_shift(context, ZV_NAD27_TO_NAD83, 1, &farLat, &farLon, &lat83, &lon83, &status);
    Check(status == ZV_OUTSIDE_GRID && std::isnan(lat83), "(0, 0) lies outside every area");
    zv_shift(context, 9, 1, &lat, &lon, &lat83, &lon83, &status);
    Check(status == ZV_BAD_INPUT, "an unknown direction: ZV_BAD_INPUT");
  }

  // 5. Eight threads against a serial run.
  if (transformer != nullptr && byCode != nullptr) {
    const Run serial = Compute(context, byCode, transformer);
    int converted = 0;
    for (size_t i = 0; i < serial.status.size(); ++i) converted += serial.status[i] == ZV_OK;
    Check(converted > 0 && serial.shiftedLat == serial.outA && serial.shiftedLon == serial.outB,
          "serial run: " + std::to_string(converted) + " points converted; the transformer "
          "equals zv_shift");
    std::vector<Run> runs(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
      threads.emplace_back([&, t] {
        for (int repeat = 0; repeat < 20; ++repeat) {
          Run r = Compute(context, byCode, transformer);
          if (repeat == 0 || !(r == serial)) runs[t] = std::move(r);
          if (!(runs[t] == serial)) break;
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    int same = 0;
    for (const Run& r : runs) same += r == serial;
    Check(same == 8, "eight threads, 20 runs each: " + std::to_string(same) +
                         " of 8 give the serial bits throughout");
  }

  {
    const zv_test::ExactBatch run = zv_test::ExactBatchBits(context);
    char hex[32];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(run.bits));
    Check(run.bits == zv_test::kExactBatchBits,
          std::string("the exact method's batch kernels give Linux's bits (hash ") + hex + ")");
    Check(run.sameAlone, "the exact method: a point alone gives its batch's bits");
    Check(run.worstBackDeg <= 1e-11, "the exact method's round trips within 1e-11 degrees");
  }

  zv_transformer_close(transformer);
  zv_zone_close(utm);
  zv_zone_close(byEpsg);
  zv_zone_close(byCode);
  zv_context_close(context);
  std::printf("%s: %d failure(s)\n", gFailures == 0 ? "PASSED" : "FAILED", gFailures);
  return gFailures == 0 ? 0 : 1;
}
