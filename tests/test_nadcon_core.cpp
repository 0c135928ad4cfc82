// The pure datum shift, with no module-wide state: the forward step and the
// inverse over grid nodes in memory, the inverse's first pass, the grid set
// of LoadNadconGrids (areas left out and reported), the pair cache of a
// context, NadconShift against the
// exports bit for bit on the published grids of all seven areas, and one
// const grid set shared by many threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nadcon/nadcon.h"
#include "nadcon_reference.h"
#include "test_support.h"
#include "zonvert.h"

namespace zonvert {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr double kSecondsToDegrees = 0.0002777777777777778;  // 1/3600, multiplied in
constexpr const char* kNames[kNadconAreaCount] = {"conus",    "hawaii", "prvi",  "stlrnc",
                                                  "stgeorge", "stpaul", "alaska"};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every field of two steps, doubles compared by their bits.
void ExpectSameStep(const NadconStep& got, const NadconStep& want, const std::string& where) {
  EXPECT_EQ(got.status, want.status) << where;
  EXPECT_TRUE(SameBits(got.lon, want.lon)) << where << " lon " << got.lon << " " << want.lon;
  EXPECT_TRUE(SameBits(got.lat, want.lat)) << where << " lat " << got.lat << " " << want.lat;
  EXPECT_TRUE(SameBits(got.latShift, want.latShift)) << where << " latShift";
  EXPECT_TRUE(SameBits(got.lonShift, want.lonShift)) << where << " lonShift";
}

// A grid file in the published layout with `count` x `count` nodes at
// `spacing` degrees from (xMin, 0), every value `value` arc-seconds.
std::vector<unsigned char> GridBytes(float xMin, float value, float angle = 0.0f, int count = 30,
                                     float spacing = 0.1f) {
  const std::size_t record = 4 * (static_cast<std::size_t>(count) + 1);
  std::vector<unsigned char> bytes(record * (count + 1), 0);
  const int32_t counts[] = {count, count, 1};
  std::memcpy(bytes.data() + 64, counts, sizeof counts);  // little-endian host
  const float numbers[] = {xMin, spacing, 0.0f, spacing, angle};
  std::memcpy(bytes.data() + 76, numbers, sizeof numbers);
  for (int r = 1; r <= count; ++r) {
    for (int c = 1; c <= count; ++c) std::memcpy(bytes.data() + r * record + 4 * c, &value, 4);
  }
  return bytes;
}

// One area at index 0 over the nodes of in-memory bytes (Decode() after
// changing them); pairOf counts its calls (one per forward step that found
// the area).
struct MemoryArea {
  std::vector<unsigned char> las;
  std::vector<unsigned char> los;
  NadconAreaTable table = NadconUnregisteredTable();
  NadconNodes nodes;
  int calls = 0;
  bool available = true;

  MemoryArea(float latShift, float lonShift, float spacing = 0.1f)
      : las(GridBytes(0.0f, latShift, 0.0f, 30, spacing)),
        los(GridBytes(0.0f, lonShift, 0.0f, 30, spacing)) {
    table[0] = NadconAreaFromHeader(table[0].name, NadconDecodeHeader(las.data()));
    Decode(las.size());
  }
  // The nodes of the first `lasSize` bytes of las and all of los.
  void Decode(std::size_t lasSize) {
    NadconDecodeNodes(las.data(), lasSize, los.data(), los.size(), table[0].columnCount,
                      table[0].rowCount, &nodes);
  }
  auto PairOf() {
    return [this](int area) -> const NadconNodes* {
      ++calls;
      return available && area == 0 ? &nodes : nullptr;
    };
  }
};

// Pass 0 of the inverse takes the shifts of its own forward step at the
// input, both with the forward step's sign: the longitude estimate lands on
// the far side and pass 1 brings it back, pass 2 converges.  Guards against
// a pass 0 that reads shifts from anywhere else (another call's step, or
// none) and against a flipped sign.
TEST(NadconCoreTest, InverseFirstPassUsesItsOwnForwardShifts) {
  MemoryArea area(3.6f, 7.2f);
  const double lon = 1.25, lat = 0.5;  // NAD 83 input
  const double latShift = 3.6f, lonShift = 7.2f;

  const NadconStep image = NadconForward(area.table, area.PairOf(), lon, lat);
  ASSERT_EQ(image.status, kNadconShifted);
  EXPECT_EQ(image.latShift, latShift);
  EXPECT_EQ(image.lonShift, lonShift);

  double eLon = lon, eLat = lat;
  EXPECT_FALSE(NadconInverseStep(0, lon, lat, image, &eLon, &eLat));
  EXPECT_EQ(eLon, lon - lonShift * kSecondsToDegrees);  // forward sign: the far side
  EXPECT_EQ(eLat, lat - latShift * kSecondsToDegrees);

  area.calls = 0;
  const NadconStep back = NadconInverse(area.table, area.PairOf(), lon, lat);
  EXPECT_EQ(back.status, kNadconShifted);
  EXPECT_EQ(area.calls, 3);  // pass 0, pass 1 (latitude done), pass 2 (both done)
  const double e0 = lon - lonShift * kSecondsToDegrees;
  const double w1 = e0 - lonShift * kSecondsToDegrees;
  EXPECT_EQ(back.lon, e0 - (w1 - lon));
  EXPECT_EQ(back.lat, lat - latShift * kSecondsToDegrees);
  EXPECT_EQ(back.latShift, latShift);
  EXPECT_EQ(back.lonShift, lonShift);
}

// Zero shifts: the inverse converges in pass 0 and returns the input bits.
TEST(NadconCoreTest, InverseOfZeroShiftsConvergesInPassZero) {
  MemoryArea area(0.0f, 0.0f);
  const NadconStep back = NadconInverse(area.table, area.PairOf(), 2.3, 1.7);
  EXPECT_EQ(back.status, kNadconShifted);
  EXPECT_EQ(area.calls, 1);
  EXPECT_TRUE(SameBits(back.lon, 2.3) && SameBits(back.lat, 1.7));
}

// Every way a step can fail gives its status and the input back; the
// inverse stops at the first failing forward step.
TEST(NadconCoreTest, FailingStepsReturnTheInput) {
  struct Case {
    const char* what;
    double lon;
    double lat;
    bool available;           // pairOf gives the pair
    std::size_t lasSize;      // bytes of the .las grid seen by the step
    int32_t forwardStatus;
    int32_t inverseStatus;
    int pairCalls;            // pairOf calls of the inverse
  };
  const std::size_t whole = GridBytes(0.0f, 0.0f).size();
  const std::size_t tenRows = 11 * 4 * 31;
  const Case kCases[] = {
      {"outside every area", 5.0, 1.0, true, whole, kNadconOutside, kNadconOutside, 0},
      {"on the western bound", 0.0, 1.0, true, whole, kNadconOutside, kNadconOutside, 0},
      {"NaN", std::nan(""), 1.0, true, whole, kNadconOutside, kNadconOutside, 0},
      {"pair not available", 1.0, 1.0, false, whole, kNadconNoGrid, kNadconNoGrid, 1},
      {"value beyond the grid's end", 1.0, 1.5, true, tenRows, kNadconNoGrid, kNadconNoGrid, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    MemoryArea area(3.6f, 7.2f);
    area.available = c.available;
    area.Decode(c.lasSize);
    const NadconStep forward = NadconForward(area.table, area.PairOf(), c.lon, c.lat);
    EXPECT_EQ(forward.status, c.forwardStatus);
    EXPECT_TRUE(SameBits(forward.lon, c.lon) && SameBits(forward.lat, c.lat));
    area.calls = 0;
    const NadconStep back = NadconInverse(area.table, area.PairOf(), c.lon, c.lat);
    EXPECT_EQ(back.status, c.inverseStatus);
    EXPECT_EQ(area.calls, c.pairCalls);
    EXPECT_TRUE(SameBits(back.lon, c.lon) && SameBits(back.lat, c.lat));
  }
}

// A latitude shift of (lat - 0.005) degrees (3.6" per row of 0.001
// degrees: a steep grid, but every value a plausible shift) swings the
// fixed-point step between the input and 0.005 forever: ten passes, then
// status 3 and the input.
TEST(NadconCoreTest, InverseWithoutConvergence) {
  MemoryArea area(0.0f, 0.0f, 0.001f);
  constexpr int kCount = 30;
  const std::size_t record = 4 * (kCount + 1);
  for (int r = 1; r <= kCount; ++r) {  // rows 0.001 degrees apart from lat 0
    const float value = 3.6f * static_cast<float>(r - 1 - 5);
    for (int c = 1; c <= kCount; ++c) std::memcpy(area.las.data() + r * record + 4 * c, &value, 4);
  }
  area.Decode(area.las.size());
  const NadconStep back = NadconInverse(area.table, area.PairOf(), 0.01, 0.002);
  EXPECT_EQ(back.status, kNadconNoConvergence);
  EXPECT_EQ(area.calls, kNadconMaxPasses);
  EXPECT_EQ(back.lon, 0.01);
  EXPECT_EQ(back.lat, 0.002);
}

// A template folder of synthetic grids: area k covers (10k, 10k + 2.9) x
// (0, 2.9) with constant shifts of k + 1 arc-seconds.
class NadconGridSetTest : public ::testing::Test {
 protected:
  std::string TemplateDir() const { return dir_.path() + "/template/"; }
  std::string PathOf(int area, const char* extension) const {
    return TemplateDir() + kNames[area] + extension;
  }
  void Write(int area, const char* extension, const std::vector<unsigned char>& bytes) {
    dir_.Write(std::string("template/") + kNames[area] + extension,
               std::string(bytes.begin(), bytes.end()));
  }
  void WriteAllAreas() {
    for (int k = 0; k < kNadconAreaCount; ++k) {
      Write(k, ".las", GridBytes(10.0f * k, k + 1.0f));
      Write(k, ".los", GridBytes(10.0f * k, k + 1.0f));
    }
  }
  TempDir dir_;
};

// Missing, damaged and disagreeing files: the header reader names the file
// concerned, the grid set leaves the area out with one line of report each,
// and the other areas shift.  Shows no message.
TEST_F(NadconGridSetTest, AreasWithBadFilesAreLeftOutAndReported) {
  WriteAllAreas();
  fs::remove(PathOf(1, ".los"));
  fs::remove(PathOf(2, ".las"));
  fs::remove(PathOf(2, ".los"));                        // .las missing hides the .los
  std::vector<unsigned char> cut = GridBytes(30.0f, 4.0f);
  cut.pop_back();
  Write(3, ".las", cut);                                // last row one byte short
  Write(4, ".los", GridBytes(40.0f, 5.0f, 1.0f));      // angle differs
  fs::remove(PathOf(5, ".las"));
  fs::create_directories(PathOf(5, ".las"));           // a folder in a file's place

  struct Expected {
    NadconHeaderResult result;
    const char* file;  // the file concerned, or nullptr
    const char* line;  // the report line after "name: ", or nullptr when registered
  };
  const Expected kExpected[kNadconAreaCount] = {
      {NadconHeaderResult::kRead, nullptr, nullptr},
      {NadconHeaderResult::kLosMissing, "hawaii.los", "hawaii.los not found"},
      {NadconHeaderResult::kLasMissing, "prvi.las", "prvi.las not found"},
      {NadconHeaderResult::kDamaged, "stlrnc.las",
       "stlrnc.las is damaged: its header is invalid or declares more rows than the file holds"},
      {NadconHeaderResult::kMismatch, nullptr, ""},
      {NadconHeaderResult::kDamaged, "stpaul.las", "stpaul.las is damaged: cannot be read"},
      {NadconHeaderResult::kRead, nullptr, nullptr},
  };

  testing::MessageRecorder recorder;
  const NadconHeaderOutcomes outcomes = NadconReadHeaders(TemplateDir());
  std::string report = "kept\n";  // lines are appended
  const NadconGrids grids = LoadNadconGrids(TemplateDir(), &report);
  EXPECT_TRUE(recorder.messages().empty());

  std::string wantReport = "kept\n";
  for (int k = 0; k < kNadconAreaCount; ++k) {
    SCOPED_TRACE(kNames[k]);
    const Expected& e = kExpected[k];
    const bool registered = e.line == nullptr;
    EXPECT_EQ(outcomes[k].result, e.result);
    EXPECT_EQ(outcomes[k].path, e.file ? TemplateDir() + e.file : "");
    EXPECT_STREQ(outcomes[k].entry.name, kNames[k]);
    EXPECT_STREQ(grids.table[k].name, kNames[k]);
    EXPECT_EQ(outcomes[k].entry.columnCount, registered ? 30 : 0);
    EXPECT_EQ(grids.table[k].columnCount, registered ? 30 : 0);
    EXPECT_EQ(grids.nodes[k] == nullptr, !registered);
    if (e.line != nullptr) {
      wantReport += std::string(kNames[k]) + ": " +
                    (e.file ? TemplateDir() + e.line
                            : "the headers of " + PathOf(k, ".las") + " and " + PathOf(k, ".los") +
                                  " disagree") +
                    "\n";
    }
    // Inside the area: shifted by its constant, or outside every area.
    const NadconStep step = NadconShift(grids, true, 10.0 * k + 1.0, 1.0);
    EXPECT_EQ(step.status, registered ? kNadconShifted : kNadconOutside);
    if (registered) {
      EXPECT_EQ(step.latShift, k + 1.0);
    }
  }
  EXPECT_EQ(report, wantReport);
}

TEST_F(NadconGridSetTest, NoFilesGiveSevenLinesAndNoArea) {
  std::string report;
  const NadconGrids grids = LoadNadconGrids(TemplateDir(), &report);
  std::string want;
  for (int k = 0; k < kNadconAreaCount; ++k) {
    want += std::string(kNames[k]) + ": " + PathOf(k, ".las") + " not found\n";
    EXPECT_EQ(grids.table[k].columnCount, 0);
  }
  EXPECT_EQ(report, want);
  EXPECT_EQ(NadconShift(grids, false, 1.0, 1.0).status, kNadconOutside);
  LoadNadconGrids(TemplateDir(), nullptr);  // no report wanted
}

// The cache of a context: a pair read once is given again, by whatever
// spelling of its path (the file is not read again: a file written in its
// place since is not seen), and to LoadNadconGrids; a pair that could not
// be read is not kept, so that it is read once it is installed.
TEST_F(NadconGridSetTest, PairCacheReadsEachPairOnce) {
  WriteAllAreas();
  fs::remove(PathOf(1, ".los"));
  const NadconPairCache cache;
  std::string why;
  const std::shared_ptr<const NadconNodes> first = cache.Read(PathOf(0, ".las"), &why);
  ASSERT_NE(first, nullptr) << why;
  EXPECT_EQ(first->values.size(), 2u * 30 * 30);
  EXPECT_EQ(first->values[0], 1.0f);
  Write(0, ".las", GridBytes(0.0f, 9.0f));
  EXPECT_EQ(cache.Read(dir_.path() + "/template/./" + kNames[0] + ".las", &why), first);
  EXPECT_EQ(cache.Read(PathOf(1, ".las"), &why), nullptr);
  EXPECT_EQ(why, PathOf(1, ".los") + " not found");

  Write(1, ".los", GridBytes(10.0f, 2.0f));  // installed since
  std::string report;
  const NadconGrids grids = LoadNadconGrids(TemplateDir(), &report, &cache);
  EXPECT_EQ(report, "");
  EXPECT_EQ(grids.nodes[0], first);
  ASSERT_NE(grids.nodes[1], nullptr);
  EXPECT_EQ(cache.Read(PathOf(1, ".las"), &why), grids.nodes[1]);
}

// The published grids: points in and around each area, exact bounds, and
// points between areas.
class NadconPublishedTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string report;
    grids_ = new NadconGrids(LoadNadconGrids(std::string(ZONVERT_NADCON_GRIDS) + "/", &report));
    ASSERT_EQ(report, "");
  }
  static void TearDownTestSuite() {
    delete grids_;
    grids_ = nullptr;
  }

  // Per area: a fixed pseudo-random set over its bounds widened by two
  // spacings on each side (so some fall outside or in a neighbour), and
  // its four corners.
  static std::vector<std::pair<double, double>> Points(int perArea) {
    uint64_t seed = 0x2545F4914F6CDD1Du;
    auto next = [&seed]() {  // 53-bit uniform in [0, 1), fixed sequence
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      return static_cast<double>(seed >> 11) * 0x1.0p-53;
    };
    std::vector<std::pair<double, double>> points;
    for (const NadconArea& a : grids_->table) {
      const double margin = 2.0 * a.xSpacing;
      for (int i = 0; i < perArea; ++i) {
        points.emplace_back(a.xMin - margin + next() * (a.xMax - a.xMin + 2 * margin),
                            a.yMin - margin + next() * (a.yMax - a.yMin + 2 * margin));
      }
      for (double lon : {double{a.xMin}, double{a.xMax}}) {
        for (double lat : {double{a.yMin}, double{a.yMax}}) points.emplace_back(lon, lat);
      }
    }
    return points;
  }

  static NadconGrids* grids_;
};
NadconGrids* NadconPublishedTest::grids_ = nullptr;

// NadconShift gives the bits of the exports, forward and inverse, over the
// published grids; the exports' calls are interleaved so that each inverse
// follows a forward step at another point (in another area, mostly).
// Guards against any drift between the pure steps and the exports.
TEST_F(NadconPublishedTest, NadconShiftEqualsTheExportsBitForBit) {
  TempDir dir;
  const fs::path templateDir = fs::path(dir.path()) / "template";
  fs::create_directories(templateDir);
  for (const char* name : kNames) {
    for (const char* extension : {".las", ".los"}) {
      const std::string file = std::string(name) + extension;
      fs::create_symlink(fs::path(ZONVERT_NADCON_GRIDS) / file, templateDir / file);
    }
  }
  testing::ResetLibraryState();
  SetPath(dir.path().c_str());

  const std::vector<std::pair<double, double>> points = Points(300);
  const std::size_t n = points.size();
  int shifted[2] = {0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    const auto [lon, lat] = points[i];
    const auto [invLon, invLat] = points[(i * 7 + 3) % n];
    const std::string where = std::to_string(lon) + " " + std::to_string(lat);

    double outLon = -1.0, outLat = -2.0;
    int32_t status = -7;
    Nadcon27To83(lon, lat, &outLon, &outLat, &status);
    const NadconStep forward = NadconShift(*grids_, true, lon, lat);
    ASSERT_EQ(status, forward.status) << "forward " << where;
    if (status == kNadconShifted) {
      ++shifted[0];
      EXPECT_TRUE(SameBits(outLon, forward.lon) && SameBits(outLat, forward.lat))
          << "forward " << where;
    }

    Nadcon83To27(invLon, invLat, &outLon, &outLat, &status);
    const NadconStep inverse = NadconShift(*grids_, false, invLon, invLat);
    ASSERT_EQ(status, inverse.status) << "inverse " << invLon << " " << invLat;
    shifted[1] += status == kNadconShifted;
    EXPECT_TRUE(SameBits(outLon, inverse.lon) && SameBits(outLat, inverse.lat))
        << "inverse " << invLon << " " << invLat;
  }
  // The set reaches the grids of every area and also falls outside.
  EXPECT_GT(shifted[0], static_cast<int>(n) / 2);
  EXPECT_LT(shifted[0], static_cast<int>(n));
  EXPECT_GT(shifted[1], static_cast<int>(n) / 2);
  testing::ResetLibraryState();
}

// Eight threads shift the same points through one const grid set at once;
// every result equals the serial run bit for bit.
TEST_F(NadconPublishedTest, ManyThreadsShareOneGridSet) {
  constexpr int kThreads = 8;
  const std::vector<std::pair<double, double>> points = Points(150);
  const NadconGrids& grids = *grids_;
  auto run = [&grids, &points](std::vector<NadconStep>* out) {
    out->clear();
    for (const auto& [lon, lat] : points) {
      out->push_back(NadconShift(grids, true, lon, lat));
      out->push_back(NadconShift(grids, false, lon, lat));
    }
  };
  std::vector<NadconStep> serial;
  run(&serial);

  std::vector<std::vector<NadconStep>> results(kThreads);
  std::latch start(kThreads);  // all threads begin together
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&run, &start, out = &results[t]] {
      start.arrive_and_wait();
      run(out);
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(results[t].size(), serial.size());
    for (std::size_t i = 0; i < serial.size(); ++i) {
      ExpectSameStep(results[t][i], serial[i],
                     "thread " + std::to_string(t) + " step " + std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace zonvert
