/*
 * Helpers shared by the tests: a temporary directory deleted with its contents when the owning
 * object dies, file writing and reading, and a path built to a chosen length. MessageRecorder
 * redirects platform messages into one file-scope list, so only one recorder should be live at a
 * time. RunForward and RunInverse set the shared direction and units in gConversionState, then
 * call the routine that SelectProjection picks for gParamCache.activeCode, so a zone must be made
 * active first.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "legacy/conversion.h"
#include "platform/platform.h"
#include "zonvert.h"

namespace zonvert::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // TMPDIR is used only when it is set and non-empty; mkdtemp overwrites the XXXXXX in the
  // string's own buffer, which becomes the directory's path.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/zonvert-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing if removal fails.
  fs::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& relative, const std::string& contents) const {
  const fs::path full = fs::path(path_) / relative;
  // Creating parent directories lets `relative` contain subdirectories.
  fs::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out << contents;
  return full.string();
}

std::string PathOfLength(const TempDir& dir, std::size_t length) {
  std::string path = dir.path() + "/";
  const std::size_t first = path.size();
  while (path.size() < length) path += (path.size() - first) % 201 == 200 ? '/' : 'd';
  // A final '/' would end a component early; for example, a length of prefix plus 201 would end on
  // one, so it becomes 'd' instead.
  if (path.back() == '/') path.back() = 'd';
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

namespace {
std::vector<ShownMessage> gShown;
void Record(const char* caption, const char* text, platform::MessageIcon icon) {
  gShown.push_back({caption, text, icon});
}
}  // namespace

MessageRecorder::MessageRecorder() {
  // Messages left by an earlier recorder are dropped before capture starts.
  gShown.clear();
  platform::SetMessageSink(&Record);
}
MessageRecorder::~MessageRecorder() { platform::SetMessageSink(nullptr); }
const std::vector<ShownMessage>& MessageRecorder::messages() const { return gShown; }
void MessageRecorder::Clear() { gShown.clear(); }

ProjectionRoutine ActiveRoutine() {
  const ProjectionRoutine routine = SelectProjection(gParamCache.activeCode);
  // ADD_FAILURE fails the test without stopping it; callers get null and return 0.0 for both
  // outputs.
  if (routine == nullptr) ADD_FAILURE() << "zone code " << gParamCache.activeCode << " selects no routine";
  return routine;
}

Pair RunForward(double lat, double lon, int32_t inputUnits, int32_t outputUnits) {
  gConversionState.direction = kGeographicToGrid;
  gConversionState.inputUnits = inputUnits;
  gConversionState.outputUnits = outputUnits;
  double x = 0.0, y = 0.0;
  if (ProjectionRoutine routine = ActiveRoutine()) routine(&x, &y, &lat, &lon);
  return {x, y};
}

Pair RunInverse(double x, double y, int32_t inputUnits, int32_t outputUnits) {
  gConversionState.direction = kGridToGeographic;
  gConversionState.inputUnits = inputUnits;
  gConversionState.outputUnits = outputUnits;
  double lat = 0.0, lon = 0.0;
  if (ProjectionRoutine routine = ActiveRoutine()) routine(&x, &y, &lat, &lon);
  return {lat, lon};
}

void ExpectNothingWritten(ProjectionRoutine routine, const std::vector<int32_t>& directions,
                          double x, double y, double lat, double lon) {
  for (int32_t direction : directions) {
    SCOPED_TRACE(direction);
    gConversionState.direction = direction;
    double xOut = x, yOut = y, latOut = lat, lonOut = lon;
    routine(&xOut, &yOut, &latOut, &lonOut);
    EXPECT_EQ(xOut, x);
    EXPECT_EQ(yOut, y);
    EXPECT_EQ(latOut, lat);
    EXPECT_EQ(lonOut, lon);
  }
}

std::string RecordLine(int32_t code, const ZoneParams& record) {
  std::string line = std::to_string(code);
  for (double value : record.p) {
    char field[32];
    // %.17g prints enough digits for each double to read back bit for bit.
    std::snprintf(field, sizeof field, " %.17g", value);
    line += field;
  }
  return line + "\n";
}

void ResetLibraryState() {
  ResetConversionModule();
  NadconClean();
}

}  // namespace zonvert::testing
