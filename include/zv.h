/*
 * zv.h -- the reentrant conversion engine of zonvert (library libzv / zv.dll)
 *
 * The engine converts arrays of points between geographic coordinates and
 * the grid coordinates of a zone, and between datums with the EPSG
 * operations of its datum registry (grid shifts, Helmert), NADCON's shift
 * between NAD 27 and NAD 83 included.  It reads its data once, into a context; every
 * function may be called from any number of threads at once, on one shared
 * context and on shared zones.  Nothing is printed and no message box is
 * shown: a failed point comes back as NaN with a status, a failed open as
 * NULL with a message in a buffer the caller owns.
 *
 * Results are those of the eight exports of zonvert.h (the same formulas,
 * constants and order of operations, bit for bit in metres and degrees),
 * with these differences:
 *   - Grid units are exact: ZV_US_FOOT is 1200/3937 m and ZV_FOOT 0.3048 m
 *     for every family (the exports use the pair 3.28083333 /
 *     0.30480060991089725, and a foot of their own for Cassini-Soldner).
 *     A grid value v in feet is v * metres-per-foot metres; a value in
 *     metres m is m / metres-per-foot feet.
 *   - A longitude more than 180 degrees from the zone's central meridian
 *     is brought within +-180 degrees of it by whole turns; a longitude
 *     already within is used as given (so those results are bit-identical).
 *   - A datum-shift point whose longitude lies in no grid area is tried
 *     again 360 degrees east, then west (Alaska and the Aleutians across
 *     180 degrees); the result keeps the longitude's side.
 *   - Bad points are refused with a status instead of converted: a
 *     non-finite input, a latitude beyond +-90 degrees.
 *   - Nothing is printed and no message is shown.
 *
 * All of the above holds for the legacy method (ZV_METHOD_LEGACY, the
 * default).  A zone opened with ZV_METHOD_EXACT converts with the published
 * projection of its family instead (pi/180, exact series and iterations to
 * the precision of a double; see zv_zone_options.method): its results
 * differ from the exports' by the legacy maths' own error.
 *
 * Units: latitude positive north, longitude positive east.  Arrays are
 * caller-owned; outputs may alias inputs (the same array for lat and
 * out_lat, say), but two different outputs must not overlap.
 */
#ifndef ZV_H
#define ZV_H

#include <stddef.h>

#if defined(_WIN32) && !defined(_WIN64)
#define ZV_CALL __cdecl
#else
#define ZV_CALL
#endif

#if defined(ZV_BUILDING_LIBRARY)
#if defined(_WIN32)
#define ZV_API __declspec(dllexport)
#else
#define ZV_API __attribute__((visibility("default")))
#endif
#else
#define ZV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Grid units of zv_zone_options.grid_unit. */
#define ZV_METRE 0    /* metres */
#define ZV_US_FOOT 1  /* US survey foot, 1200/3937 m exactly */
#define ZV_FOOT 2     /* international foot, 0.3048 m exactly */

/* Angle units of zv_zone_options.angle_unit. */
#define ZV_DEGREE 0      /* decimal degrees */
#define ZV_ARC_SECOND 1  /* arc-seconds */

/* Methods of zv_zone_options.method. */
#define ZV_METHOD_LEGACY 0  /* the exports' formulas, constants and order of operations */
#define ZV_METHOD_EXACT 1   /* the published projection, exact to the precision of a double */

/* Hemisphere of zv_zone_options.hemisphere (UTM-style zones 100-4999). */
#define ZV_HEMISPHERE_AUTO 0  /* from the zone's name (..33S, an EPSG code); north when it says nothing */
#define ZV_NORTH 1            /* false northing 0 */
#define ZV_SOUTH 2            /* false northing 10000000 m */

/* Directions of zv_shift. */
#define ZV_NAD27_TO_NAD83 1
#define ZV_NAD83_TO_NAD27 2

/* Grid unit ZV_ZONE_UNIT: the unit the zone's name implies (an EPSG code
 * of a foot variant), else the catalogue's defining unit of the zone, else
 * metres; zv_zone_info.grid_unit tells which was applied. */
#define ZV_ZONE_UNIT 3
/* zv_zone_info.grid_unit of a zone in a unit of its own (an EPSG row in
 * Clarke's feet, links, chains, ...): metres_per_unit metres a unit. */
#define ZV_DEFINED_UNIT 4

/* Why an open failed: the out parameter error_code of zv_zone_open_ex and
 * zv_transformer_open_ex (a message in the caller's buffer says more). */
#define ZV_ERR_NONE 0                     /* opened */
#define ZV_ERR_ARGUMENT 1                 /* no context or name, options out of range */
#define ZV_ERR_UNKNOWN_NAME 2             /* no zone or system of that name; the message
                                             lists up to three near names */
#define ZV_ERR_AMBIGUOUS_NAME 3           /* the name fits several zones (listed) or
                                             reads both as a zone code and an EPSG code */
#define ZV_ERR_NOT_A_ZONE 4               /* a geographic system where a zone is wanted */
#define ZV_ERR_NO_ZONE 5                  /* a zone code without parameters or projection,
                                             or an illegal suffix */
#define ZV_ERR_MISSING_CENTRAL_MERIDIAN 6 /* the zone takes central_meridian from the call
                                             and it is not given (NaN) */
#define ZV_ERR_MISSING_MERCATOR 7         /* a Mercator zone: merc_lat_ts or
                                             merc_central_meridian not given (NaN) */
#define ZV_ERR_NO_EXACT 8                 /* the exact method lacks the zone's parameters */
#define ZV_ERR_DATUM 9                    /* no datum step known between the sides' datums,
                                             or the asked step does not fit them */
#define ZV_ERR_MEMORY 10                  /* out of memory */
#define ZV_ERR_EXACT_ONLY 11              /* an EPSG row (key epsg:N) asked for with
                                             ZV_METHOD_LEGACY: it opens with
                                             ZV_METHOD_EXACT only */
#define ZV_ERR_GRID_MISSING 12            /* the registry has operations between the two
                                             datums but none can run: grid files are
                                             missing (the message names them and where
                                             to put them) */
#define ZV_ERR_DEFINITION 13              /* a system given as a definition (WKT,
                                             PROJJSON, a projection string) that does
                                             not read, or of a kind or method not
                                             converted (the message names it) */
#define ZV_ERR_EPOCH_NEEDED 14            /* the only operations between the two datums
                                             are time-dependent: the transformer needs
                                             the coordinate epoch (options.epoch) */

/* Status of one point. */
#define ZV_OK 0              /* converted */
#define ZV_BAD_INPUT 1       /* a non-finite input, or a latitude beyond +-90 degrees */
#define ZV_NO_RESULT 2       /* the formulas gave no finite value at this point */
#define ZV_OUTSIDE_GRID 3    /* zv_shift: no installed grid area contains the point;
                                zv_transform with a pinned grid operation: outside its grid */
#define ZV_NO_CONVERGENCE 4  /* zv_shift NAD 83 to NAD 27, an inverse grid shift: the
                                iteration did not converge */
/* zv_zone_area: the catalogue gives the zone no area of use (a zone code
 * without a row, a zone whose central meridian comes from the call, a
 * grid without an EPSG code). */
#define ZV_NO_AREA 5
/* A point outside the zone's area of use.  No conversion sets it: the
 * tool's --strict and Python's errors="raise" give it to the points that
 * zv_check_area flags, so that zv_status_text names them. */
#define ZV_OUTSIDE_AREA 6
/* zv_transform: no candidate operation of the datum step applies at this
 * point (outside every candidate's area of use, or outside its grids; a
 * pinned operation: outside its area of use). */
#define ZV_NO_OPERATION 7

typedef struct zv_context zv_context;
typedef struct zv_zone zv_zone;

/*
 * zv_context_open -- read the data of one installation.
 *
 * data_dir  the directory holding con_dos.asc, zones.csv, the NADCON
 *           grid files (AREA.las, AREA.los) and the datum registry
 *           (geodetic.csv, operations.csv; read at the first transformer
 *           that needs it).  NULL: the environment
 *           variable ZONVERT_DATA when set, else the data installed with
 *           the library (LIBDIR/../share/zonvert, else LIBDIR/../template;
 *           LIBDIR the folder of the library file, symbolic links
 *           resolved, or of the program the engine is linked into).
 * error     buffer for a message when NULL is returned (may be NULL);
 *           error_size bytes, always terminated when error_size > 0.
 *
 * Reads and indexes the parameter file and the catalogue once; the grids
 * are read at the first zv_shift or zv_context_report (once, whichever
 * thread comes first), of each file only the bytes its header implies.
 * Grid areas whose files are missing, unreadable or damaged (a header that
 * does not fit the file, a value that is not a finite shift within 600
 * arc-seconds) are left out and listed by zv_context_report; a missing
 * zones.csv leaves the catalogue empty (zone codes still open).  Returns
 * NULL, with the file and line in the message, when con_dos.asc cannot be
 * read or is damaged (a word for a number, a record cut short), or when
 * zones.csv cannot be read or is damaged (wrong field counts, incomplete
 * rows, unknown families or units, a closing line missing or not matching
 * its rows).  Close with zv_context_close.
 */
ZV_API zv_context *ZV_CALL zv_context_open(const char *data_dir, char *error, size_t error_size);

/* Lines on what the context left out (grid areas with the file and the
 * reason, a missing catalogue), one per line; "" when nothing.  Reads the
 * grids if no shift has yet.  Valid until the context is closed. */
ZV_API const char *ZV_CALL zv_context_report(const zv_context *context);

/* The data directory the context read, with no trailing separator. */
ZV_API const char *ZV_CALL zv_context_data_dir(const zv_context *context);

/* Frees a context (NULL is allowed).  Close its zones first. */
ZV_API void ZV_CALL zv_context_close(zv_context *context);

/* Options of a zone; zv_zone_options_init sets the defaults and NULL
 * options mean exactly the defaults. */
typedef struct zv_zone_options {
  int grid_unit;                 /* ZV_METRE (default), ZV_US_FOOT, ZV_FOOT, ZV_ZONE_UNIT */
  int angle_unit;                /* ZV_DEGREE (default), ZV_ARC_SECOND */
  int hemisphere;                /* ZV_HEMISPHERE_AUTO (default), ZV_NORTH, ZV_SOUTH */
  double central_meridian;       /* degrees; zones with suffix 61 (e.g. 1661) */
  double merc_lat_ts;            /* degrees; Mercator latitude of true scale */
  double merc_central_meridian;  /* degrees; Mercator central meridian */
  int method;                    /* ZV_METHOD_LEGACY (default) or ZV_METHOD_EXACT */
} zv_zone_options;

/*
 * Values from the call.  central_meridian, merc_lat_ts and
 * merc_central_meridian are NaN after zv_zone_options_init: "not given",
 * which is not 0.  A zone that takes one of them from the call refuses to
 * open without it (ZV_ERR_MISSING_CENTRAL_MERIDIAN, ZV_ERR_MISSING_MERCATOR,
 * the message naming the field):
 *   - zone codes with suffix 61 (161, 261, ..., 1661; keys utm:ELLIPSOID:61)
 *     take central_meridian;
 *   - zone codes with suffix 99 (99, 199, ..., 1699; keys merc:...) are
 *     Mercator and take merc_lat_ts (-90 < value < 90) and
 *     merc_central_meridian, with either method.
 * Every other zone ignores the three values, whatever they hold.
 */

/*
 * The exact method, per family (the legacy method's maths are those of
 * the exports):
 *   tmerc  Krueger's series in n to order n^6 (EPSG Guidance Note 7-2,
 *          Karney 2011): accurate to a few nanometres within 4000 km of the
 *          central meridian, where the legacy series is 0.19 m off at 9-10
 *          degrees from it.  The latitude of origin is recovered from the
 *          record's meridian distance.
 *   merc   true scale at the latitude of true scale, k0 = cos(phi1) /
 *          sqrt(1 - e^2 sin^2 phi1) (the legacy method multiplies by the
 *          root instead of dividing); inverse to full precision.
 *   lcc    the same cone constants with pi/180 and the latitude of the
 *          inverse to full precision.
 *   cass, bonne  the published formulas with pi/180 and a meridian
 *          distance exact to the precision of a double.
 *   eov    the Hungarian grid as EPSG:23700 defines it (oblique Mercator
 *          on GRS 67 through the Gauss conformal sphere), where the legacy
 *          fixed-coefficient series is 0.13-0.69 m off.
 * A zone whose record and catalogue definition do not give the exact
 * method's parameters is refused with a message.  zv_factors gives the
 * exact method's convergence and scale in closed form.
 */

/* Metres, degrees, ZV_HEMISPHERE_AUTO, ZV_METHOD_LEGACY, and NaN (not
 * given) for central_meridian, merc_lat_ts and merc_central_meridian. */
ZV_API void ZV_CALL zv_zone_options_init(zv_zone_options *options);

/*
 * zv_zone_open -- a zone ready to convert.
 *
 * zone     a catalogue key ("spcs27:0405", "utm:wgs84:33N"), an EPSG code
 *          ("epsg:26745") or a zone code ("1633", "-405" for State Plane
 *          1927 zone 405).
 * options  as above, or NULL.  grid_unit applies as given (the catalogue's
 *          unit of the zone is reported by zv_zone_describe, not applied).
 *          A hemisphere that contradicts the name (ZV_SOUTH for "..33N") is
 *          refused.
 *
 * Names: blanks around a name are ignored; letters have no case.  Besides
 * the catalogue's keys, a UTM zone may be named with a datum instead of
 * the ellipsoid of the key, or with none:
 *   utm:nad83:17N, NAD83 / UTM zone 17N   -> utm:grs80:17 (EPSG 26917)
 *   utm:nad27:11, nad27 utm 11            -> utm:clarke1866:11 (EPSG 26711)
 *   UTM 17N, utm17, UTM zone 17N, utm-17n -> utm:wgs84:17 (EPSG 32617)
 * A datum word picks the UTM row of that zone whose catalogue datum (or
 * ellipsoid) it is; a name that picks several rows is refused as ambiguous
 * with the candidates listed, one that picks none as unknown.  Without a
 * datum word the zone is WGS 84's.  A bare number is a zone code (also
 * written zone:N); one that opens a zone and is also an EPSG code of the
 * catalogue is refused (ZV_ERR_AMBIGUOUS_NAME) with both readings named
 * (write epsg:N for the EPSG code, zone:N for the zone code).  EPSG codes:
 * EPSG:N, EPSG::N, EPSG N, EPSG:version:N, urn:ogc:def:crs:EPSG:[version]:N,
 * http://www.opengis.net/def/crs/EPSG/0/N.
 *
 * Returns NULL with a message for an unknown name (with up to three
 * suggestions), a code without parameters, an illegal zone suffix, a code
 * that selects no projection, a geographic system, a value from the call
 * not given, or options out of range.  Close with zv_zone_close; a zone
 * stays valid only while its context is open.
 */
ZV_API zv_zone *ZV_CALL zv_zone_open(const zv_context *context, const char *zone,
                                     const zv_zone_options *options, char *error,
                                     size_t error_size);

/* zv_zone_open that also tells why it failed: *error_code (when
 * error_code is not NULL) is ZV_ERR_NONE on success, else one of the
 * ZV_ERR_ codes. */
ZV_API zv_zone *ZV_CALL zv_zone_open_ex(const zv_context *context, const char *zone,
                                        const zv_zone_options *options, int *error_code,
                                        char *error, size_t error_size);

/* Frees a zone (NULL is allowed). */
ZV_API void ZV_CALL zv_zone_close(zv_zone *zone);

/* What a zone is: for tools that name it, check its datum or choose its
 * unit.  Strings are valid while the context is open; "" when unknown. */
typedef struct zv_zone_info {
  int code;               /* internal zone code (after the State Plane 1927 table) */
  const char *family;     /* the family of the method list: tmerc, lcc, merc, cass, bonne,
                             eov, omerc, aea, webmerc, eqc, cea, eqearth, sterea, stere,
                             laea, poly, aeqd */
  const char *key;        /* catalogue key, or "" for a code without a row */
  const char *name;       /* readable name, or "" */
  const char *datum;      /* nad27, nad83, wgs84, another datum, "none", or "" */
  const char *unit;       /* the zone's defining grid unit: "m", "us-ft", "ft", the EPSG
                             unit name of an EPSG row in another unit, or "" */
  int named_unit;         /* grid unit the name implies (an EPSG foot code), or -1 */
  int south;              /* 1 when the false northing is 10000000 m */
  double central_meridian; /* degrees */
  double semi_major_axis;  /* metres, of the zone's ellipsoid */
  double eccentricity_squared; /* first eccentricity squared of the ellipsoid */
  int method;             /* ZV_METHOD_LEGACY or ZV_METHOD_EXACT */
  int grid_unit;          /* grid unit applied: ZV_METRE, ZV_US_FOOT, ZV_FOOT or
                             ZV_DEFINED_UNIT */
  double metres_per_unit; /* metres per grid unit applied */
  const char *datum_code; /* EPSG datum code ("6269"), or "" */
  const char *datum_name; /* EPSG datum name, or "" */
  int westing;            /* 1 when grid x grows westwards (south-orientated) */
  int southing;           /* 1 when grid y grows southwards */
} zv_zone_info;

ZV_API void ZV_CALL zv_zone_describe(const zv_zone *zone, zv_zone_info *info);

/* Formats of zv_zone_wkt and zv_crs_text. */
#define ZV_WKT2_2019 1    /* WKT2:2019 (ISO 19162:2019), one line */
#define ZV_PROJJSON 2     /* PROJJSON (schema v0.7), one line */
#define ZV_PROJ_STRING 3  /* a projection string: "+proj=utm +zone=33 +datum=WGS84 +units=m
                             +no_defs +type=crs" */

/*
 * zv_zone_wkt -- the zone as a coordinate reference system, for software
 * that reads WKT2:2019 or PROJJSON.
 *
 * Written from the zone's exact definition (the catalogue's definition of
 * the zone, with what it takes from the call: the hemisphere, a central
 * meridian, Mercator's latitude of true scale) whatever method it converts
 * with, in the grid unit applied (zv_zone_info.grid_unit), axes in EPSG's
 * order (axes.csv of the data directory lists the EPSG systems whose axes
 * are not easting then northing: northing first for EPSG:3006, westing and
 * southing for a south-orientated zone; a zone without an EPSG code in the
 * unit written keeps its definition's order), with the row's names and, where the catalogue has the zone's EPSG
 * code in that unit and hemisphere, that code (none for zones with values
 * from the call).
 *
 * Writes at most size bytes into buffer, the text cut short to fit and
 * always terminated when size > 0 (buffer may be NULL when size is 0), and
 * returns the length of the whole text, without the terminator, as
 * snprintf does: call once with size 0 to learn the size to allocate.
 * Returns 0 (and writes "") for a zone without a catalogue row, a
 * definition the writers do not know, or a format other than the three.
 * ZV_PROJ_STRING: the definition's tokens with the values from the call,
 * +datum=WGS84, NAD83 or NAD27 for zones of those datums, else the
 * ellipsoid (+ellps=NAME or +a and +rf), +pm, +units (m, us-ft, ft) or
 * +to_meter, "+no_defs +type=crs"; +axis only for westing, southing axes.
 */
ZV_API size_t ZV_CALL zv_zone_wkt(const zv_zone *zone, int format, char *buffer, size_t size);

/*
 * zv_to_grid / zv_to_geo -- convert n points.
 *
 * zv_to_grid reads lat, lon (angle unit) and writes x, y (grid unit);
 * zv_to_geo the other way.  status (n ints) may be NULL.  A point that
 * fails gets NaN outputs and its status; the others ZV_OK.  Returns the
 * number of points converted (status ZV_OK).
 */
ZV_API size_t ZV_CALL zv_to_grid(const zv_zone *zone, size_t n, const double *lat,
                                 const double *lon, double *x, double *y, int *status);
ZV_API size_t ZV_CALL zv_to_geo(const zv_zone *zone, size_t n, const double *x, const double *y,
                                double *lat, double *lon, int *status);

/*
 * Areas of use -- EPSG's bounding box of a zone: south, west, north, east
 * in degrees (WGS 84 latitude and longitude, given to 0.01 degree), west
 * greater than east for an area across 180 degrees.  A UTM zone opened for
 * the southern hemisphere has its southern system's area; a hemisphere
 * without an EPSG system, the zone's 6-degree strip from the equator to
 * 84 N or 80 S.
 *
 * zv_zone_area writes the four bounds (any pointer may be NULL) and
 * returns ZV_OK, or ZV_NO_AREA (nothing written) when the zone has none.
 */
ZV_API int ZV_CALL zv_zone_area(const zv_zone *zone, double *south, double *west, double *north,
                                double *east);

/* The margin the tool and the Python package allow around an area of use:
 * degrees on every side.  Wide enough for points a little beyond a zone's
 * edge (a UTM zone used half a zone into its neighbour), narrow enough to
 * catch latitude and longitude given in each other's place, or easting and
 * northing swapped. */
#define ZV_AREA_MARGIN_DEG 3.0

/*
 * zv_check_area -- which of n geographic points lie outside the zone's
 * area of use widened by margin_deg degrees on every side.
 *
 * lat, lon in the zone's angle unit (as zv_to_grid reads them; for grid
 * points, check the zv_to_geo results).  outside (n ints, may be NULL):
 * 1 for a point outside, else 0.  Points that cannot be converted (NaN,
 * a latitude beyond 90 degrees) are not flagged: the conversion reports
 * them.  A zone without an area, or a margin that is negative or not
 * finite, flags nothing.  Returns the number of points flagged.  The
 * statuses of zv_to_grid and zv_to_geo do not change: callers choose.
 */
ZV_API size_t ZV_CALL zv_check_area(const zv_zone *zone, size_t n, const double *lat,
                                    const double *lon, double margin_deg, int *outside);

/*
 * zv_shift -- NADCON datum shift of n points, decimal degrees.
 *
 * direction  ZV_NAD27_TO_NAD83 or ZV_NAD83_TO_NAD27 (any other value:
 *            every point ZV_BAD_INPUT).
 * Statuses ZV_OK, ZV_BAD_INPUT, ZV_OUTSIDE_GRID, ZV_NO_CONVERGENCE.
 * Returns the number shifted.
 */
ZV_API size_t ZV_CALL zv_shift(const zv_context *context, int direction, size_t n,
                               const double *lat, const double *lon, double *out_lat,
                               double *out_lon, int *status);

/*
 * zv_factors -- the surveyor's factors of n geographic points of a zone.
 *
 * Reads lat, lon (angle unit of the zone) and writes, for each point, the
 * meridian convergence (degrees: the angle from true north to grid north,
 * clockwise positive, so positive east of a Transverse Mercator zone's
 * central meridian in the north), the meridional scale h (along the
 * meridian) and the parallel scale k (along the parallel) of the zone's
 * projection; for the conformal families h and k agree and are the point
 * scale factor.  Worked out from the projection's own formulas by central
 * differences of 1e-5 degrees (legacy method) or in closed form (exact
 * method).  Any output array may be NULL.  A point where zv_to_grid gives
 * no result (ZV_BAD_INPUT, ZV_NO_RESULT: outside the projection's domain)
 * gets that status and NaN factors; so does a point where the factors
 * themselves have no finite value (a pole, for the parallel scale).
 * Returns the number of points done.
 */
ZV_API size_t ZV_CALL zv_factors(const zv_zone *zone, size_t n, const double *lat,
                                 const double *lon, double *convergence, double *meridional_scale,
                                 double *parallel_scale, int *status);

/*
 * zv_to_grid_factors / zv_to_geo_factors -- convert n points and give
 * their factors in the same pass.
 *
 * x, y, lat, lon and status are exactly those of zv_to_grid / zv_to_geo
 * (the same bits, statuses, units and axes; the same arrays may be given
 * for input and output, as there).  convergence, meridional_scale and
 * parallel_scale (n doubles each, any may be NULL) get the factors
 * zv_factors gives at each point's geographic position: the point given
 * (zv_to_grid_factors) or the point returned (zv_to_geo_factors).  A point
 * not converted gets NaN factors; a converted point where zv_factors would
 * give none (its status there not ZV_OK: a pole, a cone's apex) keeps its
 * conversion status and gets NaN factors, so test the factors with isnan.
 * The exact method works the factors out with the point; the legacy
 * method by zv_factors' central differences.  Returns the number of points
 * converted.
 */
ZV_API size_t ZV_CALL zv_to_grid_factors(const zv_zone *zone, size_t n, const double *lat,
                                         const double *lon, double *x, double *y,
                                         double *convergence, double *meridional_scale,
                                         double *parallel_scale, int *status);
ZV_API size_t ZV_CALL zv_to_geo_factors(const zv_zone *zone, size_t n, const double *x,
                                        const double *y, double *lat, double *lon,
                                        double *convergence, double *meridional_scale,
                                        double *parallel_scale, int *status);

/*
 * Transformers -- from one coordinate system to another: each side a zone
 * (grid coordinates) or a geographic system ("nad27", "nad83", "wgs84",
 * "epsg:4267", ...: latitude and longitude), with the datum step between
 * them that the two sides' datums call for.
 */
typedef struct zv_transformer zv_transformer;

/* Datum step of a transformer. */
#define ZV_DATUM_AUTO 0    /* from the two sides' datums (catalogue column datum) */
#define ZV_DATUM_NONE 1    /* no datum step, whatever the datums say */
#define ZV_DATUM_27TO83 2  /* NADCON NAD 27 -> NAD 83 */
#define ZV_DATUM_83TO27 3  /* NADCON NAD 83 -> NAD 27 */
/* zv_transformer_datum_step: an operation of the EPSG registry (see
 * zv_transformer_describe); never an option. */
#define ZV_DATUM_OPERATION 4

typedef struct zv_transformer_options {
  zv_zone_options from;  /* units and settings of the source side */
  zv_zone_options to;    /* units and settings of the target side */
  int datum;             /* ZV_DATUM_AUTO (default), ZV_DATUM_NONE, ZV_DATUM_27TO83, ZV_DATUM_83TO27 */
  const char *operation; /* NULL or "" (default): with ZV_DATUM_AUTO, chosen per point among
                            the candidates; "EPSG:NNNN" (also "epsg:NNNN", "EPSG::NNNN") pins
                            that EPSG operation, run in whichever direction the sides need */
  double epoch;          /* the coordinate epoch of the points, a decimal year (2020.5);
                            0 (default) or NaN: none.  Time-dependent operations (EPSG
                            methods 1053, 1054, 1056, 1057: ITRF realizations, NAD83(2011)...)
                            run at this epoch, p(t) = p + rate (t - t0); without an epoch they
                            are no candidates, and a pair (or a pin) that has no other is
                            refused (ZV_ERR_DATUM) with the operation named */
  int area_fallback;     /* 0 (default): a datum operation runs only inside its area of use (a
                            point outside every candidate's area, or outside a pinned
                            operation's, gets ZV_NO_OPERATION); 1: a point outside every area
                            takes a candidate of grid shifts only whose grid has data there, and
                            a pinned operation runs wherever its data reach */
} zv_transformer_options;

/* Both sides' defaults (zv_zone_options_init), ZV_DATUM_AUTO, no
 * pinned operation and no epoch. */
ZV_API void ZV_CALL zv_transformer_options_init(zv_transformer_options *options);

/*
 * zv_transformer_open -- a transformer from `from` to `to`.
 *
 * Sides: a zone (as zv_zone_open names it) or a geographic system: "nad27",
 * "nad83", "wgs84", and every EPSG geographic 2D system of the datum
 * registry (template/geodetic.csv) as "epsg:N", "EPSG::N" or
 * "urn:ogc:def:crs:EPSG::N" (latitude, then longitude, in the system's own
 * angle unit, degrees or grads, from its own prime meridian; ZV_ARC_SECOND
 * applies to degree systems only); a geographic 3D, geocentric or compound
 * system of the registry ("epsg:4979", "epsg:4978", "EPSG:2229+5703"), whose
 * third coordinate zv_transform3d converts (see "Heights" below).
 *
 * With ZV_DATUM_AUTO: the same datum on both sides (EPSG datum codes),
 * no step; different datums, an operation of the datum registry
 * (template/operations.csv: EPSG's Helmert, NADCON, NTv2 and concatenated
 * transformations between geographic 2D systems, those between the
 * geocentric or 3D systems of two datums taken between their 2D systems;
 * time-dependent ones at options.epoch).  The candidates are the
 * operations between the sides' systems (or, where there are none or none
 * can run, paths through one other system) whose grid files are found,
 * ranked: stated
 * accuracy first, the more accurate first, then the larger area of use,
 * fewer operations, the lower code; a candidate EPSG marks superseded is
 * passed over where a replacement that can run holds the point.  Each point
 * takes the first candidate whose area of use holds it and that succeeds
 * (a point outside its grid falls through); a point in no area gets
 * ZV_NO_OPERATION (area_fallback lets a grid-only candidate whose grid has
 * data there take it).  Between NAD 27 and NAD 83 the seven-area NADCON
 * shift of zv_shift stays for the points of its island areas that no EPSG
 * operation takes (Hawaii, Puerto Rico and the Virgin Islands, St. George,
 * St. Lawrence, St. Paul).  Grid files are searched
 * by EPSG's name and the alternative names in the data directory, the
 * folders of ZONVERT_DATA, PROJ_DATA and PROJ_LIB (lists, ':' or ';'), then
 * /usr/share/proj (POSIX); each is opened once per context.
 *
 * Refusals: no operation known between the datums, or a side whose datum
 * is not known (a bare zone code without a catalogue row): ZV_ERR_DATUM,
 * with a message that names both datums and the size of the error that
 * leaving the step out would make.  Operations known but every one lacks
 * a grid file: ZV_ERR_GRID_MISSING, the message naming the files and
 * where to put them.  Never a step without data.  Without the registry's
 * files in the data directory, ZV_DATUM_AUTO keeps the NADCON step between
 * NAD 27 and NAD 83 and refuses other pairs.
 *
 * options.operation pins one EPSG operation, run forward or reversed as
 * the sides need, wherever its grids reach (its area is not checked; a
 * point outside its grid gets ZV_OUTSIDE_GRID); an unknown code or one not
 * between the two datums is refused with ZV_ERR_ARGUMENT, and so is a pin
 * with another datum option.  ZV_DATUM_NONE converts without a step
 * whatever the datums are, for callers that know the datums agree.
 * ZV_DATUM_27TO83 / ZV_DATUM_83TO27 are the seven-area NADCON shift of
 * zv_shift, refused when a side's known datum does not fit them.  NULL with
 * a message on any refusal or a side that cannot be opened.  Valid while
 * the context is open; any number of threads may share it.
 */
ZV_API zv_transformer *ZV_CALL zv_transformer_open(const zv_context *context, const char *from,
                                                   const char *to,
                                                   const zv_transformer_options *options,
                                                   char *error, size_t error_size);

/* zv_transformer_open that also tells why it failed (*error_code as
 * zv_zone_open_ex: ZV_ERR_DATUM, ZV_ERR_GRID_MISSING or ZV_ERR_EPOCH_NEEDED
 * for a datum refusal, ZV_ERR_ARGUMENT for a pinned operation that does not fit, a
 * side's code when a side cannot be opened). */
ZV_API zv_transformer *ZV_CALL zv_transformer_open_ex(const zv_context *context,
                                                      const char *from, const char *to,
                                                      const zv_transformer_options *options,
                                                      int *error_code, char *error,
                                                      size_t error_size);

/* A transformer opened from a transformation written as a projection-
 * string pipeline: "+proj=pipeline +step ... +step ...", or one operation
 * ("+proj=utm +zone=33 +ellps=GRS80").  Its steps: projections (+proj=utm,
 * tmerc, lcc, merc, ... through the exact kernels), cart, helmert (the
 * seven- and fifteen-parameter forms, +convention=position_vector or
 * coordinate_frame, +exact), hgridshift (grids found as the datum steps
 * find theirs, by their EPSG and other names), unitconvert, axisswap,
 * push / pop and noop; +inv on a step runs it backwards, +inv before the
 * first +step the whole pipeline.  zv_transform and zv_transform_ex run
 * it: a and b are the pipeline's first and second coordinates in its own
 * units and order (a projection step takes longitude and latitude in
 * radians); a point enters with height 0 and leaves without its height;
 * zv_transform_ex's epochs are the points' times (a time-dependent
 * Helmert step runs at its +t_epoch without them).  NULL with
 * ZV_ERR_ARGUMENT and a message naming the step and what is wrong for an
 * operation not run here (vgridshift, deformation, ...), a parameter
 * missing or out of range, a grid not installed, text that is no
 * pipeline.  zv_transformer_describe gives one entry, "pipeline " and the
 * text, accuracy unknown (NaN); the transformer has no zones. */
ZV_API zv_transformer *ZV_CALL zv_transformer_open_pipeline(const zv_context *context,
                                                            const char *text, int *error_code,
                                                            char *error, size_t error_size);

/* Units of a pipeline's input and output (zv_transformer_pipeline_units). */
#define ZV_UNITS_OTHER 0    /* grid, geocentric or other coordinates */
#define ZV_UNITS_RADIANS 1  /* angles in radians */
#define ZV_UNITS_DEGREES 2  /* angles in degrees */

/* What a pipeline transformer takes and gives (ZV_UNITS_*): 1, or 0 for a
 * transformer not opened from a pipeline. */
ZV_API int ZV_CALL zv_transformer_pipeline_units(const zv_transformer *transformer, int *input,
                                                 int *output);

/* The transformer written as a projection-string pipeline into text (at
 * most size bytes, NUL-terminated): a pipeline transformer's own text
 * written again in one form ("+proj=pipeline +step [+inv] +proj=NAME
 * +param=value ..."); for a transformer between two systems the pipeline
 * of its steps in the order the systems give their axes: the inverse of
 * the source projection, the datum step (helmert between cart steps), the
 * target projection, with unitconvert and axisswap around.  Returns the
 * size the text needs (its length plus one), or 0 with the reason in
 * error for a transformer whose steps cannot be written so (a grid or
 * time-dependent datum step, a projection without a definition). */
ZV_API size_t ZV_CALL zv_transformer_pipeline_text(const zv_transformer *transformer, char *text,
                                                   size_t size, char *error, size_t error_size);

/* Sides of zv_transformer_zone. */
#define ZV_SOURCE 0
#define ZV_TARGET 1

/* The zone of one side of a transformer (ZV_SOURCE or ZV_TARGET) as the
 * transformer opened it, or NULL for a geographic side: to describe it, or
 * for zv_factors and zv_to_geo in degrees (its angle unit is always
 * degrees; its grid unit is the side's).  Valid while the transformer is
 * open; do not close it. */
ZV_API const zv_zone *ZV_CALL zv_transformer_zone(const zv_transformer *transformer, int side);

ZV_API void ZV_CALL zv_transformer_close(zv_transformer *transformer);

/* What the caller should be told once about the datum step, or "": a
 * better-ranked operation cannot run because a grid of it is damaged or
 * unreadable, and another runs instead over part of its area, as one line
 * ("grid PATH is damaged: REASON; EPSG:1173 (10 m) runs instead of
 * EPSG:15851 (5 m) in AREA"); or no direct operation can run (grids
 * missing or damaged) and chains through another datum run instead ("grid
 * OSTN15_NTv2_OSGBtoETRS.gsb is not installed; EPSG:7709 (0.03 m) cannot
 * run: EPSG:1314 + EPSG:1149 (3 m, through another datum) runs instead").
 * Valid while the transformer is open. */
ZV_API const char *ZV_CALL zv_transformer_notice(const zv_transformer *transformer);

/* The datum step the transformer applies: ZV_DATUM_NONE, ZV_DATUM_27TO83,
 * ZV_DATUM_83TO27 or ZV_DATUM_OPERATION. */
ZV_API int ZV_CALL zv_transformer_datum_step(const zv_transformer *transformer);

/* One operation of the datum step (an EPSG operation, or a path of two
 * through another geographic CRS).  Strings are valid while the object
 * that gave them (transformer or operation list) is open. */
typedef struct zv_operation_info {
  const char *code;       /* "EPSG:1241"; a path through another CRS joins codes by " + ";
                             "" when no step is needed (same datum, or a datum ensemble and
                             one of its members: WGS 84 and WGS 84 (G1762), whose name and
                             accuracy say so) */
  const char *name;       /* EPSG name(s), joined the same way; "no datum step" for none */
  double accuracy;        /* metres; NaN when EPSG states none; 0 when no step is needed */
  double south, west, north, east;  /* area of use, degrees (west > east crosses 180) */
  const char *area_name;  /* EPSG area name, or "" */
  const char *grids;      /* grid files it reads (EPSG names), comma-separated, "" for none */
  const char *grid_paths; /* where each grid was found, comma-separated, "" */
  const char *missing;    /* grids not found (EPSG name, then the alternative names in
                             parentheses), comma-separated, "" when none */
  int available;          /* 1 when it can run (every grid found) */
  int reversed;           /* 1 when run against the direction EPSG defines it */
  const char *superseded_by; /* EPSG's replacements of a superseded operation ("EPSG:15934",
                                comma-separated), "" when it is current; a superseded
                                candidate is taken only where no replacement that can run
                                holds the point in its area of use */
  const char *damaged;    /* grids found but not readable: "PATH: reason", "; "-separated,
                             "" when none (they are not listed in `missing`) */
} zv_operation_info;

/* The candidates of an open transformer that can run, most preferred
 * first: index 0 is what a point takes when it lies in its area of use,
 * the next ones serve points outside it (a pinned operation: that one).
 * A transformer without a registry operation has one entry with code "":
 * "no datum step" (accuracy 0) when the datums agree, "no datum step
 * (ZV_DATUM_NONE)" (accuracy NaN) when ZV_DATUM_NONE leaves different
 * datums as they are, or the NADCON shift of ZV_DATUM_27TO83 /
 * ZV_DATUM_83TO27 (accuracy NaN). */
ZV_API size_t ZV_CALL zv_transformer_operation_count(const zv_transformer *transformer);
/* Candidate `index` into *info: 1 on success, 0 when index is out of
 * range (info left alone). */
ZV_API int ZV_CALL zv_transformer_describe(const zv_transformer *transformer, size_t index,
                                           zv_operation_info *info);

/* Every registry operation between two sides' geographic CRSs, available
 * or not, ranked as the transformer ranks them: for listing.  Sides and
 * options as for zv_transformer_open_ex (the datum option is not used; a
 * pinned operation lists only that one).  NULL with *error_code and a
 * message when a side cannot be opened; an empty list when no operation is
 * known between the datums. */
typedef struct zv_operation_list zv_operation_list;
ZV_API zv_operation_list *ZV_CALL zv_operations_open(const zv_context *context, const char *from,
                                                      const char *to,
                                                      const zv_transformer_options *options,
                                                      int *error_code, char *error,
                                                      size_t error_size);
ZV_API size_t ZV_CALL zv_operations_count(const zv_operation_list *list);
/* Entry `index` into *info: 1 on success, 0 when out of range. */
ZV_API int ZV_CALL zv_operations_get(const zv_operation_list *list, size_t index,
                                     zv_operation_info *info);
/* The list's vertical operations (see zv_transformer_vertical_count): every
 * candidate between the two sides' height systems, ranked; 0 where heights
 * are not converted. */
ZV_API size_t ZV_CALL zv_operations_vertical_count(const zv_operation_list *list);
ZV_API int ZV_CALL zv_operations_vertical_get(const zv_operation_list *list, size_t index,
                                              zv_operation_info *info);
ZV_API void ZV_CALL zv_operations_close(zv_operation_list *list);

/*
 * zv_transform -- n points from the source to the target side.
 *
 * a, b: the source coordinates, easting and northing for a zone, latitude
 * and longitude for a geographic system (in the side's units); out_a,
 * out_b the same for the target side.  Outputs may alias inputs.  status
 * (may be NULL): the first failing stage's status.  Returns the number of
 * points transformed.
 */
ZV_API size_t ZV_CALL zv_transform(const zv_transformer *transformer, size_t n, const double *a,
                                   const double *b, double *out_a, double *out_b, int *status);

/* zv_transform that also flags (outside, n ints, may be NULL) the points
 * that lie outside the area of use of either zone side widened by
 * margin_deg degrees (see zv_check_area), from the source point's
 * geographic position the transform works out anyway; points that fail
 * are not flagged.  Statuses and results are those of zv_transform. */
ZV_API size_t ZV_CALL zv_transform_checked(const zv_transformer *transformer, size_t n,
                                           const double *a, const double *b, double *out_a,
                                           double *out_b, int *status, double margin_deg,
                                           int *outside);

/* zv_transform that also tells which operation shifted each point:
 * operation (n ints, may be NULL) gets the index of the transformer's
 * candidate (zv_transformer_describe) that the point took, 0 for the one
 * entry of a transformer without a registry operation, and -1 for a point
 * that failed.  Statuses and results are those of zv_transform. */
ZV_API size_t ZV_CALL zv_transform_operations(const zv_transformer *transformer, size_t n,
                                              const double *a, const double *b, double *out_a,
                                              double *out_b, int *status, int *operation);

/*
 * zv_crs_describe -- what a name opens as one side of a transformer: a
 * geographic system or a zone, its EPSG code as opened and its datum, read
 * by the engine's one resolver of names (the same reading zv_zone_open and
 * zv_transformer_open make).  options: the side's options (NULL: the
 * defaults); the EPSG code is that of the zone in the grid unit the options
 * apply.  Returns 1 and fills *info, or 0 with *error_code and a message
 * when the name does not open.
 */
typedef struct zv_crs_info {
  int geographic;      /* 1: latitude and longitude; 0: a zone */
  int epsg;            /* EPSG code of the system as opened (in the unit applied, the
                          hemisphere named); 0 where it has none (a zone whose
                          parameters come from the call, a unit without a code) */
  int named_by_epsg;   /* the name is an EPSG code */
  int from_call;       /* a zone whose parameters come from the call (zone codes nn61, Mercator) */
  char name[160];      /* the system's name ("" when the catalogue has none) */
  char datum[96];      /* catalogue datum key (nad27, ...) or EPSG datum name; "" unknown */
  char datum_code[16]; /* EPSG datum code, "" when not known */
  char axes[4];        /* EPSG's axis directions in EPSG's order, a letter each: "ne"
                          (latitude or northing first), "en", "ws" (westing, southing), "sw";
                          for a zone, axes.csv's letters for its EPSG code as opened, else
                          its own ("en", or "ws" for a south-orientated definition); a
                          third letter for a side of three coordinates: "h" an
                          ellipsoidal height (geographic 3D: "neh"), "u" a
                          gravity-related height, "d" a depth (compound: "enu");
                          "xyz" for a geocentric system (geographic 0); "u" or
                          "d" alone for a vertical system alone (EPSG:5773), which a
                          transformer takes with the other side's horizontal system */
} zv_crs_info;

/* The same of an opened zone. */
ZV_API void ZV_CALL zv_zone_crs(const zv_zone *zone, zv_crs_info *info);

ZV_API int ZV_CALL zv_crs_describe(const zv_context *context, const char *name,
                                   const zv_zone_options *options, zv_crs_info *info,
                                   int *error_code, char *error, size_t error_size);

/*
 * zv_crs_text -- what a name opens as one side of a transformer (a zone, a
 * catalogue geographic system nad27, nad83, wgs84, a geographic 2D system
 * of the registry "epsg:4267") written as WKT2:2019, PROJJSON or a
 * projection string (format ZV_WKT2_2019, ZV_PROJJSON, ZV_PROJ_STRING).
 * options: the side's options (NULL: the defaults), as for zv_crs_describe;
 * the method does not change the text, and a zone that opens with the
 * other method only (EPSG's rows: the exact one) is written all the same.
 *
 * A zone is written as zv_zone_wkt writes it.  A geographic system is
 * written from the registry (geodetic.csv): GEOGCRS with its datum (an
 * ENSEMBLE with its members where EPSG's datum is one: WGS 84, ETRS89),
 * ellipsoid, prime meridian (degrees), ellipsoidal axes in EPSG's order and
 * angle unit (degree or grad), area of use and EPSG code; as a projection
 * string "+proj=longlat +datum=WGS84 +no_defs +type=crs" (+datum for WGS
 * 84, NAD83 and NAD27, else +ellps=NAME or +a and +rf; +pm=NAME; the
 * string has neither axis order nor angle unit).
 *
 * Systems of three coordinates, from the registry of heights: a geographic
 * 3D system ("epsg:4979") as GEOGCRS with three ellipsoidal axes (the
 * height "ellipsoidal height (h)", up, in metres; PROJJSON GeographicCRS;
 * the projection string as for 2D, which does not say 3D); a geocentric
 * one ("epsg:4978") as GEODCRS with Cartesian axes X, Y, Z (PROJJSON
 * GeodeticCRS; "+proj=geocent +datum=WGS84 +units=m +no_defs +type=crs");
 * a compound one ("epsg:5498", "EPSG:32633+5773") as COMPOUNDCRS of the
 * horizontal system's text (as above) and a VERTCRS with its vertical
 * datum and one axis, "gravity-related height (H)" up or "depth (D)" down,
 * in the vertical system's unit; EPSG's name, area and ID for a compound code,
 * else the parts' names joined by " + " and no ID of its own (PROJJSON
 * CompoundCRS with the two components).  Its projection string is the
 * horizontal one with the vertical unit (+vunits=m, us-ft, ft, else
 * +vto_meter) and no geoid grid, as PROJ writes these systems (a text
 * bound to WGS 84 would add the grid and +towgs84).
 *
 * Buffer and return as zv_zone_wkt (snprintf's contract).  Returns 0,
 * writing "", when the name does not open, the format is none of the
 * three, or the system has no text (a zone without a catalogue row; a
 * geographic system when the registry's files are not in the data
 * directory).
 */
ZV_API size_t ZV_CALL zv_crs_text(const zv_context *context, const char *name,
                                  const zv_zone_options *options, int format, char *buffer,
                                  size_t size);

/* What zv_transform_ex hands back beside the coordinates, all from the one
 * pass over the points; each pointer may be NULL, each array has n entries.
 *   status      the first failing stage's status (as zv_transform)
 *   operation   the candidate that shifted each point (as
 *               zv_transform_operations): an index for
 *               zv_transformer_describe, 0 for the one entry of a
 *               transformer without a registry operation, -1 where the
 *               point failed
 *   outside     1 where the source point lies outside the area of use of
 *               either zone side widened by margin_deg degrees (as
 *               zv_transform_checked), else 0
 *   source_lat, source_lon   the geographic position the point passed
 *               through on the source datum, degrees east of Greenwich
 *   target_lat, target_lon   the same on the target datum, after the datum
 *               step
 *   epoch       input: each point's coordinate epoch (decimal year), for the
 *               time-dependent operations of a transformer opened with an
 *               epoch (options.epoch); 0 or NaN keeps the transformer's
 * Positions are NaN where the point failed before reaching them. */
typedef struct zv_transform_extras {
  int *status;
  int *operation;
  int *outside;
  double margin_deg;
  double *source_lat;
  double *source_lon;
  double *target_lat;
  double *target_lon;
  const double *epoch;
} zv_transform_extras;

/* zv_transform with the extras above (extras may be NULL).  Statuses and
 * results are those of zv_transform. */
ZV_API size_t ZV_CALL zv_transform_ex(const zv_transformer *transformer, size_t n,
                                      const double *a, const double *b, double *out_a,
                                      double *out_b, const zv_transform_extras *extras);

/*
 * Heights.  Either side of a transformer may carry a third coordinate:
 *   a geographic 3D system (EPSG:4979, EPSG:6319): latitude, longitude and
 *     the ellipsoidal height in the system's unit (a, b, c);
 *   a geocentric system (EPSG:4978, EPSG:7789): X, Y and Z (a, b, c);
 *   a compound system: a horizontal system (geographic 2D or a zone) and a
 *     vertical one, named "EPSG:2229+5703" or by a compound EPSG code
 *     (EPSG:5498); c is the vertical system's gravity-related height (or
 *     depth, positive down, where its axis is one) in its unit (metre, US
 *     survey foot, foot).
 * The third coordinate is converted whenever both sides carry one: between
 * ellipsoidal heights (geographic 3D, geocentric) through the datum step's
 * Helmert transformations in the geocentric domain (grid and offset steps
 * leave the height as it is, as EPSG defines them); between an ellipsoidal
 * height and a gravity-related one through a geoid model (H = h - N, N
 * from the operation's grid); between two vertical systems through EPSG's
 * vertical offsets, offsets with slope and offset grids, or through
 * ellipsoidal heights and both systems' geoid models.  A point whose
 * height the step cannot give (outside the geoid grid) fails
 * (ZV_NO_OPERATION); its input height is never passed on.  Where one side
 * is 2D (EPSG:4326, a zone) the third coordinate passes as given, in the
 * other side's unit where that side has one.
 */

/* 3 when either side carries a third coordinate (a geographic 3D,
 * geocentric or compound system), else 2. */
ZV_API int ZV_CALL zv_transformer_dimension(const zv_transformer *transformer);

/* zv_transform_ex with the third coordinate: c in (NULL: 0 for every
 * point), out_c out (NULL: not wanted; it may be c itself).  Statuses,
 * results and extras as zv_transform_ex; out_c is NaN where the point
 * failed.  A transformer of dimension 2 copies c to out_c. */
ZV_API size_t ZV_CALL zv_transform3d(const zv_transformer *transformer, size_t n,
                                     const double *a, const double *b, const double *c,
                                     double *out_a, double *out_b, double *out_c,
                                     const zv_transform_extras *extras);

/* What the transformer does with the third coordinate, one line: "" for a
 * transformer of dimension 2; else, for instance, "ellipsoidal height
 * (World Geodetic System 1984 ensemble) to EGM96 height (metre) through
 * EPSG:9708 (WGS 84 to WGS 84 + EGM96 height (1), grid
 * /usr/share/proj/egm96_15.gtx) ...", or "the third coordinate passes as
 * given (the source has no height)".  Valid while the transformer is open. */
ZV_API const char *ZV_CALL zv_transformer_heights(const zv_transformer *transformer);

/* The vertical operations of a transformer (those its height step chooses
 * among, ranked), and of an operation list (every candidate between the
 * two sides' height systems, available or not), described as the datum
 * operations are: code, name, accuracy (metres), area, grids and whether
 * they are installed.  Count 0 where heights are not converted. */
ZV_API size_t ZV_CALL zv_transformer_vertical_count(const zv_transformer *transformer);
ZV_API int ZV_CALL zv_transformer_vertical_describe(const zv_transformer *transformer,
                                                    size_t index, zv_operation_info *info);


/* A short English text for a status code. */
ZV_API const char *ZV_CALL zv_status_text(int status);

/* One row of the zone catalogue.  Strings are valid while the context is
 * open. */
typedef struct zv_catalogue_row {
  int has_code;            /* 0 for geographic systems (nad27, nad83, wgs84) and
                              EPSG rows (key epsg:N, family not geog) */
  int code;                /* zone code */
  const char *key;         /* spcs27:0405, utm:wgs84:33, nad83, ... */
  const char *family;      /* tmerc, lcc, merc, cass, bonne, eov, omerc, aea, geog */
  const char *name;
  const char *ellipsoid;
  const char *datum;       /* "" when the catalogue has no such column */
  const char *unit;        /* m, us-ft, ft, deg, or "" */
  const char *epsg;        /* EPSG code in the row's unit, or "" */
  const char *epsg_south;  /* southern UTM EPSG code, or "" */
  const char *epsg_us_ft;  /* EPSG code of the zone in US survey feet, or "" */
  const char *epsg_ft;     /* EPSG code of the zone in international feet, or "" */
  const char *definition;  /* parameter text */
  int has_area;            /* 1 when the next four hold the area of use (UTM: northern system) */
  double south, west, north, east;  /* degrees; west > east across 180 degrees */
  int has_area_south;      /* 1 when the next four hold a UTM row's southern system's area */
  double south_s, west_s, north_s, east_s;
  int superseded;          /* later realizations of the row's datum that the EPSG dataset
                              lists (NAD 27 before NAD 83 before NAD83(HARN) ...); 0 current */
  const char *datum_code;  /* EPSG datum code, or "" */
  const char *datum_name;  /* EPSG datum name, or "" */
} zv_catalogue_row;

/* Number of catalogue rows. */
ZV_API size_t ZV_CALL zv_catalogue_count(const zv_context *context);

/* Row `index`; returns 0 and leaves *row alone when index is out of range. */
ZV_API int ZV_CALL zv_catalogue_row_at(const zv_context *context, size_t index,
                                       zv_catalogue_row *row);

/* Rows matching `text`, in catalogue order from row `start`.  The text is
 * split into words at blanks; a row matches when every word matches it, in
 * any order, without case.  A word of digits (with or without "epsg:")
 * matches the row's code (as written), one of its EPSG codes or a number
 * of its key or name by value (405 and 0405 match spcs27:0405); a word of
 * one or two letters a whole word of the key or name (V, CA) or, as a
 * postal abbreviation (TX, CA), a row whose name names that state; a
 * longer word a row whose key, name, family, ellipsoid or datum holds it
 * (texas, california, spcs83:04).  "" or
 * NULL matches every row.  Writes up to `max` indices and returns the
 * number of matches from `start` on (which may exceed max). */
ZV_API size_t ZV_CALL zv_catalogue_search(const zv_context *context, const char *text,
                                          size_t start, size_t *indices, size_t max);

/* The catalogue row a name resolves to (as zv_zone_open resolves it,
 * aliases included), or -1; geographic systems ("nad83", "epsg:4269")
 * resolve too.  A bare number that is an EPSG code of the catalogue too
 * names no one row: -1. */
ZV_API long ZV_CALL zv_catalogue_find(const zv_context *context, const char *name);

/* One catalogue row at a point (zv_zones_at). */
typedef struct zv_zone_at {
  size_t row;           /* catalogue row (zv_catalogue_row_at) */
  int hemisphere;       /* 'N' or 'S' for a UTM row of the catalogue (one row for
                           both hemispheres; this entry is the one whose area holds
                           the point), else 0 */
  size_t zone;          /* rank of the row's zone: 0 for the zone listed first; rows
                           of one zone (each realization and unit) share it */
  double centrality;    /* where the point lies in the row's area: 0 on an edge,
                           1 at the middle (the smaller side's distance to the
                           nearest edge over the box's half-extent) */
  size_t overlaps;      /* other zones of the same system (State Plane, UTM)
                           whose areas hold the point: the areas are boxes, so
                           where this is not 0 the zone is the one whose true
                           boundary (for State Plane, the county) holds it */
  int state_plane;      /* State Plane zone number (4203), else 0 */
  int current;          /* 1 when the zone has a row on the current realization of
                           its datum (superseded 0), 0 when all its rows are on
                           superseded datums (California VII: NAD 27 only) */
  char system[16];      /* "State Plane", "UTM", or "" for a zone of no such system */
  char zone_name[128];   /* the zone without datum and unit: "Texas Central",
                           "UTM zone 14N", "Texas Centric Albers Equal Area" */
} zv_zone_at;

/* The catalogue rows whose area of use holds the point (degrees; latitude
 * within +-90, any longitude by whole turns), geographic systems left out,
 * ranked so that the zone the point lies in comes first:
 *  - rows are gathered into zones, one zone in every realization of its
 *    datum and every unit (State Plane zones by number, others by name);
 *  - the zones of one system (State Plane, UTM) are ranked together, any
 *    other zone is a system of its own; systems with a current zone first,
 *    then the one whose zones at the point have the smallest area;
 *  - within a system, current zones first (a row with superseded 0 on a
 *    datum), then the point nearest the middle of the zone's area first
 *    (centrality);
 *  - within a zone, superseded ascending (NAD83(2011), NSRS2007, HARN,
 *    NAD 83, NAD 27), rows on no datum last, the catalogue's own zone row
 *    before EPSG rows, metres before US survey feet before feet, then key.
 * Zones, ranks and overlaps are those of every row at the point; then only
 * rows matching `text` (as zv_catalogue_search; NULL or "" for all) are
 * kept, zone ranks renumbered from 0.  Writes up to `max` entries and
 * returns the number found (which may exceed max); 0 for no context, a
 * point not finite or beyond +-90 latitude. */
ZV_API size_t ZV_CALL zv_zones_at(const zv_context *context, const char *text, double lat,
                                  double lon, zv_zone_at *out, size_t max);

#ifdef __cplusplus
}
#endif

#endif /* ZV_H */
