// The shipped registry against the EPSG dataset it was written from (PROJ's
// proj.db, read here with SQLite on its own terms): every geographic 2D CRS
// and every transformation of a supported method is there, with EPSG's
// ellipsoid, parameters (converted by the dataset's unit factors), accuracy
// and grid names.  Skipped when no proj.db is found ($PROJ_DATA, $PROJ_LIB,
// /usr/share/proj).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "datum/registry.h"

namespace zonvert::datum {
namespace {

// Looks in $PROJ_DATA first, then $PROJ_LIB, and takes the first one that is set, non-empty and
// holds a regular file proj.db. Only after both does it try the system path. An empty result means
// no dataset, which SetUp turns into a skip.
std::string FindProjDb() {
  for (const char* variable : {"PROJ_DATA", "PROJ_LIB"}) {
    const char* folder = std::getenv(variable);
    if (folder != nullptr && *folder != '\0') {
      const std::string path = std::string(folder) + "/proj.db";
      if (std::filesystem::is_regular_file(path)) return path;
    }
  }
  return std::filesystem::is_regular_file("/usr/share/proj/proj.db") ? "/usr/share/proj/proj.db" : "";
}

// A row's columns as text (NULL as an empty optional).
struct Row {
  // Parallel to null, with one entry per selected column in select order; a NULL column holds an
  // empty string here, so only null tells it apart from an empty text.
  std::vector<std::string> text;
  std::vector<bool> null;
  // A NULL column reads as 0.0; text that does not parse makes std::stod throw.
  double Number(int i) const { return null[i] ? 0.0 : std::stod(text[i]); }
};

class Dataset {
 public:
  // On failure the handle is set to null so that Open() reports false and SetUp stops before any
  // query.
  explicit Dataset(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) db_ = nullptr;
  }
  // SQLite treats closing a null handle as a no-op, so a failed open needs no separate case.
  ~Dataset() { sqlite3_close(db_); }
  bool Open() const { return db_ != nullptr; }

  // Reads every column through sqlite3_column_text, so numbers arrive as SQLite's text rendering
  // and are parsed later by Row::Number or std::stoi. A statement that fails to prepare is
  // recorded as a non-fatal failure naming the SQL, and yields no rows.
  std::vector<Row> Query(const std::string& sql) const {
    std::vector<Row> rows;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    // Stepping ends at SQLITE_DONE or at any error, and the rows read so far are returned.
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      Row row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const unsigned char* value = sqlite3_column_text(statement, i);
        row.null.push_back(value == nullptr);
        row.text.emplace_back(value == nullptr ? "" : reinterpret_cast<const char*>(value));
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

class RegistryAgainstProjDb : public ::testing::Test {
 protected:
  // GTEST_SKIP inside SetUp keeps the test body from running. The later steps need the open
  // dataset, so they come after the skip and the open check.
  void SetUp() override {
    path_ = FindProjDb();
    if (path_.empty()) GTEST_SKIP() << "no proj.db";
    dataset_ = std::make_unique<Dataset>(path_);
    ASSERT_TRUE(dataset_->Open()) << path_;
    std::string why;
    registry_ = Registry::Load(std::string(ZONVERT_SOURCE_DIR) + "/template", &why);
    ASSERT_NE(registry_, nullptr) << why;
    // Maps each EPSG unit code to its conversion factor. Units whose factor is NULL are left out,
    // so To's factor_.at throws for a value given in one of them.
    for (const Row& unit : dataset_->Query(
             "select code, conv_factor from unit_of_measure where auth_name = 'EPSG'")) {
      if (!unit.null[1]) factor_[std::stoi(unit.text[0])] = std::stod(unit.text[1]);
    }
  }

  // EPSG's value in unit `uom` as metres, arc-seconds or ppm (`target`).
  double To(const Row& row, int value, int uom, int target) {
    // A NULL value counts as 0 and a NULL unit as already being the target unit. Equal units skip
    // the division so the dataset's number passes through exactly. Otherwise the value is scaled
    // by the ratio of the two factors: 2 in a unit with factor 0.001, converted to a target with
    // factor 1, gives 0.002.
    if (row.null[value]) return 0.0;
    const int from = row.null[uom] ? target : std::stoi(row.text[uom]);
    return from == target ? row.Number(value) : row.Number(value) * factor_.at(from) / factor_.at(target);
  }

  std::string path_;
  std::unique_ptr<Dataset> dataset_;
  std::unique_ptr<const Registry> registry_;
  std::map<int, double> factor_;
};

// Unit codes that To converts into; the rate tests below use their own per-year codes.
constexpr int kMetre = 9001;
constexpr int kArcSecond = 9104;
constexpr int kPpm = 9202;

// The tolerance is relative, 1e-12 times (1 + |want|), so near zero it becomes an absolute 1e-12.
// For want = 6378137 it allows about 6.4e-6.
bool Near(double got, double want) { return std::fabs(got - want) <= 1e-12 * (1.0 + std::fabs(want)); }

TEST_F(RegistryAgainstProjDb, EveryGeographicCrsWithItsEllipsoid) {
  const auto rows = dataset_->Query(
      "select g.code, g.name, d.code, el.semi_major_axis, el.uom_code, el.inv_flattening, "
      "el.semi_minor_axis from geodetic_crs g "
      "join geodetic_datum d on d.auth_name = g.datum_auth_name and d.code = g.datum_code "
      "join ellipsoid el on el.auth_name = d.ellipsoid_auth_name and el.code = d.ellipsoid_code "
      "where g.auth_name = 'EPSG' and g.deprecated = 0 and g.type = 'geographic 2D'");
  ASSERT_FALSE(rows.empty());
  // Each row below must also be found in the registry, and the joins give one row per CRS, so
  // equal counts mean the registry holds no CRS beyond these.
  EXPECT_EQ(rows.size(), registry_->Crss().size()) << "CRSs of the registry not in the dataset";
  for (const Row& row : rows) {
    const GeographicCrs* crs = registry_->Crs(std::stoi(row.text[0]));
    ASSERT_NE(crs, nullptr) << "EPSG:" << row.text[0] << " missing";
    EXPECT_EQ(crs->name, row.text[1]);
    EXPECT_EQ(crs->datumCode, std::stoi(row.text[2]));
    const double a = To(row, 3, 4, kMetre);
    // Uses inverse flattening when it is non-zero, and otherwise (a − b) / a from the semi-minor
    // axis, which shares the semi-major axis's unit column. For example, 1/f = 298.257223563 gives
    // f ≈ 0.0033528.
    const double f = row.Number(5) != 0.0 ? 1.0 / row.Number(5) : (a - To(row, 6, 4, kMetre)) / a;
    EXPECT_TRUE(Near(crs->ellipsoid.a, a) && Near(crs->ellipsoid.f, f)) << "EPSG:" << crs->code;
  }
}

// Every Helmert transformation of a method the engine runs, in every
// domain: one between geocentric or geographic 3D CRSs joins the 2D CRSs
// of the same datums; a time-dependent one carries its rates per year and
// its reference epoch.
TEST_F(RegistryAgainstProjDb, EveryHelmertTransformationWithItsParameters) {
  // Column order: 0 code, 1 method, 2–3 datums, 4 accuracy, 5–8 translations and their unit, 9–12
  // rotations and their unit, 13–14 scale, 15–18 pivot, 19–28 the matching rates, 29 epoch.
  const auto rows = dataset_->Query(
      "select h.code, h.method_code, s.datum_code, t.datum_code, h.accuracy, "
      "tx, ty, tz, translation_uom_code, rx, ry, rz, rotation_uom_code, "
      "scale_difference, scale_difference_uom_code, px, py, pz, pivot_uom_code, "
      "rate_tx, rate_ty, rate_tz, rate_translation_uom_code, rate_rx, rate_ry, rate_rz, "
      "rate_rotation_uom_code, rate_scale_difference, rate_scale_difference_uom_code, epoch "
      "from helmert_transformation_table h "
      "join geodetic_crs s on s.auth_name = h.source_crs_auth_name and s.code = h.source_crs_code "
      "join geodetic_crs t on t.auth_name = h.target_crs_auth_name and t.code = h.target_crs_code "
      "where h.auth_name = 'EPSG' and h.deprecated = 0 and s.datum_code != t.datum_code "
      "and h.method_code in (9603, 9606, 9607, 9636, 1063, 1031, 1032, 1033, 1034, 1035, 1037, "
      "1061, 1053, 1054, 1056, 1057)");
  // Per-year unit codes used as To targets; they must appear in unit_of_measure with a factor, or
  // factor_.at throws.
  constexpr int kMetrePerYear = 1042;
  constexpr int kArcSecondPerYear = 1043;
  constexpr int kPpmPerYear = 1041;
  int compared = 0;
  int timed = 0;
  for (const Row& row : rows) {
    const int sourceDatum = std::stoi(row.text[2]);
    const int targetDatum = std::stoi(row.text[3]);
    // A result of 0 is taken to mean the registry has no CRS for that datum. Such rows are
    // skipped, so only transformations between datums the registry holds are checked.
    if (registry_->CrsOfDatum(sourceDatum) == 0 || registry_->CrsOfDatum(targetDatum) == 0) continue;
    const OperationRecord* op = registry_->Operation(std::stoi(row.text[0]));
    ASSERT_NE(op, nullptr) << "EPSG:" << row.text[0] << " missing";
    SCOPED_TRACE(op->code);
    EXPECT_EQ(op->method, std::stoi(row.text[1]));
    // Compared by datum rather than by CRS code, because the dataset's CRS may be geocentric or 3D
    // while the registry records a 2D one.
    EXPECT_EQ(registry_->Crs(op->sourceCrs)->datumCode, sourceDatum);
    EXPECT_EQ(registry_->Crs(op->targetCrs)->datumCode, targetDatum);
    // A NULL accuracy must appear as NaN; otherwise the value must be exactly equal.
    EXPECT_TRUE(row.null[4] ? std::isnan(op->accuracy) : op->accuracy == row.Number(4));
    const HelmertParameters& h = op->helmert;
    // The got and want arrays must list the same fields in the same order. Pivot values of methods
    // without a pivot come back NULL, so they compare against 0.
    const double got[] = {h.tx, h.ty, h.tz, h.rx, h.ry, h.rz, h.ds, h.px, h.py, h.pz};
    const double want[] = {To(row, 5, 8, kMetre),       To(row, 6, 8, kMetre),  To(row, 7, 8, kMetre),
                           To(row, 9, 12, kArcSecond),  To(row, 10, 12, kArcSecond),
                           To(row, 11, 12, kArcSecond), To(row, 13, 14, kPpm),
                           To(row, 15, 18, kMetre),     To(row, 16, 18, kMetre), To(row, 17, 18, kMetre)};
    for (int k = 0; k < 10; ++k) EXPECT_TRUE(Near(got[k], want[k])) << k << ": " << got[k] << " " << want[k];
    const HelmertRates& r = op->rates;
    // The reference epoch is compared as a plain number with no unit conversion, and a NULL epoch
    // as 0.
    const double gotRates[] = {r.tx, r.ty, r.tz, r.rx, r.ry, r.rz, r.ds, r.referenceEpoch};
    const double wantRates[] = {To(row, 19, 22, kMetrePerYear),     To(row, 20, 22, kMetrePerYear),
                                To(row, 21, 22, kMetrePerYear),     To(row, 23, 26, kArcSecondPerYear),
                                To(row, 24, 26, kArcSecondPerYear), To(row, 25, 26, kArcSecondPerYear),
                                To(row, 27, 28, kPpmPerYear),       row.Number(29)};
    for (int k = 0; k < 8; ++k) {
      EXPECT_TRUE(Near(gotRates[k], wantRates[k])) << "rate " << k << ": " << gotRates[k] << " " << wantRates[k];
    }
    // Counts rows that have an epoch, so the final check proves the time-dependent case was
    // actually exercised.
    timed += row.null[29] ? 0 : 1;
    // Null only where the parameters are zero and the ellipsoids alike (a
    // millimetre in either axis); between other ellipsoids a zero Helmert
    // still changes the ellipsoid.
    const bool zero = want[0] == 0 && want[1] == 0 && want[2] == 0 && want[3] == 0 && want[4] == 0 &&
                      want[5] == 0 && want[6] == 0 && row.null[29];
    const Ellipsoid& es = registry_->Crs(op->sourceCrs)->ellipsoid;
    const Ellipsoid& et = registry_->Crs(op->targetCrs)->ellipsoid;
    // Compares the semi-major axes and the semi-minor axes b = a(1 − f); a 0.5 mm difference in
    // each still counts as alike.
    const bool alike = std::fabs(es.a - et.a) < 1e-3 &&
                       std::fabs(es.a * (1 - es.f) - et.a * (1 - et.f)) < 1e-3;
    EXPECT_EQ(op->kind, zero && alike ? OperationKind::kNull : OperationKind::kHelmert);
    ++compared;
  }
  EXPECT_GT(compared, 0);
  EXPECT_GT(timed, 0);
}

TEST_F(RegistryAgainstProjDb, EveryGridTransformationWithItsFileNames) {
  const auto rows = dataset_->Query(
      "select code, method_code, source_crs_code, target_crs_code, accuracy, grid_name "
      "from grid_transformation where auth_name = 'EPSG' and deprecated = 0 "
      "and method_code in (9613, 9615)");
  int compared = 0;
  for (const Row& row : rows) {
    // Skipped here by CRS code, not by datum, when either end is outside the registry.
    if (registry_->Crs(std::stoi(row.text[2])) == nullptr || registry_->Crs(std::stoi(row.text[3])) == nullptr) {
      continue;
    }
    const OperationRecord* op = registry_->Operation(std::stoi(row.text[0]));
    ASSERT_NE(op, nullptr) << "EPSG:" << row.text[0] << " missing";
    SCOPED_TRACE(op->code);
    EXPECT_EQ(op->kind, OperationKind::kGrid);
    EXPECT_EQ(op->method, std::stoi(row.text[1]));
    ASSERT_FALSE(op->grids.empty());
    // The first grid must carry EPSG's own name in forward direction; other names follow it.
    EXPECT_EQ(op->grids[0].name, row.text[5]);
    EXPECT_FALSE(op->grids[0].inverse);
    // Each of PROJ's names is there with its direction.
    for (const Row& alt : dataset_->Query(
             "select proj_grid_name, old_proj_grid_name, inverse_direction from grid_alternatives "
             "where original_grid_name = '" + row.text[5] + "'")) {
      // Both the current and the old PROJ name are checked. Empty ones and ones equal to EPSG's
      // name are skipped, and an inverse_direction of "1" requires the grid to be marked inverse.
      for (int k = 0; k < 2; ++k) {
        if (alt.text[k].empty() || alt.text[k] == row.text[5]) continue;
        bool found = false;
        for (const GridName& grid : op->grids) {
          // Any grid in the list may match, including the first.
          found = found || (grid.name == alt.text[k] && grid.inverse == (alt.text[2] == "1"));
        }
        EXPECT_TRUE(found) << alt.text[k];
      }
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// Heights: every vertical CRS with its unit and direction, every geoid
// model and vertical offset grid (the methods found by their EPSG names, so
// that a method the generator's lists lack shows) with its grid names, and
// every vertical offset (with slope) with its parameters.
TEST_F(RegistryAgainstProjDb, EveryVerticalCrsAndOperation) {
  // The vertical part of the registry must have loaded; HeightsProblem supplies the reason when it
  // did not.
  ASSERT_TRUE(registry_->HasHeights()) << registry_->HeightsProblem();
  // The axis join yields one row per axis, so the count comparison assumes each vertical CRS has a
  // single axis.
  const auto crss = dataset_->Query(
      "select v.code, v.name, v.datum_code, a.orientation, a.uom_code from vertical_crs v "
      "join axis a on a.coordinate_system_auth_name = v.coordinate_system_auth_name "
      "and a.coordinate_system_code = v.coordinate_system_code "
      "where v.auth_name = 'EPSG' and v.deprecated = 0");
  EXPECT_EQ(crss.size(), registry_->Verticals().size());
  for (const Row& row : crss) {
    const VerticalCrs* crs = registry_->Vertical(std::stoi(row.text[0]));
    ASSERT_NE(crs, nullptr) << "EPSG:" << row.text[0] << " missing";
    EXPECT_EQ(crs->name, row.text[1]);
    EXPECT_EQ(crs->datumCode, std::stoi(row.text[2]));
    EXPECT_EQ(crs->depth, row.text[3] == "down") << crs->code;
    // metresPerUnit must equal the axis unit's conversion factor; factor_.at throws if that unit
    // has no factor.
    EXPECT_TRUE(Near(crs->metresPerUnit, factor_.at(std::stoi(row.text[4])))) << crs->code;
  }
  const auto grids = dataset_->Query(
      "select g.code, g.method_code, g.source_crs_code, g.target_crs_code, g.grid_name, g.method_name "
      "from grid_transformation g where g.auth_name = 'EPSG' and g.deprecated = 0 and "
      "(g.method_name like 'Geographic3D to GravityRelatedHeight%' or "
      "g.method_name like 'Geog3D to Geog2D+GravityRelatedHeight%' or "
      "g.method_name like 'Vertical Offset by Grid Interpolation%')");
  int compared = 0;
  for (const Row& row : grids) {
    const int source = std::stoi(row.text[2]);
    const int target = std::stoi(row.text[3]);
    // rfind(…, 0) tests for a prefix, so the two geoid method families count as geoid and
    // offset-grid methods as grids.
    const bool geoid = row.text[5].rfind("Vertical", 0) != 0;
    const CompoundCrs* compound = registry_->Compound(target);
    // A geoid operation counts only with a 3D source and a vertical or compound target; an offset
    // grid needs both ends vertical.
    const bool held = geoid ? registry_->Crs3d(source) != nullptr &&
                                  (registry_->Vertical(target) != nullptr || compound != nullptr)
                            : registry_->Vertical(source) != nullptr && registry_->Vertical(target) != nullptr;
    if (!held) continue;
    const VerticalOperationRecord* op = registry_->VerticalOperation(std::stoi(row.text[0]));
    ASSERT_NE(op, nullptr) << "EPSG:" << row.text[0] << " (" << row.text[5] << ") missing";
    EXPECT_EQ(op->kind, geoid ? VerticalKind::kGeoid : VerticalKind::kGrid) << op->code;
    EXPECT_EQ(op->method, std::stoi(row.text[1]));
    EXPECT_EQ(op->sourceCrs, source);
    EXPECT_EQ(op->targetCrs, target);
    // For a compound target the vertical side is the compound's vertical CRS; otherwise it is the
    // target itself.
    EXPECT_EQ(op->targetVertical, compound != nullptr ? compound->verticalCrs : target);
    ASSERT_FALSE(op->grids.empty());
    EXPECT_EQ(op->grids[0].name, row.text[4]);
    ++compared;
  }
  // A floor on coverage, so a filter that silently drops most rows fails.
  EXPECT_GT(compared, 300);
  // Up to five (code, value, unit) triples in columns 4–18. No rows are skipped, so every such
  // offset must be in the registry.
  const auto offsets = dataset_->Query(
      "select code, method_code, source_crs_code, target_crs_code, "
      "param1_code, param1_value, param1_uom_code, param2_code, param2_value, param2_uom_code, "
      "param3_code, param3_value, param3_uom_code, param4_code, param4_value, param4_uom_code, "
      "param5_code, param5_value, param5_uom_code "
      "from other_transformation where auth_name = 'EPSG' and deprecated = 0 and method_code in (9616, 1046)");
  constexpr int kVerticalOffset = 8603;
  constexpr int kInclinationLat = 8730;
  constexpr int kInclinationLon = 8731;
  compared = 0;
  for (const Row& row : offsets) {
    const VerticalOperationRecord* op = registry_->VerticalOperation(std::stoi(row.text[0]));
    ASSERT_NE(op, nullptr) << "EPSG:" << row.text[0] << " missing";
    // Method 9616 maps to a plain offset and every other selected method to offset with slope.
    EXPECT_EQ(op->kind, row.text[1] == "9616" ? VerticalKind::kOffset : VerticalKind::kOffsetSlope);
    EXPECT_EQ(op->sourceCrs, std::stoi(row.text[2]));
    EXPECT_EQ(op->targetCrs, std::stoi(row.text[3]));
    // Walks the triples in steps of three and stops at the first NULL parameter code: p = 4 reads
    // value 5 and unit 6, p = 7 reads 8 and 9.
    for (int p = 4; p < 19 && !row.null[p]; p += 3) {
      const int parameter = std::stoi(row.text[p]);
      // Parameters other than these three map to null and are not compared; the offset is compared
      // in metres, the inclinations in arc-seconds.
      const double* const value = parameter == kVerticalOffset   ? &op->offsetM
                                  : parameter == kInclinationLat ? &op->slopeLatSec
                                  : parameter == kInclinationLon ? &op->slopeLonSec
                                                                 : nullptr;
      const int unit = parameter == kVerticalOffset ? kMetre : kArcSecond;
      if (value != nullptr) {
        EXPECT_TRUE(Near(*value, To(row, p + 1, p + 2, unit))) << op->code << " parameter " << parameter;
      }
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace zonvert::datum
