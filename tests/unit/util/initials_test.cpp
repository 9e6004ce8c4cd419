#include "core/util/initials.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(Initials, FirstLettersOfTheFirstTwoWords) {
  struct Case {
    const char* name;
    const char* initials;
  };
  const Case cases[] = {
      {"  ada   lovelace byron", "AL"},
      {"zed@example.test", "Z"},  // a blank name falls back to the e-mail address: one letter
      {"", "?"},
      {"   ", "?"},
      {"Grace", "G"},
      {"émile zola", "ÉZ"},  // whole characters, upper-cased beyond ASCII
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(initialsOf(c.name), c.initials);
  }
}

}  // namespace
}  // namespace zelvo
