#!/usr/bin/env python3
"""Tests of the zone generator: bad entries stop it and nothing is written;
records carry the slots the routines read; the library's alias table and
family ranges are read from their include files; an EPSG method's
definition template writes its tokens; the shipped catalogue resolves EPSG
codes to the right zone, grid unit and datum."""

import csv
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import datums  # noqa: E402
import epsg  # noqa: E402
import families  # noqa: E402
import zonegen  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))
TABLES = os.path.join(ROOT, "src", "zones")

GOOD = """\
ellipsoid | grs80 | GRS 1980 | a=6378137 rf=298.257222101
ellipsoid | clarke1866 | Clarke 1866 | a=6378206.4 b=6356583.8
utm | 200 | grs80 | nad83:26900+z:1-23 |
zone | 8001 | tm-test | | test grid | proj=tmerc ellps=grs80 lat_0=30d30 lon_0=-85d50 k_0=0.9999 x_0=500000 y_0=0 units=us-ft
zone | 8501 | lcc-test | 2154 | test cone | proj=lcc datum=rgf93 ellps=grs80 lat_1=49 lat_2=44 lat_0=46.5 lon_0=3 x_0=700000 y_0=6600000
zone | 7001 | spcs83:0202 | 26949 ft=2223 | NAD83 Arizona Central | proj=tmerc datum=nad83 ellps=grs80 lat_0=31 lon_0=-111d55 k_0=.9999 x_0=213360 y_0=0
zone | 5052 | spcs27:3800 | 32030 | NAD27 Rhode Island | proj=tmerc datum=nad27 ellps=clarke1866 lat_0=41d5 lon_0=-71d30 k_0=.99999375 x_0=500000 y_0=0 units=us-ft
row | spcs83:5400 | NAD83 Guam | proj=poly datum=nad83 ellps=grs80 lat_0=13d28'20.87887" lon_0=144d44'55.50254" x_0=50000 y_0=50000
geog | nad27 | 4267 | nad27 | clarke1866 | NAD27 geographic
"""

# An alias table of one zone, so that the small list above is complete.
ALIAS_TABLE = "// one zone\n    {3800, 5052},  // slot 0\n"


def without_comments(lines):
    """The catalogue's lines without its closing line (and any other line
    starting with '#'), for csv.DictReader."""
    return (line for line in lines if not line.startswith("#"))


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class IncludeTables(unittest.TestCase):
    """The generator reads the library's own tables."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.dir.cleanup()

    def fixture(self, text):
        path = os.path.join(self.dir.name, "table.inc")
        write(path, text)
        return path

    def test_library_tables(self):
        aliases = zonegen.read_alias_table(os.path.join(TABLES, "alias_table.inc"))
        self.assertEqual(len(aliases), 129)
        for zone, code in ((101, 5001), (5010, 4), (1702, 3), (3800, 5052), (4904, 5057)):
            self.assertEqual(aliases[zone], code, zone)
        self.assertNotIn(5001, aliases)
        ranges = zonegen.read_family_ranges(os.path.join(TABLES, "family_ranges.inc"))
        self.assertEqual(sorted(ranges), ["bonne", "cass", "eov", "lcc", "tmerc"])
        self.assertIn((1, 98), ranges["lcc"])
        self.assertIn((7001, 7499), ranges["tmerc"])
        self.assertEqual(ranges["eov"], [(6001, 6001)])

    def test_first_alias_entry_counts_and_comments_are_skipped(self):
        path = self.fixture("/* block\n {1, 2} */\n  {101, 5001}, {101, 7},  // {9, 9}\n"
                            "  {-5, 12},\n")
        self.assertEqual(zonegen.read_alias_table(path), {101: 5001, -5: 12})

    def test_malformed_tables_name_the_line(self):
        cases = [  # (reader, text, message)
            (zonegen.read_alias_table, "  {101, 5001},\n  {102 5002},\n", ":2: not an alias entry"),
            (zonegen.read_alias_table, "// nothing\n", "no alias entries"),
            (zonegen.read_family_ranges, "  {1, 98, Family::kLambertConformalConic},\n"
                                         "  {99, 4999, Family::kPolyconic},\n", ":2: unknown family"),
            (zonegen.read_family_ranges, "  {9, 1, Family::kBonne},\n", "is empty"),
            (zonegen.read_family_ranges, "  {1, 98},\n", ":1: not a range entry"),
        ]
        for reader, text, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(zonegen.DefinitionError) as caught:
                    reader(self.fixture(text))
                self.assertIn(message, str(caught.exception))


def fake_reader():
    """A Reader over a few EPSG units (code: name, type, metres or radians
    per unit), without a database."""
    units = {9102: ("degree", "angle", 0.017453292519943278),
             9110: ("sexagesimal DMS", "angle", None),
             9105: ("grad", "angle", 0.01570796326794895),
             9001: ("metre", "length", 1.0), 9002: ("foot", "length", 0.3048),
             9201: ("unity", "scale", 1.0), 9202: ("parts per million", "scale", 1e-06),
             9203: ("coefficient", "scale", 1.0), 1029: ("year", "time", 31556925.445)}
    reader = epsg.Reader.__new__(epsg.Reader)
    reader.units = {code: (name, factor) for code, (name, _, factor) in units.items()}
    reader.unit_types = {code: kind for code, (_, kind, _) in units.items()}
    return reader


class DefinitionTemplates(unittest.TestCase):
    """A method's template of families.h writes its definition tokens."""

    # 49d30' in sexagesimal DMS, 50 grads, -400 ppm, 1000 feet, -5.5 m.
    PARAMS = {8801: (49.3, 9110), 8802: (50, 9105), 8805: (-400, 9202),
              8806: (1000, 9002), 8807: (-5.5, 9001), 8811: (0, 9102), 1038: (1.000025, 9201)}

    def tokens(self, template, params=None, axis="enu"):
        return epsg.template_tokens(fake_reader(), epsg.Template(template), "Method M",
                                    self.PARAMS if params is None else params, axis)

    def test_each_notation_element(self):
        for template, axis, expected in (
                ("tmerc lat_0=8801 lon_0=8802 k_0=8805 x_0=8806 y_0=8807", "enu",
                 "+proj=tmerc +lat_0=49.5 +lon_0=45 +k_0=0.9996 +x_0=304.8 +y_0=-5.5"),
                # a code written twice, a unity scale, tokens in the template's order
                ("lcc lat_1=8801 lat_0=8801 k_0=1038", "enu",
                 "+proj=lcc +lat_1=49.5 +lat_0=49.5 +k_0=1.000025"),
                # a requirement met writes nothing; a literal stands where it is
                ("merc 8811=0 +no_uoff lon_0=8802", "enu", "+proj=merc +no_uoff +lon_0=45"),
                ("bonne lat_1=8801 axes=ws", "wsu", "+proj=bonne +lat_1=49.5"),
                ("bonne lat_1=8801 axes=ws", "swu", "+proj=bonne +lat_1=49.5"),
                # a +proj name with an underscore, a length parameter, a literal last
                ("col_urban lat_0=8801 h_0=8807 +tm3d", "enu",
                 "+proj=col_urban +lat_0=49.5 +h_0=-5.5 +tm3d")):
            with self.subTest(template=template, axis=axis):
                self.assertEqual(" ".join(self.tokens(template, axis=axis)), expected)

    def test_systems_left_out_name_why(self):
        for template, params, axis, message in (
                ("tmerc lat_0=8801 y_0=8817", None, "enu", "parameter 8817 missing"),
                ("merc 8817=0", None, "enu", "parameter 8817 missing"),
                ("merc 8801=0 lon_0=8802", None, "enu",
                 "Method M with a latitude of origin off the equator"),
                ("merc 8802=0", None, "enu", "Method M with parameter 8802 not 0"),
                ("tmerc lat_0=8801 axes=ws", None, "enu", "Method M with axes enu"),
                ("tmerc lat_0=8801 axes=ws", None, "wnu", "Method M with axes wnu"),
                ("tmerc k_0=8805", {8805: (1, 9203)}, "enu", "scale unit 9203"),
                ("tmerc lat_0=8801", {8801: (1, 1029)}, "enu", "parameter 8801 in unit 1029"),
                ("tmerc lat_0=8801", {8801: (1, None)}, "enu", "parameter 8801 in unit None")):
            with self.subTest(template=template, axis=axis):
                with self.assertRaises(epsg.EpsgError) as caught:
                    self.tokens(template, params, axis)
                self.assertEqual(str(caught.exception), message)

    def test_polar_axes_by_their_meridian(self):
        # EPSG's axes of polar systems, about an origin's longitude (EPSG
        # 8802 or 8833, in degrees or DMS): UPS North, UPS South, EPSG:3413
        # (origin -45), Terre Adelie (south pole, origin 140), a northing
        # first (RSPS2000, origin 180), and axes off the four directions
        for orientation, params, letter in (
                ("south along 90°e", {8802: (0, 9102)}, "e"),
                ("south along 180°e", {8802: (0, 9102)}, "n"),
                ("north along 90°e", {8802: (0, 9102)}, "e"),
                ("north along 0°e", {8802: (0, 9102)}, "n"),
                ("south along 45°e", {8833: (-45, 9102)}, "e"),
                ("south along 135°e", {8833: (-45, 9102)}, "n"),
                ("north along 130°w", {8833: (140, 9102)}, "e"),
                ("north along 140°e", {8833: (140, 9102)}, "n"),
                ("north along 180°e", {8802: (180, 9102)}, "n"),
                ("north along 90°w", {8802: (180, 9110)}, "e"),
                ("south along 0°e", {8802: (0, 9102)}, "s"),
                ("south along 90°w", {8802: (0, 9102)}, "w"),
                ("south along 60°e", {8802: (0, 9102)}, "?"),
                ("south along 90°e", {}, "?"),
                ("along 90°e", {8802: (0, 9102)}, "?")):
            with self.subTest(orientation=orientation, params=params):
                self.assertEqual(epsg.polar_axis_letter(orientation, params), letter)

    def test_unknown_template_words_are_refused(self):
        for template, word in (("tmerc lat_0", "lat_0"), ("tmerc lat_0=lat", "lat_0=lat"),
                               ("tmerc lat_0=8801 8801", "8801"), ("tmerc 8801=zero", "8801=zero"),
                               ("tmerc axes=wx", "axes=wx"), ("tmerc +axis=wsu", "+axis=wsu"), ("merc 8801=nan", "8801=nan"),
                               ("tmerc 0_lat=8801", "0_lat=8801")):
            with self.subTest(template=template):
                with self.assertRaises(ValueError) as caught:
                    epsg.Template(template)
                self.assertIn(repr(word), str(caught.exception))
        for template in ("", "8801=0 lon_0=8802", "+no_uoff"):
            with self.subTest(template=template):
                self.assertRaisesRegex(ValueError, "no \\+proj name first", epsg.Template, template)

    def test_library_methods(self):
        self.assertEqual(epsg.TEMPLATES.keys(), epsg.METHODS.keys())
        with self.assertRaises(epsg.EpsgError) as caught:
            epsg.conversion_tokens(fake_reader(), 9999, self.PARAMS, "enu")
        self.assertEqual(str(caught.exception), "method 9999")
        # Mercator (variant A) reads its parameters by its template.
        params = {8801: (0, 9102), 8802: (50, 9105), 8805: (1, 9201), 8806: (1000, 9002),
                  8807: (0, 9001)}
        self.assertEqual(" ".join(epsg.conversion_tokens(fake_reader(), 9804, params, "enu")),
                         "+proj=merc +lon_0=45 +k_0=1 +x_0=304.8 +y_0=0")

    def test_a_method_line_without_its_template_stops_the_run(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "families.h")
            write(path, '#define ZONVERT_LEGACY_FAMILIES(X) X(kMercator, "merc", merc, merc)\n'
                        '#define ZONVERT_EPSG_METHODS(X) \\\n'
                        '  X(9804, kMercator, "Mercator (variant A)", "merc lon_0=8802") \\\n'
                        '  X(9805, kMercator, "Mercator (variant B)")\n')
            with self.assertRaisesRegex(SystemExit, "without its four arguments"):
                families.read_methods(path)


class GeneratorRun(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.dir.name, "template")
        os.mkdir(self.out)
        # Existing files that a failed run must leave alone.
        for name in ("con_dos.asc", "zones.csv"):
            write(os.path.join(self.out, name), "old\n")
        # The library's family ranges, with an alias table of one zone.
        self.tables = os.path.join(self.dir.name, "tables")
        os.mkdir(self.tables)
        shutil.copy(os.path.join(TABLES, "family_ranges.inc"), self.tables)
        write(os.path.join(self.tables, "alias_table.inc"), ALIAS_TABLE)

    def tearDown(self):
        self.dir.cleanup()

    def run_generator(self, definitions, *extra):
        path = os.path.join(self.dir.name, "zones.txt")
        write(path, definitions)
        return subprocess.run(
            [sys.executable, os.path.join(HERE, "zonegen.py"), "--definitions", path,
             "--out", self.out, "--tables", self.tables, *extra],
            capture_output=True, text=True)

    def read(self, name):
        with open(os.path.join(self.out, name)) as f:
            return f.read()

    def files(self):
        return sorted(os.listdir(self.out)), [self.read(n) for n in ("con_dos.asc", "zones.csv")]

    def test_bad_entries_stop_the_run_and_write_nothing(self):
        rhode_island = "zone | 5052 | spcs27:3800 |"
        cases = [  # (definitions, text the message must contain)
            (GOOD.replace("k_0=0.9999 ", ""), "entry 'zone | 8001 | tm-test'"),
            (GOOD.replace("k_0=0.9999 ", ""), "k_0"),
            (GOOD.replace("ellps=grs80 lat_1", "ellps=grs81 lat_1"), "unknown ellipsoid 'grs81'"),
            (GOOD.replace("ellps=grs80 lat_1", "ellps=grs81 lat_1"), "entry 'zone | 8501 | lcc-test'"),
            (GOOD.replace("utm | 200 | grs80", "utm | 200 | wgs84"), "entry 'utm | 200 | wgs84'"),
            (GOOD.replace("lat_0=30d30", "lat_0=30x30"), "malformed angle"),
            (GOOD + "zone | 8502 | again | | dup | proj=cass ellps=grs80 lat_0=1 lon_0=1 x_0=0 y_0=0\n",
             "not in a cass range"),
            (GOOD + "zone | 8001 | again | | dup | proj=tmerc ellps=grs80 lat_0=1 lon_0=1 k_0=1 x_0=0 y_0=0\n",
             "8001"),
            (GOOD.replace("proj=lcc", "proj=lcx"), "unknown proj"),
            # The UTM block belongs to utm and mercator entries.
            (GOOD.replace("zone | 8001 |", "zone | 1650 |"), "UTM blocks"),
            # Datums and EPSG codes.
            (GOOD.replace("datum=rgf93 ", ""), "EPSG code 2154 needs the datum"),
            (GOOD.replace("nad83:26900", "26900"), "malformed EPSG range"),
            (GOOD.replace("datum=rgf93", "datum=RGF93"), "malformed datum name"),
            (GOOD.replace("26949 ft=2223", "26949 feet=2223"), "malformed EPSG variant"),
            (GOOD.replace("26949 ft=2223", "26949 ft=2223 ft=2224"), "given twice"),
            (GOOD.replace("26949 ft=2223", "ft=2223"), "EPSG variants without the code in m"),
            (GOOD.replace("32030 |", "32030 us-ft=1 |"), "its first EPSG code"),
            (GOOD.replace("units=us-ft\nzone | 8501", "units=yd\nzone | 8501"), "units must be"),
            (GOOD.replace("ft=2223", "ft=2154"), "EPSG code 2154 is given to both"),
            # The alias table decides the internal code of a 1927 zone, and
            # every zone of it needs an entry.
            (GOOD.replace(rhode_island, "zone | 5053 | spcs27:3800 |"), "maps State Plane zone 3800"),
            ("\n".join(l for l in GOOD.splitlines() if not l.startswith(rhode_island)) + "\n",
             "State Plane 1927 zones without an entry: 3800"),
            (GOOD.replace("geog | nad27 | 4267 | nad27", "geog | nad27 | 4267 |"), "needs the datum"),
            # A catalogue-only row: a key of the list, a projection family.
            (GOOD.replace("row | spcs83:5400", "row | epsg:5400"), "not epsg:N"),
            (GOOD.replace("proj=poly", "proj=geog"), "unknown proj 'geog'"),
            (GOOD.replace("proj=poly", "proj=tmerc"), "a zone entry with a zone code"),
            (GOOD.replace("x_0=50000 y_0=50000", "x_0=50000 y_0=50000 lat_s=1"),
             "unknown parameter 'lat_s'"),
            (GOOD.replace("lon_0=144d44", "lon_0=194d44"), "lon_0 out of range"),
        ]
        for definitions, message in cases:
            with self.subTest(message=message):
                before = self.files()
                result = self.run_generator(definitions)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertIn("nothing written", result.stderr)
                self.assertEqual(self.files(), before)

    def test_areas_come_from_the_epsg_dataset(self):
        result = self.run_generator(GOOD)
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = {r["key"]: r for r in csv.DictReader(without_comments(
            self.read("zones.csv").splitlines(keepends=True)))}
        area = lambda key, columns=zonegen.AREA_COLUMNS: tuple(rows[key][c] for c in columns)
        # (key, columns, the box): an EPSG code's extent; a UTM hemisphere
        # without a code, its strip; a zone without a code, none.
        cases = [
            ("lcc-test", zonegen.AREA_COLUMNS, ("41.15", "-9.86", "51.56", "10.38")),  # EPSG:2154
            ("spcs83:0202", zonegen.AREA_COLUMNS, ("31.33", "-113.35", "37.01", "-110.44")),
            ("utm:grs80:17", zonegen.AREA_COLUMNS, ("23.81", "-84.0", "84.0", "-78.0")),
            ("utm:grs80:17", zonegen.SOUTH_AREA_COLUMNS, ("-80.0", "-84.0", "0.0", "-78.0")),
            ("utm:grs80:40", zonegen.AREA_COLUMNS, ("0.0", "54.0", "84.0", "60.0")),
            ("utm:grs80:61", zonegen.AREA_COLUMNS, ("", "", "", "")),
            ("tm-test", zonegen.AREA_COLUMNS, ("", "", "", "")),
        ]
        for key, columns, box in cases:
            with self.subTest(key=key, columns=columns[0]):
                self.assertEqual(area(key, columns), box)
        # NAD 27 is superseded by more realizations than NAD 83.
        self.assertGreater(int(rows["spcs27:3800"]["superseded"]),
                           int(rows["spcs83:0202"]["superseded"]))

        # Without the EPSG dataset nothing is written.
        before = self.files()
        result = self.run_generator(GOOD.replace("x_0=700000", "x_0=700001"), "--proj-db",
                                    os.path.join(self.dir.name, "none.db"))
        self.assertEqual(result.returncode, 2)
        self.assertIn("proj.db", result.stderr)
        self.assertEqual(self.files(), before)

    def test_good_list_writes_records_and_check_mode_sees_staleness(self):
        result = self.run_generator(GOOD)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.run_generator(GOOD, "--check").returncode, 0)
        changed = GOOD.replace("x_0=700000", "x_0=700001")
        self.assertEqual(self.run_generator(changed, "--check").returncode, 1)

        tokens = self.read("con_dos.asc").split()
        records = {int(tokens[i]): [float(v) for v in tokens[i + 1:i + 21]]
                   for i in range(0, len(tokens), 21)}
        self.assertEqual(sorted(records), [200, 5052, 7001, 8001, 8501])
        utm = records[200]
        self.assertEqual(utm[0], 6378137.0)
        self.assertEqual(utm[2], math.sqrt(utm[1]))
        self.assertEqual((utm[3], utm[6], utm[8]), (0.9996, 500000.0, 0.0))
        tm = records[8001]
        # Feet-defined false easting through the library's foot factor.
        self.assertEqual(tm[6], 500000 * 0.30480060991089725)
        self.assertEqual(tm[5], -85.83333333333333 * zonegen.DEG_TO_RAD_TM)
        self.assertEqual(tm[8], zonegen.meridian_distance(tm[0], tm[1], tm[2],
                                                          30.5 * zonegen.DEG_TO_RAD_TM))
        # The 1927 Rhode Island scale factor unrounded: 1 - 1/160000.
        self.assertEqual(records[5052][3], 1 - 1 / 160000)
        lcc = records[8501]
        self.assertEqual((lcc[6], lcc[7], lcc[8]), (3 * 3600.0, 700000.0, 6600000.0))
        # Both standard parallels are of true scale: n F t^n = m on each
        # (Snyder 1987, eqs. 15-8 and 15-10).
        n, F, e2, e = lcc[9], lcc[10], lcc[1], lcc[2]
        for lat in (49.0, 44.0):
            scale = n * F * zonegen.lambert_t(e, lat) ** n / zonegen.lambert_m(e2, lat)
            self.assertAlmostEqual(scale, 1.0, delta=1e-14)

        text = self.read("zones.csv")
        self.assertEqual(text.splitlines()[0], ",".join(zonegen.CSV_COLUMNS))
        # The closing line counts the rows and sums every byte before it,
        # so that the library can tell a file cut short.
        body, _, closing = text[:-1].rpartition("\n")
        self.assertEqual(closing, "# zones.csv: %d rows, CRC-32 %08x"
                         % (len(body.splitlines()) - 1, zlib.crc32((body + "\n").encode())))
        rows = {r["key"]: r for r in csv.DictReader(without_comments(text.splitlines()))}
        self.assertIn("+x_0=152400.3048006096", text)

        def columns(key):
            r = rows[key]
            return (r["code"], r["family"], r["datum"], r["unit"], r["epsg"], r["epsg_us_ft"],
                    r["epsg_ft"], r["epsg_south"])
        expected = {
            # A UTM zone takes the datum of its EPSG range; one outside
            # every range is defined by its ellipsoid only.
            "utm:grs80:17": ("217", "tmerc", "nad83", "m", "26917", "", "", ""),
            "utm:grs80:33": ("233", "tmerc", "none", "m", "", "", "", ""),
            "tm-test": ("8001", "tmerc", "none", "us-ft", "", "", "", ""),
            "spcs83:0202": ("7001", "tmerc", "nad83", "m", "26949", "", "2223", ""),
            # The code of a zone in US survey feet is its foot code too.
            "spcs27:3800": ("-3800", "tmerc", "nad27", "us-ft", "32030", "32030", "", ""),
            "nad27": ("", "geog", "nad27", "deg", "4267", "", "", ""),
            # A catalogue-only row: no code, no record (see above), no EPSG code.
            "spcs83:5400": ("", "poly", "nad83", "m", "", "", "", ""),
        }
        for key, values in expected.items():
            with self.subTest(key=key):
                self.assertEqual(columns(key), values)
        self.assertEqual(rows["spcs83:5400"]["definition"],
                         "+proj=poly +lat_0=13d28'20.87887\" +lon_0=144d44'55.50254\" "
                         "+x_0=50000.0 +y_0=50000.0 +a=6378137.0 +rf=298.257222101 +units=m")
        # Geographic rows come last.
        self.assertEqual(list(rows)[-1], "nad27")


def resolve_epsg(rows, code):
    """(row, grid unit) of an EPSG code, as a tool looks it up by column."""
    for row in rows:
        for column, unit in (("epsg", row["unit"]), ("epsg_us_ft", "us-ft"),
                             ("epsg_ft", "ft"), ("epsg_south", row["unit"])):
            if row[column] == code:
                return row, unit
    return None, None


class ShippedCatalogue(unittest.TestCase):
    """template/zones.csv as generated from zones.txt."""

    @classmethod
    def setUpClass(cls):
        with open(os.path.join(ROOT, "template", "zones.csv"), encoding="utf-8") as f:
            cls.rows = list(csv.DictReader(without_comments(f)))

    def test_axes_table_lists_the_grids_not_easting_northing_first(self):
        with open(os.path.join(ROOT, "template", "axes.csv"), encoding="utf-8") as f:
            axes = {row["epsg"]: row["axes"] for row in csv.DictReader(without_comments(f))}
        cases = [  # (EPSG code, EPSG's axis letters; None: not listed, easting first)
            ("3006", "ne"),    # SWEREF99 TM, a catalogue row of its own
            ("31468", "ne"),   # Gauss-Kruger zone 4, X (north) then Y
            ("2193", "ne"),    # NZTM
            ("2053", "ws"),    # Hartebeesthoek94 / Lo29, south-orientated
            ("8044", "sw"),    # Gusterberg Grid (Ferro)
            ("9895", "ne"),    # LUREF / Luxembourg TM (3D): its height axis passes through
            ("32633", None), ("2229", None), ("26745", None),
        ]
        for code, letters in cases:
            with self.subTest(epsg=code):
                self.assertEqual(axes.get(code), letters)

    def test_epsg_codes_resolve_to_zone_unit_and_datum(self):
        cases = [  # (EPSG code, key, grid unit, datum)
            ("2229", "spcs83:0405", "us-ft", "nad83"),
            ("2223", "spcs83:0202", "ft", "nad83"),
            ("26945", "spcs83:0405", "m", "nad83"),
            ("3088", "spcs83:1600", "m", "nad83"),
            ("3089", "spcs83:1600", "us-ft", "nad83"),
            ("26745", "spcs27:0405", "us-ft", "nad27"),
            ("4267", "nad27", "deg", "nad27"),
            ("4269", "nad83", "deg", "nad83"),
            ("4326", "wgs84", "deg", "wgs84"),
        ]
        for code, key, unit, datum in cases:
            with self.subTest(epsg=code):
                row, found_unit = resolve_epsg(self.rows, code)
                self.assertIsNotNone(row)
                self.assertEqual((row["key"], found_unit, row["datum"]), (key, unit, datum))

    def test_every_row_names_a_datum_and_a_unit(self):
        for row in self.rows:
            with self.subTest(key=row["key"]):
                self.assertRegex(row["datum_code"], r"^[0-9]*$")
                if row["key"].startswith("epsg:"):
                    # EPSG's own rows: no zone code, EPSG's datum and unit.
                    self.assertEqual((row["code"], row["key"]), ("", "epsg:" + row["epsg"]))
                    self.assertNotEqual(row["datum_name"], "")
                    self.assertRegex(row["datum_code"], r"^[0-9]+$")
                    if row["unit"] not in ("m", "us-ft", "ft"):
                        self.assertIn("+to_meter=", row["definition"])
                    continue
                self.assertRegex(row["datum"], r"^[a-z][a-z0-9]*$")
                self.assertIn(row["unit"], ("m", "us-ft", "ft", "deg"))
                # No code: a geographic system, or a catalogue-only zone
                # of the list, which EPSG does not define.
                if row["code"] == "" and row["family"] != "geog":
                    self.assertEqual(row["key"], "spcs83:5400")
                    self.assertEqual([row[c] for c in ("epsg", "epsg_us_ft", "epsg_ft",
                                                       "epsg_south")], ["", "", "", ""])
                    continue
                self.assertEqual(row["code"] == "", row["family"] == "geog")

    def test_rows_of_deprecated_codes_carry_their_datum(self):
        # EPSG deprecated these codes; the rows keep them and still name
        # the datum their catalogue datum stands for elsewhere, so that a
        # transformation within that datum needs no datum step.
        keys = {r["key"]: r for r in self.rows}
        for key, datum_code in (("utm:grs80:38", "6258"), ("utm:grs80:37", "6258"),
                                ("utm:australian:48", "6202"), ("utm:australian:49", "6202")):
            with self.subTest(key=key):
                self.assertEqual(keys[key]["datum_code"], datum_code)

    def test_epsg_rows_only_where_the_list_differs_from_epsg(self):
        keys = {r["key"]: r for r in self.rows}
        # EPSG's Rhode Island (k0 rounded to 0.9999938) is a row of its own;
        # the 1927 zone keeps its definition and its code.
        self.assertIn("epsg:32030", keys)
        self.assertIn("+k_0=0.9999938 ", keys["epsg:32030"]["definition"])
        self.assertEqual(keys["spcs27:3800"]["epsg"], "32030")
        # Zones of the list that agree with EPSG stay the rows of their codes.
        for code, key in (("26945", "spcs83:0405"), ("2229", "spcs83:0405"),
                          ("32633", "utm:wgs84:33")):
            with self.subTest(epsg=code):
                self.assertNotIn("epsg:" + code, keys)
                self.assertEqual(keys[key]["datum_code"], {"utm:wgs84:33": "6326"}.get(key, "6269"))
        # State Plane 1983 by realization: aliases on EPSG's rows.
        self.assertEqual(keys["epsg:6423"]["aliases"], "spcs83-2011:0405")
        self.assertEqual(keys["epsg:2770"]["aliases"], "spcs83harn:0405")
        # Systems the list lacks: NAD83(2011) State Plane, CONUS Albers,
        # south-orientated grids in their units and prime meridians.
        for code, fragment in (("6423", "+proj=lcc"), ("5070", "+proj=aea"),
                               ("2046", "+axis=wsu"), ("27571", "+pm=2.33722917"),
                               ("4390", "+proj=cass")):
            with self.subTest(epsg=code):
                self.assertIn(fragment, keys["epsg:" + code]["definition"])



@unittest.skipUnless(datums.find_db(None), "no EPSG dataset (proj.db)")
class DatumRegistry(unittest.TestCase):
    """The generated registry against the dataset: no deprecated operation,
    and supersession between operations of the file with the same CRSs."""

    @classmethod
    def setUpClass(cls):
        import sqlite3
        cls.db = sqlite3.connect(f"file:{datums.find_db(None)}?mode=ro", uri=True)
        text = datums.generate(datums.find_db(None))["operations.csv"]
        cls.rows = {int(r["code"]): r for r in csv.DictReader(without_comments(text.splitlines()))}

    def test_deprecated_operations_are_never_written(self):
        deprecated = set()
        for table in datums.OPERATION_TABLES:
            deprecated |= {int(c) for (c,) in self.db.execute(
                f"select code from {table} where auth_name = 'EPSG' and deprecated = 1")}
        self.assertTrue(deprecated)
        self.assertFalse(deprecated & set(self.rows))
        # NTF to RGF93 (2), deprecated, would be a grid row otherwise.
        self.assertIn(15940, deprecated)

    def test_files_of_heights_hold_no_deprecated_object_and_refer_within(self):
        texts = datums.generate(datums.find_db(None))
        files = {name: {int(r["code"]): r for r in csv.DictReader(
            without_comments(texts[name].splitlines()))}
            for name in ("geodetic.csv", "geodetic3d.csv", "vertical.csv", "compound.csv",
                         "operations3d.csv", "vertical_operations.csv")}
        tables = {"geodetic3d.csv": ("geodetic_crs",), "vertical.csv": ("vertical_crs",),
                  "compound.csv": ("compound_crs",), "operations3d.csv": datums.OPERATION_TABLES,
                  "vertical_operations.csv": datums.OPERATION_TABLES}
        for name, names in tables.items():
            deprecated = set()
            for table in names:
                deprecated |= {int(c) for (c,) in self.db.execute(
                    f"select code from {table} where auth_name = 'EPSG' and deprecated = 1")}
            self.assertFalse(deprecated & set(files[name]), name)
        for row in files["operations3d.csv"].values():
            self.assertIn(int(row["source"]), files["geodetic3d.csv"])
            self.assertIn(int(row["target"]), files["geodetic3d.csv"])
        for row in files["vertical_operations.csv"].values():
            ends = (files["geodetic3d.csv"], files["compound.csv"]) if row["kind"] == "geoid" \
                else (files["vertical.csv"], files["vertical.csv"])
            self.assertIn(int(row["source"]), ends[0], row["code"])
            self.assertTrue(int(row["target"]) in ends[1] or int(row["target"]) in files["vertical.csv"],
                            row["code"])
        for row in files["geodetic3d.csv"].values():
            if row["crs2d"]:
                self.assertEqual(files["geodetic.csv"][int(row["crs2d"])]["datum_code"],
                                 row["datum_code"])
        # EPSG:10084 by EPSG's grid name and PROJ's new and old ones.
        self.assertEqual(files["vertical_operations.csv"][10084]["grids"],
                         "WW15MGH.GRD|us_nga_egm96_15.tif|egm96_15.gtx")

    def test_refusals_name_each_kind_in_runs_of_codes(self):
        text = datums.generate(datums.find_db(None))["refusals.csv"]
        rows = list(csv.DictReader(without_comments(text.splitlines())))
        runs = [tuple(int(c) for c in (r["code"].split("-") * 2)[:2]) for r in rows]
        self.assertTrue(all(a <= b for a, b in runs))
        self.assertTrue(all(runs[i][1] < runs[i + 1][0] for i in range(len(runs) - 1)))
        by_code = {}
        for (first, last), row in zip(runs, rows):
            for code in range(first, last + 1):
                by_code[code] = (row["kind"], row["detail"])
        self.assertEqual(by_code[2036], ("deprecated", "2953"))
        self.assertEqual(by_code[22300], ("method", "Tunisia Mining Grid"))
        for code, kind in ((4979, "geographic-3d"), (4978, "geocentric"), (3855, "vertical"),
                           (5498, "compound")):
            self.assertEqual(by_code[code][0], kind)
        # What opens is never refused.
        for code in (4326, 4258, 2154, 32633, 2065, 5514, 5515, 5516, 22700):
            self.assertNotIn(code, by_code)

    def test_superseded_by_follows_replacements_between_the_same_crss(self):
        self.assertEqual(self.rows[1112]["superseded_by"], "1672 15934")
        self.assertEqual(self.rows[15934]["superseded_by"], "")
        for code, row in self.rows.items():
            for replacement in row["superseded_by"].split():
                other = self.rows[int(replacement)]
                self.assertEqual((other["source"], other["target"]), (row["source"], row["target"]),
                                 code)


if __name__ == "__main__":
    unittest.main()
