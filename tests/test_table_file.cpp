// The shipped tables' field reading: the CSV split into views against the
// fields as written out by hand (quotes, doubled quotes, CR, a break at
// every place of an eight-byte step), and the decimal reader against
// std::from_chars bit for bit, its fast path and the texts it leaves to
// from_chars.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "zones/table_file.h"

namespace zonvert::table_file {
namespace {

std::vector<std::string> Views(std::string_view line) {
  std::vector<std::string_view> views;
  std::string scratch;
  SplitCsvViews(line, &views, &scratch);
  return std::vector<std::string>(views.begin(), views.end());
}

TEST(TableFile, SplitsFieldsAsWritten) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"empty line: one empty field", "", {""}},
      {"empty fields", ",,", {"", "", ""}},
      {"plain fields", "a,bc,def", {"a", "bc", "def"}},
      {"a comma inside quotes", "1,\"x, y\",2", {"1", "x, y", "2"}},
      {"a doubled quote", "\"say \"\"hi\"\"\",z", {"say \"hi\"", "z"}},
      {"quotes inside a field", "ab\"c,d\"e,f", {"abc,de", "f"}},
      {"a CR outside quotes is dropped", "a\r,b\r", {"a", "b"}},
      {"a CR inside quotes is kept", "\"a\rb\",c", {"a\rb", "c"}},
      {"a quote left open takes the rest", "a,\"b,c", {"a", "b,c"}},
      {"a quoted field after long plain ones", "0123456789abcdef,0123456789,\"q,r\",s",
       {"0123456789abcdef", "0123456789", "q,r", "s"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Views(c.line), c.fields) << c.what;
    EXPECT_EQ(SplitCsv(c.line), c.fields) << c.what;
  }
}

// A break at each place of the eight-byte steps: the field before it ends
// exactly there, whichever of the three breaks it is.
TEST(TableFile, FindsABreakAtEveryPlaceOfAStep) {
  for (std::size_t at = 0; at < 24; ++at) {
    for (const char breaker : {',', '"', '\r'}) {
      std::string line(at, 'x');
      line += breaker;
      line += "yz";
      const std::vector<std::string> fields = Views(line);
      const std::vector<std::string> expected =
          breaker == ',' ? std::vector<std::string>{std::string(at, 'x'), "yz"}
                         : std::vector<std::string>{std::string(at, 'x') + "yz"};
      EXPECT_EQ(fields, expected) << "break " << int(breaker) << " at " << at;
    }
  }
}

TEST(TableFile, ReadsDoublesAsFromChars) {
  const char* texts[] = {
      "0", "-0", "0.0", "-0.0", "1", "-80.0", "180", "45.74", "-179.999999",
      "0.1", "0.3", "123456789012345", "12345678901234.5", "0.000000000000001",
      "9007199254740993",     // 16 digits: left to from_chars
      "0.003342773182174806", // a flattening: left to from_chars
      "6378137.0", "298.257223563", "007.50", "1e5", "1.5E-3", "inf", "nan",
      "1.", ".5", "-.5", "+1", "-", "", "1.5.2", "12x", "1,5", " 1", "1 ", "--1", "1e400",
  };
  for (const char* text : texts) {
    const std::string_view t(text);
    double expected = -1.0;
    const auto [next, ec] = std::from_chars(t.data(), t.data() + t.size(), expected);
    const bool reads = ec == std::errc() && next == t.data() + t.size();
    double value = -1.0;
    ASSERT_EQ(ReadDouble(t, &value), reads) << "'" << text << "'";
    if (!reads) continue;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::memcpy(&a, &value, sizeof a);
    std::memcpy(&b, &expected, sizeof b);
    EXPECT_EQ(a, b) << "'" << text << "'";
  }
}

// The check value of the CRC-32 of zlib, and any text summed in two pieces
// as in one, wherever it is cut (the sixteen-byte steps and the bytes
// after them meet at every place).
TEST(TableFile, SumsCrc32AsZlib) {
  EXPECT_EQ(Crc32(0, "123456789"), 0xCBF43926u);
  EXPECT_EQ(Crc32(0, ""), 0u);
  std::string text;
  for (int i = 0; i < 70; ++i) text += static_cast<char>(i * 37 + 11);
  // Bit by bit, as the polynomial defines it.
  std::uint32_t bitwise = ~0u;
  for (const char c : text) {
    bitwise ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) bitwise = (bitwise >> 1) ^ (0xEDB88320u & (0u - (bitwise & 1u)));
  }
  EXPECT_EQ(Crc32(0, text), ~bitwise);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    const std::string_view whole(text);
    EXPECT_EQ(Crc32(Crc32(0, whole.substr(0, cut)), whole.substr(cut)), ~bitwise) << cut;
  }
}

}  // namespace
}  // namespace zonvert::table_file
