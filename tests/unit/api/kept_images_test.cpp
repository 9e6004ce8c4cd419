#include "core/api/kept_images.h"

#include <gtest/gtest.h>

#include <string>

namespace zelvo::api {
namespace {

Bytes of(std::size_t size) { return Bytes(size, 0x42); }

TEST(KeptImages, TheLeastRecentlyUsedGoFirstPastTheBytesOrTheCount) {
  KeptImages kept(/*maxBytes=*/100, /*maxCount=*/3);
  kept.keep("a", "\"a\"", of(40));
  kept.keep("b", "\"b\"", of(40));
  ASSERT_NE(kept.find("a"), nullptr);  // used: "b" is now the oldest
  kept.keep("c", "\"c\"", of(40));     // 120 bytes: "b" goes
  EXPECT_EQ(kept.find("b"), nullptr);
  EXPECT_EQ(kept.bytes(), 80u);

  kept.keep("d", "\"d\"", of(1));
  kept.keep("e", "\"e\"", of(1));  // four pictures: the oldest of them, "a", goes
  EXPECT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.find("a"), nullptr);
  ASSERT_NE(kept.find("c"), nullptr);
  EXPECT_EQ(kept.find("c")->etag, "\"c\"");

  // Kept again under the same key: replaced, counted once.
  kept.keep("c", "\"c2\"", of(10));
  EXPECT_EQ(kept.bytes(), 12u);
  EXPECT_EQ(kept.find("c")->bytes, of(10));

  // A picture larger than the whole budget is not kept, and what was kept under its key goes.
  kept.keep("d", "\"big\"", of(101));
  EXPECT_EQ(kept.find("d"), nullptr);
  EXPECT_EQ(kept.size(), 2u);
  kept.erase("c");
  kept.erase("missing");
  EXPECT_EQ(kept.bytes(), 1u);
}

}  // namespace
}  // namespace zelvo::api
