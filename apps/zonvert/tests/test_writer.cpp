// The GeoJSON output's property types: which texts are numbers, and the
// features held until each column's type is known.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "writer.h"

namespace zonvert_cli {
namespace {

TEST(IsJsonNumber, JsonGrammarWithDigitsADoubleKeeps) {
  const struct {
    const char* text;
    bool number;
  } cases[] = {
      {"0", true},       {"-0", true},          {"149.2", true},     {"171.0", true},
      {"-97.7431", true}, {"1e5", true},        {"2.5E-3", true},    {"0.000123", true},
      {"123456789012345", true},                {"1234567890123456", false},  // a parcel number
      {"1.00000000000000000", true},            {"0.1234567890123456", false},
      {"100000000000000000000", false},         {"", false},          {"-", false},
      {"007", false},    {"+1", false},         {"1.", false},       {".5", false},
      {"1,5", false},    {"1e", false},         {"1e9999", false},   {"NaN", false},
      {"inf", false},    {"0x10", false},       {" 1", false},       {"1 ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsJsonNumber(c.text), c.number) << c.text;
}

// What the writer holds: deferred values of fields 0 (numbers only), 1
// (numbers and text), 2 (empty only) and 3 (numbers, one empty).
std::string Held() {
  std::string held;
  const auto value = [&](int field, const std::string& text) {
    held += kDeferredMark + std::to_string(field) + kDeferredEnd + text;
  };
  held += "{\"a\":";
  value(0, "1.50");
  held += ",\"b\":";
  value(1, "-2e3");
  held += ",\"c\":";
  value(2, "");
  held += ",\"d\":";
  value(3, "");
  held += "}\n{\"a\":";
  value(0, "7");
  held += ",\"b\":\"x\",\"c\":";
  value(2, "");
  held += ",\"d\":";
  value(3, "12");
  held += "}";
  return held;
}

TEST(DeferredOutput, EachColumnOneTypeInMemoryAndThroughAFile) {
  const std::vector<unsigned char> kinds = {kColumnNumber, kColumnNumber | kColumnText, 0,
                                            kColumnNumber};
  const std::string expected =
      "{\"a\":1.50,\"b\":\"-2e3\",\"c\":\"\",\"d\":null}\n"
      "{\"a\":7,\"b\":\"x\",\"c\":\"\",\"d\":12}";
  const std::string held = Held();
  // In memory; through a file read back in pieces of every size up to a
  // mark's length, so that marks and values are cut between pieces.
  const struct {
    std::size_t memory, piece;
  } cases[] = {{1 << 20, 1 << 20}, {0, 1}, {5, 2}, {8, 3}, {16, 7}};
  for (const auto& c : cases) {
    DeferredOutput deferred(c.memory, c.piece);
    for (std::size_t at = 0; at < held.size(); at += 5) deferred.Append(held.substr(at, 5));
    std::string written, error;
    ASSERT_TRUE(deferred.Replay(kinds, [&](std::string_view text) {
      written.append(text);
      return true;
    }, &error)) << error;
    EXPECT_EQ(written, expected) << "memory " << c.memory << ", pieces " << c.piece;
  }
  // A failed write stops the replay.
  DeferredOutput deferred;
  deferred.Append(held);
  std::string error;
  EXPECT_FALSE(deferred.Replay(kinds, [](std::string_view) { return false; }, &error));
}

}  // namespace
}  // namespace zonvert_cli
