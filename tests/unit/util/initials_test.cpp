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

TEST(Initials, AccountInitialsAlsoSplitAddresses) {
  struct Case {
    const char* text;
    const char* initials;
  };
  const Case cases[] = {
      {"Bo Second", "BS"},
      {"zed@example.test", "ZE"},      // no dot before "@": the part and the domain
      {"ada.byron@x.test", "AB"},      // a dot before "@" splits the part itself
      {"  @@..  ", "?"},
      {"", "?"},
      {"\tóscar\n\nwilde", "ÓW"},    // any white space, whole characters
      {"solo", "S"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(accountInitials(c.text), c.initials);
  }
}

}  // namespace
}  // namespace zelvo
