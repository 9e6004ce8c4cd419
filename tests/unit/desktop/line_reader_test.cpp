/*
 * Checks that readLines splits a byte stream into lines, hands each to the callback in order and
 * finishes at the end of the stream.
 */
#include "core/desktop/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_task.h"

namespace zelvo {
namespace {

std::vector<std::string> readAll(const std::string& bytes) {
  // The stream gets its own copy of the bytes and releases it with g_free.
  GPtr<GInputStream> stream(g_memory_input_stream_new_from_data(g_memdup2(bytes.data(), bytes.size()),
                                                                static_cast<gssize>(bytes.size()), g_free));
  std::vector<std::string> lines;
  // Waits until reading is over, so the captured list is complete and outlives the callback.
  test::runTask(readLines(std::move(stream), [&](std::string line) { lines.push_back(std::move(line)); }));
  return lines;
}

TEST(LineReader, HandsOverEachLineAndEndsWithTheStream) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // A carriage return before the newline is dropped, but empty lines are kept. The final newline
  // adds no further line.
  const Case cases[] = {
      {"empty", "", {}},
      {"two lines", "{\"type\":\"focus\"}\n{\"type\":\"theme\"}\n", {"{\"type\":\"focus\"}", "{\"type\":\"theme\"}"}},
      {"last line unterminated", "a\nb", {"a", "b"}},
      {"carriage returns", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"text beyond ASCII", "Zelvo \xC2\xB7 caf\xC3\xA9\n", {"Zelvo \xC2\xB7 caf\xC3\xA9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readAll(c.bytes), c.lines);
  }
}

}  // namespace
}  // namespace zelvo
