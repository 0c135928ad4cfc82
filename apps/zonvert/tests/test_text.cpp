// Numbers, angles and quoting of the tool's fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <cstdio>
#include <string>

#include "text.h"

namespace zonvert_cli {
namespace {

// A GeoJSON property is a number only where a JSON reader gives back the
// text as it was written.
TEST(IsNumberAsWritten, KeepsEveryDigitOfTheField) {
  const struct {
    const char* text;
    bool number;
  } cases[] = {
      {"101", true},      {"-0.25", true},    {"0", true},       {"100000", true},
      {"285.4", true},    {"0.1", true},      {"1.50", false},   {"285.40", false},
      {"007", false},     {"1E5", false},     {"1e5", false},    {"+3", false},
      {".5", false},      {"5.", false},      {"-", false},      {"", false},
      {"1,5", false},     {" 1", false},      {"0x10", false},   {"NaN", false},
      {"9007199254740993", false},            {"12345678901234567890", false},
      {"0.30000000000000004", true},          {"0.3000000000000000444", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNumberAsWritten(c.text), c.number) << c.text;
  }
}

TEST(ParseNumber, AcceptsPlainDecimalsOnly) {
  const struct {
    const char* text;
    bool decimal_comma;
    bool ok;
    double value;
  } cases[] = {
      {"12", false, true, 12.0},          {"-7.5", false, true, -7.5},
      {"+3e2", false, true, 300.0},       {".5", false, true, 0.5},
      {"34,05", true, true, 34.05},       {"-118,24", true, true, -118.24},
      {"", false, false, 0},              {"1.2.3", false, false, 0},
      {"inf", false, false, 0},           {"nan", false, false, 0},
      {"0x1p3", false, false, 0},         {"12a", false, false, 0},
      {"+-1", false, false, 0},           {"1e999", false, false, 0},
      {"34,05", false, false, 0},         {"1.234,5", true, false, 0},
      {"34.05", true, false, 0},          {" 12", false, false, 0},
  };
  for (const auto& c : cases) {
    double value = -1.0;
    EXPECT_EQ(ParseNumber(c.text, c.decimal_comma, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

TEST(ParseAngle, ReadsDegreesMinutesSecondsWithLettersAndSigns) {
  const double la = 34.0 + 3.0 / 60 + 13.3 / 3600;
  const double lo = -(118.0 + 14.0 / 60 + 37.2 / 3600);
  const struct {
    const char* text;
    Axis axis;
    bool ok;
    double value;
  } cases[] = {
      {"34\xC2\xB0" "03'13.3\"N", Axis::kLatitude, true, la},
      {"34d03'13.3\"N", Axis::kLatitude, true, la},
      {"34d03m13.3s", Axis::kLatitude, true, la},
      {"N 34\xC2\xB0 03' 13.3\"", Axis::kLatitude, true, la},
      {"34\xC2\xB0" "03'13.3\"S", Axis::kLatitude, true, -la},
      {"-118:14:37.2", Axis::kLongitude, true, lo},
      {"118\xC2\xB0" "14'37.2\"W", Axis::kLongitude, true, lo},
      {"W118d14m37.2s", Axis::kLongitude, true, lo},
      // The marks as the single bytes of a Windows-1252 file.
      {"34\xB0" "03'13.3\"N", Axis::kLatitude, true, la},
      {"118\xBA" "14\x92" "37.2\x94W", Axis::kLongitude, true, lo},
      {"118\xE2\x80\xB2", Axis::kLongitude, false, 0},  // minutes mark where degrees go
      {"34\xC2\xB0" "03.5'N", Axis::kLatitude, true, 34.0 + 3.5 / 60},
      {"34.5S", Axis::kLatitude, true, -34.5},
      {"-118.2437", Axis::kLongitude, true, -118.2437},
      {"34d03'13.3\"E", Axis::kLatitude, false, 0},  // a longitude letter on a latitude
      {"118d14'37.2\"N", Axis::kLongitude, false, 0},
      {"-34d03'N", Axis::kLatitude, false, 0},       // sign and letter
      {"34d61'N", Axis::kLatitude, false, 0},        // 61 minutes
      {"34d03'60\"N", Axis::kLatitude, false, 0},
      {"34.5d03'N", Axis::kLatitude, false, 0},      // decimals before the last part
      {"34:", Axis::kLatitude, false, 0},
      {"34:03", Axis::kLatitude, true, 34.05},
      {"thirty-four", Axis::kLatitude, false, 0},
      {"N", Axis::kLatitude, false, 0},
      {"", Axis::kLatitude, false, 0},
  };
  for (const auto& c : cases) {
    double value = -1.0;
    EXPECT_EQ(ParseAngle(c.text, c.axis, false, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_NEAR(value, c.value, 1e-12) << c.text;
    }
  }
  double value = 0.0;
  ASSERT_TRUE(ParseAngle("34d03'13,3\"N", Axis::kLatitude, true, &value));
  EXPECT_NEAR(value, la, 1e-12);
}

// A refused angle is told what is wrong with it; an accepted one has no
// problem.  Which texts look like a mistyped angle (a bad value on the
// command line, not a file name) and which do not.
TEST(AngleProblem, NamesWhatIsWrongWithARefusedAngle) {
  const struct {
    const char* text;
    Axis axis;
    const char* problem;  // "" where ParseAngle reads it
  } cases[] = {
      {"30\xC2\xB0" "16'61\"N", Axis::kLatitude, "seconds 61 are 60 or more"},
      {"97\xC2\xB0" "64'35\"W", Axis::kLongitude, "minutes 64 are 60 or more"},
      {"34d03'60.5\"N", Axis::kLatitude, "seconds 60.5 are 60 or more"},
      {"34d03'13.3\"E", Axis::kLatitude, "E is the hemisphere letter of a longitude"},
      {"N118d14'", Axis::kLongitude, "N is the hemisphere letter of a latitude"},
      {"-34d03'N", Axis::kLatitude, "a sign and a hemisphere letter together"},
      {"34.5d03'N", Axis::kLatitude, "a part after one with decimals"},
      {"34d03'13\"05N", Axis::kLatitude, "more parts than degrees, minutes and seconds"},
      {"34x03'N", Axis::kLatitude, "unexpected 'x' in '34x03\\'N'"},
      {"34\xC2\xB0" "03\xC2\xB0N", Axis::kLatitude, "unexpected '\xC2\xB0'"},
      {"34:", Axis::kLatitude, "degrees followed by a colon"},
      {"", Axis::kLatitude, "no value"},
      {"34d03'13.3\"N", Axis::kLatitude, ""},
      {"-118.2437", Axis::kLongitude, ""},
      {"97.7431W", Axis::kLongitude, ""},
  };
  for (const auto& c : cases) {
    const std::string problem = AngleProblem(c.text, c.axis, false);
    double value = 0.0;
    EXPECT_EQ(problem.empty(), ParseAngle(c.text, c.axis, false, &value)) << c.text;
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.text;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << ": " << problem;
    }
  }

  const struct {
    const char* text;
    bool angle;
  } looks[] = {
      {"30\xC2\xB0" "16'61\"N", true}, {"97d44m35sW", true}, {"34:03:13", true},
      {"97.7431W", true},              {"30\xE2\x80\xB2", true},
      {"30\xB0" "16'61\"N", true},
      {"survey.csv", false},           {"points", false},    {"N", false},
      {"1842022.08", false},           {"C:\\data\\30N", false}, {"30\xC3\xA9N", false},
      {"45.5e", false},  // a number's exponent cut short
  };
  for (const auto& c : looks) EXPECT_EQ(LooksLikeAngle(c.text), c.angle) << c.text;
}

TEST(FormatFixed, WritesAsPrintfDoes) {
  for (const double v : {0.0, -0.0004, 1977508.7049999, 12.5, -118.240906983, 1e20}) {
    for (const int d : {0, 3, 9}) {
      char expected[400];
      std::snprintf(expected, sizeof expected, "%.*f", d, v);
      char out[kMaxFixedWidth];
      EXPECT_EQ(std::string(out, FormatFixed(out, v, d)), expected) << v << " " << d;
    }
  }
  char out[kMaxFixedWidth];
  EXPECT_EQ(std::string(out, FormatFixed(out, -118.25, 2, true)), "-118,25");
  // Halves and near-halves of every size, where a product rounded in
  // doubles could round the other way.
  std::mt19937_64 random(15);
  for (int i = 0; i < 200000; ++i) {
    const int d = static_cast<int>(random() % 10);
    double v = std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 60));
    if (i % 3 == 0) v = (std::floor(v * std::pow(10.0, d)) + 0.5) / std::pow(10.0, d);
    if (i % 2 == 0) v = -v;
    char expected[400];
    std::snprintf(expected, sizeof expected, "%.*f", d, v);
    ASSERT_EQ(std::string(out, FormatFixed(out, v, d)), expected) << v << " " << d;
  }
}

TEST(FormatFixed, WritesEdgesAsPrintfDoes) {
  // Every number of decimals the quick way takes (0 to 9) and two it does
  // not, on the edges of its ways: signed zeros, ties that are exact in
  // binary (printf rounds them to even), integer parts at 10^8 and past it
  // after rounding, the bound of the product, the smallest and largest
  // doubles, and what is no number.
  const double values[] = {0.0,
                           -0.0,
                           0.5,
                           1.5,
                           2.5,
                           -2.5,
                           0.125,
                           0.375,
                           1e-320,
                           -2.2250738585072014e-308,
                           9.9995,
                           99999999.0,
                           99999999.4999,
                           99999999.5,
                           99999999.9995,
                           -99999999.99999999,
                           100000000.0,
                           123456789.0625,
                           4.5e15,
                           4503599627370495.5,
                           9007199254740993.0,
                           1e22,
                           -1.7976931348623157e308,
                           500000.0005,
                           5273621.8465,
                           -118.2409069835,
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (const double v : values) {
    for (int d = 0; d <= 11; ++d) {
      char expected[400];
      std::snprintf(expected, sizeof expected, "%.*f", d, v);
      char out[kMaxFixedWidth];
      const std::string got(out, FormatFixed(out, v, d));
      if (std::isnan(v)) {
        EXPECT_EQ(got.find("nan"), got.size() - 3) << got;  // printf may write "-nan"
      } else {
        EXPECT_EQ(got, expected) << v << " " << d;
      }
      std::string comma = expected;
      std::replace(comma.begin(), comma.end(), '.', ',');
      if (!std::isnan(v)) {
        EXPECT_EQ(std::string(out, FormatFixed(out, v, d, true)), comma);
      }
    }
  }
}

TEST(ParseNumber, ReadsAsFromCharsDoes) {
  std::mt19937_64 random(27);
  for (int i = 0; i < 200000; ++i) {
    char text[64];
    const int d = static_cast<int>(random() % 18);
    std::snprintf(text, sizeof text, "%.*f", d,
                  std::ldexp(static_cast<double>(random() >> 11), -static_cast<int>(random() % 50)));
    double expected = 0.0, got = 1.0;
    std::from_chars(text, text + std::strlen(text), expected);
    ASSERT_TRUE(ParseNumber(text, false, &got)) << text;
    ASSERT_EQ(got, expected) << text;
  }
}

// What std::from_chars reads from the whole of `text` (a '+' before it
// dropped), when it reads all of it to a finite number.
bool FromChars(std::string_view text, double* value) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
  }
  const char* const end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && std::isfinite(*value);
}

TEST(ParseNumber, ReadsEdgesAsFromCharsDoes) {
  // The bounds of the quick way (2^53, 19 significant digits, powers of
  // ten -22..22) and beyond them, ties of binary rounding, zeros that are
  // not significant, exponents whole and half written, signed zeros, and
  // the smallest and largest doubles.
  const char* const texts[] = {
      "9007199254740992", "9007199254740993", "9007199254740995", "-9007199254740993",
      "900719925474099.3", "90071992547409.95", "1234567890123456789", "12345678901234567890",
      "0.1234567890123456789", "1e22", "1e23", "1e-22", "1e-23", "4.5e-22", "123.456e-20",
      "123.456e-21", "7e21", "8e22", "1.5e+3", "1E5", "-2.5E-3", "+.5e1", "5.e-1", ".5",
      "5.", "1e", "1e+", "1e-", "1e+-5", "1ee5", "e5", ".e5", "1.5e3.2", "1e5e", "1e0000000000005",
      "1e99999999999999999999", "1e-99999999999999999999", "0e400", "-0e-400", "-0", "-0.000",
      "+0.0e5", "0000000000000000000000012.5", "0.00000000000000000000001234", "-000.000123",
      "1.00000000000000011102230246251565404236316680908203125", "0.30000000000000004",
      "4.9e-324", "2.4e-324", "2.2250738585072011e-308", "1.7976931348623157e308",
      "1.7976931348623159e308", "1e400", "-1e400", "00", "0", "-", "+", ".", "", "+-1", "--1",
  };
  for (const char* text : texts) {
    double expected = 0.0, got = 0.0;
    const bool ok = FromChars(text, &expected);
    ASSERT_EQ(ParseNumber(text, false, &got), ok) << text;
    if (ok) {
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << " " << got;
    }
  }
}

TEST(ParseNumber, ReadsRandomDigitsAndExponentsAsFromCharsDoes) {
  // Up to 21 digits with leading zeros, the separator anywhere or nowhere,
  // signs, exponents around the bounds: every bit as from_chars reads it,
  // with a point and with a decimal comma.
  std::mt19937_64 random(26);
  for (int i = 0; i < 300000; ++i) {
    std::string text;
    if (random() % 4 == 0) text.push_back(random() % 2 ? '-' : '+');
    text.append(random() % 8 == 0 ? random() % 4 : 0, '0');
    const int digits = 1 + static_cast<int>(random() % 21);
    for (int k = 0; k < digits; ++k) text.push_back(static_cast<char>('0' + random() % 10));
    if (random() % 4 != 0) text.insert(text.size() - random() % (digits + 1), 1, '.');
    if (random() % 3 == 0) {
      text.push_back(random() % 2 ? 'e' : 'E');
      if (random() % 2) text.push_back(random() % 2 ? '-' : '+');
      text.append(std::to_string(random() % 40));
    }
    double expected = 0.0, got = 0.0;
    const bool ok = FromChars(text, &expected);
    ASSERT_EQ(ParseNumber(text, false, &got), ok) << text;
    if (ok) {
      ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
    }
    std::replace(text.begin(), text.end(), '.', ',');
    got = 0.0;
    ASSERT_EQ(ParseNumber(text, true, &got), ok) << text;
    if (ok) {
      ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text;
    }
  }
}

TEST(FormatDms, RoundsOnceAndCarries) {
  const struct {
    double degrees;
    Axis axis;
    int decimals;
    const char* text;
  } cases[] = {
      {34.0 + 3.0 / 60 + 13.3 / 3600, Axis::kLatitude, 2, "34\xC2\xB0" "03'13.30\"N"},
      {-(118.0 + 14.0 / 60 + 37.2 / 3600), Axis::kLongitude, 1, "118\xC2\xB0" "14'37.2\"W"},
      {-(33.0 + 59.0 / 60 + 59.9999999 / 3600), Axis::kLatitude, 5, "34\xC2\xB0" "00'00.00000\"S"},
      {0.5 / 3600, Axis::kLongitude, 0, "0\xC2\xB0" "00'01\"E"},
  };
  for (const auto& c : cases) {
    char out[kMaxDmsWidth];
    const std::string text(out, FormatDms(out, c.degrees, c.axis, c.decimals));
    EXPECT_EQ(text, c.text);
    double back = 0.0;
    ASSERT_TRUE(ParseAngle(text, c.axis, false, &back)) << text;
    EXPECT_NEAR(back, c.degrees, 0.51 / 3600 / std::pow(10.0, c.decimals)) << text;
  }
}

TEST(Quote, EscapesWhatATerminalWouldObey) {
  EXPECT_EQ(Quote("abc"), "'abc'");
  EXPECT_EQ(Quote("a\x1b[2Jb"), "'a\\x1b[2Jb'");
  EXPECT_EQ(Quote("tab\there\r"), "'tab\\there\\r'");
  EXPECT_EQ(Quote("it's"), "'it\\'s'");
  EXPECT_EQ(Quote("34\xC2\xB0N"), "'34\xC2\xB0N'");   // UTF-8 kept
  EXPECT_EQ(Quote("\xC2\x9B" "1m"), "'\\xc2\\x9b1m'");  // C1 control (CSI)
  EXPECT_EQ(Quote("\xFF\xC0\x80"), "'\\xff\\xc0\\x80'");  // not UTF-8, overlong
  EXPECT_EQ(Quote(std::string(100, 'x'), 5), "'xxxxx...'");
}

}  // namespace
}  // namespace zonvert_cli
