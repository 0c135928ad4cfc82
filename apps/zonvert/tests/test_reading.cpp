// Reading input: line ends found byte by byte, blocks of whole lines, a
// bound on the length of a line, and a converted block with such lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "pipeline.h"
#include "records.h"
#include "text.h"

namespace zonvert_cli {
namespace {

// The first CR or LF, found the plain way.
std::size_t PlainLineEnd(const std::string& text, std::size_t from) {
  const std::size_t at = text.find_first_of("\r\n", from);
  return at == std::string::npos ? text.size() : at;
}

TEST(FindLineEnd, FindsTheFirstCrOrLfAtEveryOffset) {
  // Line ends at every place of the eight-byte words and around them, with
  // bytes next to CR and LF in value (\x0b, \x0c, \x0e, \x8a, \x8d) that a
  // word test must not take for them.
  for (const char* end : {"\n", "\r", "\r\n"}) {
    for (std::size_t at = 0; at < 20; ++at) {
      for (std::size_t size = at; size < 26; ++size) {
        std::string text(size, 'x');
        for (std::size_t i = 0; i < size; ++i) text[i] = "\x0b\x0c\x0e\x8a\x8d\t a"[i % 8];
        text.insert(at, end);
        for (std::size_t from = 0; from <= at; ++from) {
          const char* found = FindLineEnd(text.data() + from, text.data() + text.size());
          EXPECT_EQ(static_cast<std::size_t>(found - text.data()), PlainLineEnd(text, from))
              << "end " << (end[0] == '\n' ? "LF" : "CR") << " at " << at << " from " << from;
        }
      }
    }
  }
}

TEST(NextLine, TakesEachLineEndOnceWhateverTheMix) {
  const struct {
    const char* text;
    const char* lines;  // content|line end length, per line
  } cases[] = {
      {"a\nb\r\nc\rd", "[a|1][b|2][c|1][d|0]"},
      {"\r\r\n\n\r", "[|1][|2][|1][|1]"},
      {"only", "[only|0]"},
      {"x\r", "[x|1]"},  // a final CR ends its line
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    std::size_t pos = 0, content_end = 0;
    std::string seen;
    while (pos < text.size()) {
      const std::size_t end = std::min(NextLine(text, pos, &content_end), text.size());
      seen.append(1, '[').append(text, pos, content_end - pos).append(1, '|');
      seen.append(std::to_string(end - content_end)).append(1, ']');
      pos = end;
    }
    EXPECT_EQ(seen, c.lines) << c.text;
  }
  EXPECT_EQ(UnfinishedTail("abc"), 3u);
  EXPECT_EQ(UnfinishedTail("a\r\r"), 1u);  // the last CR may get its LF; the one before ended a line
  EXPECT_EQ(UnfinishedTail(""), 0u);
}

// Reads `text` through a BlockReader with reads of `read_bytes` and blocks
// of `block_bytes`; returns the blocks joined, the long lines marked by a
// '#' before them, and checks that every block but the last ends a line.
std::string ReadAll(const std::string& text, std::size_t max_line, std::size_t read_bytes,
                    std::size_t block_bytes, bool* ok = nullptr, std::string* error = nullptr) {
  Source source{std::string(text)};
  BlockReader reader(&source, max_line, block_bytes, read_bytes);
  std::string joined;
  char last = 0;
  Block block;
  for (int guard = 0; guard < 100000; ++guard) {
    const bool read = reader.Next(&block);
    if (ok != nullptr) *ok = read;
    if (!read) {
      if (error != nullptr) *error = reader.error();
      break;
    }
    const std::string_view view = block.text.view();
    std::size_t cursor = 0;
    for (std::size_t at : block.long_lines) {
      EXPECT_LE(at, view.size());
      EXPECT_TRUE(at == 0 || view[at - 1] == '\n' || view[at - 1] == '\r') << "not a line start";
      joined.append(view.substr(cursor, at - cursor)).append("#");
      cursor = at;
    }
    joined.append(view.substr(cursor));
    // Blocks end lines, and a CR LF is never split between two.
    EXPECT_FALSE(last == '\r' && !view.empty() && view.front() == '\n') << "CR LF split";
    if (!view.empty()) last = view.back();
    if (reader.done()) break;
    EXPECT_TRUE(view.empty() || last == '\n' || last == '\r') << "block cut inside a line";
  }
  return joined;
}

// The content of every marked line dropped, as the converter drops it.
std::string DropMarked(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] == '#') i = PlainLineEnd(text, i + 1) - 1;
  }
  return out;
}

TEST(BlockReader, BoundsLinesWhereverTheReadsEnd) {
  const struct {
    const char* text;
    std::size_t max_line;
    const char* expected;  // '#' before a line reported too long, its content dropped
  } cases[] = {
      {"12345\n123456\n1\n", 5, "12345\n#\n1\n"},
      {"abc\r\n12345678901234567890\r\nok\r\n", 5, "abc\r\n#\r\nok\r\n"},
      {"12345678901234567890\rok\r", 5, "#\rok\r"},  // CR-only
      {"ok\n12345678901234567890", 5, "ok\n#\n"},    // at the end: a line end of its own
      {"12345678901234567890\r", 5, "#\r"},
      {"12345\r", 5, "12345\r"},                      // a final CR is no content
      {"12345\r\n", 5, "12345\r\n"},
      {"\xEF\xBB\xBF" "12345\nx\n", 5, "12345\nx\n"},  // the byte-order mark is no part of it
      {"\xEF\xBB\xBF" "123456\nx\n", 5, "#\nx\n"},
      {"\xEF\xBB" "x\n", 5, "\xEF\xBB" "x\n"},          // half a mark is
      {"x\n\xEF\xBB\xBF\n", 5, "x\n\xEF\xBB\xBF\n"},  // and one after the start
      {"", 5, ""},
      {"a\n\n\r\n\r", 1, "a\n\n\r\n\r"},
      {"ab\n\ncd\rx", 1, "#\n\n#\rx"},
      {"a\r12\n", 1, "a\r#\n"},  // a cut line's LF stays apart from the CR before it
      {"a\r12", 1, "a\r#\n"},
  };
  for (const auto& c : cases) {
    for (std::size_t read_bytes : {1, 2, 3, 7, 64}) {
      for (std::size_t block_bytes : {1, 4, 1024}) {
        EXPECT_EQ(DropMarked(ReadAll(c.text, c.max_line, read_bytes, block_bytes)), c.expected)
            << c.text << " reads of " << read_bytes << ", blocks of " << block_bytes;
      }
    }
  }
  // A long line read whole stays in its block, noted; one cut while it
  // was read is dropped and its line end kept.
  EXPECT_EQ(ReadAll("1\n123456\n1\n", 5, 64, 1024), "1\n#123456\n1\n");
  EXPECT_EQ(ReadAll("1\n123456\n1\n", 5, 1, 1024), "1\n#1\n1\n");
}

TEST(BlockReader, AgreesWithTheLinesOfTheWholeTextOnRandomInputs) {
  // Lines of every length around the bound, with LF, CR LF and CR (and so
  // CR then LF across two lines' ends), read in reads and blocks of random
  // sizes: the blocks keep every line no longer than the bound as it is
  // and mark every longer one, as the lines of the whole text say.
  std::mt19937 random(26);
  for (int round = 0; round < 3000; ++round) {
    const std::size_t max_line = 1 + random() % 12;
    std::string text;
    const int lines = static_cast<int>(random() % 30);
    for (int i = 0; i < lines; ++i) {
      const std::size_t length =
          random() % 8 == 0 ? max_line + 1 + random() % 40 : random() % (max_line + 2);
      for (std::size_t k = 0; k < length; ++k) text.push_back("xy 7"[random() % 4]);
      const char* const ends[] = {"\n", "\r\n", "\r", ""};
      text += ends[i + 1 < lines ? random() % 3 : random() % 4];
    }
    std::string expected;
    std::size_t pos = 0, content_end = 0;
    while (pos < text.size()) {
      const std::size_t end = std::min(NextLine(text, pos, &content_end), text.size());
      if (content_end - pos > max_line) {
        expected.push_back('#');
        expected.append(end > content_end ? std::string_view(text).substr(content_end, end - content_end)
                                          : std::string_view("\n"));
      } else {
        expected.append(text, pos, end - pos);
      }
      pos = end;
    }
    const std::size_t read_bytes = 1 + random() % 48;
    const std::size_t block_bytes = 1 + random() % 160;
    ASSERT_EQ(DropMarked(ReadAll(text, max_line, read_bytes, block_bytes)), expected)
        << Quote(text, 1000) << " bound " << max_line << ", reads of " << read_bytes
        << ", blocks of " << block_bytes;
  }
}

TEST(BlockReader, MemoryStaysWithinTheBoundOnAnEndlessLine) {
  // 8 MiB of one line read 1 KiB at a time: no block holds more than the
  // bound and a read, and the next line comes through.
  std::string text(8 << 20, 'x');
  text += "\n45 15\n";
  Source source(std::move(text));
  BlockReader reader(&source, 4096, 1 << 16, 1024);
  Block block;
  std::string joined;
  while (reader.Next(&block)) {
    EXPECT_LE(block.text.size(), (1u << 16) + 4096 + 1024);
    joined.append(block.text.view());
    if (reader.done()) break;
  }
  EXPECT_EQ(joined, "x\n45 15\n");
}

TEST(Sink, WritesEveryByteWhereWritebackIsAskedForOrRefused) {
  // Past two writeback requests, to a regular file and to /dev/null (which
  // refuses them): every byte arrives and no failure is reported.
  const std::string piece(kWritebackBytes / 2 + 3, 'x');
  const std::string path = ::testing::TempDir() + "zonvert-sink-writeback";
#if defined(_WIN32)
  const char* const null_device = "NUL";
#else
  const char* const null_device = "/dev/null";
#endif
  for (const char* name : {path.c_str(), null_device}) {
    std::FILE* file = std::fopen(name, "wb");
    ASSERT_NE(file, nullptr) << name;
    Sink sink(fileno(file));
    sink.StartWritebackAsItGoes();
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(sink.Write(piece)) << name;
    EXPECT_FALSE(sink.failed());
    std::fclose(file);
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::fseek(file, 0, SEEK_END);
  EXPECT_EQ(std::ftell(file), static_cast<long>(5 * piece.size()));
  std::fclose(file);
  std::remove(path.c_str());
}

TEST(BlockConverter, WritesALongLineAsABadLineWithoutItsContent) {
  Layout layout;
  layout.source = "in";
  const std::string blank_text = "1 2\n123456789 2 tail\n\r\n3 4\n";
  const std::size_t at[] = {4, 21};
  LongLines long_lines;
  long_lines.at = at;
  long_lines.count = 2;
  long_lines.limit = 8;
  for (const char delimiter : {' ', ','}) {
    layout.delimiter = delimiter;
    std::string text = blank_text;
    std::replace(text.begin(), text.end(), ' ', delimiter);
    BlockConverter converter;
    BlockResult result;
    struct Plus : Converter {
      void Convert(Batch* batch) const override {
        for (std::size_t i = 0; i < batch->n; ++i) batch->a[i] += 1000.0;
      }
      std::string StatusText(int) const override { return ""; }
    };
    converter.Run(layout, Plus(), text, 1, &result, long_lines);
    EXPECT_EQ(result.output, delimiter == ' ' ? "1001.000 2.000\n * *\n * *\r\n1003.000 4.000\n"
                                              : "1001.000,2.000\n,*,*\n,*,*\r\n1003.000,4.000\n");
    EXPECT_EQ(result.errors,
              "in:2: line longer than 8 bytes\nin:3: line longer than 8 bytes\n");
    EXPECT_EQ(result.bad, 2u);
    EXPECT_EQ(result.lines, 4u);
  }
}

TEST(RunInput, AnExceptionOfAWorkerComesOutAfterEveryThreadHasStopped) {
  // Out of memory in a conversion, with one thread and with workers: the
  // exception reaches the caller (the tool then reports it), no thread is
  // left running and nothing hangs.
  struct Failing : Converter {
    void Convert(Batch*) const override { throw std::bad_alloc(); }
    std::string StatusText(int) const override { return ""; }
  };
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "45 15\n";
  for (const unsigned jobs : {1u, 4u}) {
    Source source{std::string(text)};
    Sink out(-1), err(-1);
    RunTotals totals;
    Layout layout;
    layout.source = "in";
    EXPECT_THROW(RunInput(&source, LayoutRequest(), layout, Failing(), jobs, kMaxLineBytes, &out,
                          &err, &totals),
                 std::bad_alloc)
        << jobs << " jobs";
  }
}

}  // namespace
}  // namespace zonvert_cli
