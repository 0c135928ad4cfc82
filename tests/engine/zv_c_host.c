/* A C program against zv.h and libzv: the header compiles as C, one zone
 * converts a point both ways through the shared library and gives its
 * WKT, and a transformer between datums names its operation.
 * Usage: zv_c_host DATA_DIR */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "zv.h"

int main(int argc, char **argv) {
  char error[256];
  zv_context *context = zv_context_open(argc > 1 ? argv[1] : NULL, error, sizeof error);
  if (context == NULL) {
    fprintf(stderr, "zv_c_host: %s\n", error);
    return 1;
  }
  zv_zone_options options;
  zv_zone_options_init(&options);
  options.grid_unit = ZV_US_FOOT;
  zv_zone *zone = zv_zone_open(context, "spcs27:0405", &options, error, sizeof error);
  if (zone == NULL) {
    fprintf(stderr, "zv_c_host: %s\n", error);
    zv_context_close(context);
    return 1;
  }
  const double lat[2] = {34.0537, 99.0};
  const double lon[2] = {-118.2427, -118.0};
  double x[2], y[2], backLat[2], backLon[2];
  int status[2];
  int failed = 0;
  if (zv_to_grid(zone, 2, lat, lon, x, y, status) != 1 || status[0] != ZV_OK ||
      status[1] != ZV_BAD_INPUT || !isnan(x[1])) {
    failed = 1;
  }
  if (zv_to_geo(zone, 1, x, y, backLat, backLon, NULL) != 1 || fabs(backLat[0] - lat[0]) > 1e-9 ||
      fabs(backLon[0] - lon[0]) > 1e-9) {
    failed = 1;
  }
  /* The zone's WKT, sized by a first call. */
  char wkt[2048];
  const size_t length = zv_zone_wkt(zone, ZV_WKT2_2019, NULL, 0);
  if (length == 0 || length >= sizeof wkt || zv_zone_wkt(zone, ZV_WKT2_2019, wkt, sizeof wkt) != length ||
      strncmp(wkt, "PROJCRS[", 8) != 0 || strlen(wkt) != length) {
    failed = 1;
  }
  /* NAD 27 to WGS 84: a registry operation, described. */
  zv_transformer_options topt;
  zv_transformer_options_init(&topt);
  topt.operation = "EPSG:1173";
  zv_transformer *t = zv_transformer_open(context, "nad27", "wgs84", &topt, error, sizeof error);
  zv_operation_info info;
  if (t == NULL || zv_transformer_datum_step(t) != ZV_DATUM_OPERATION ||
      zv_transformer_operation_count(t) != 1 || zv_transformer_describe(t, 0, &info) != 1 ||
      strcmp(info.code, "EPSG:1173") != 0 || info.accuracy != 10.0 || info.available != 1) {
    failed = 1;
  }
  zv_transformer_close(t);
  printf("%.3f %.3f %s\n", x[0], y[0], zv_status_text(status[1]));
  zv_zone_close(zone);
  zv_context_close(context);
  return failed;
}
