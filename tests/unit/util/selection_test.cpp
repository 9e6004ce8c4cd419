#include "core/util/selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zelvo {
namespace {

struct Changed {
  std::vector<std::string> ids;  // none: everything
};

TEST(SelectionTest, WakesOnlyWhenTheSelectedValueChanges) {
  EventStream<Changed> notices;
  std::map<std::string, int> values;
  int woken = 0;
  Selection<Changed, int> selection(notices, [&] { return values["a"]; }, [&] { ++woken; });
  EXPECT_EQ(selection.value(), 0);

  notices.emit({{"a"}});
  EXPECT_EQ(woken, 0) << "a notice that changed nothing it reads";
  values["a"] = 3;
  notices.emit({{"b"}});
  EXPECT_EQ(woken, 1) << "without a filter every notice is looked at";
  EXPECT_EQ(selection.value(), 3);
}

TEST(SelectionTest, AFilterSkipsNoticesOfOtherIdsAndUncomparableValuesWakeOnEachConcern) {
  struct Record {
    int n = 0;  // no operator==
  };
  EventStream<Changed> notices;
  Record record;
  int woken = 0;
  auto concernsA = [](const Changed& change) {
    return change.ids.empty() || std::find(change.ids.begin(), change.ids.end(), "a") != change.ids.end();
  };
  auto selection = select(notices, [&] { return record; }, [&] { ++woken; }, concernsA);
  notices.emit({{"b"}});
  EXPECT_EQ(woken, 0);
  notices.emit({{"a"}});
  notices.emit({});
  EXPECT_EQ(woken, 2);
}

TEST(SelectionTest, DroppingTheSelectionEndsTheWatch) {
  EventStream<Changed> notices;
  int value = 0;
  int woken = 0;
  {
    auto selection = select(notices, [&] { return value; }, [&] { ++woken; });
    auto moved = std::move(selection);
    value = 1;
    notices.emit({});
    EXPECT_EQ(woken, 1) << "a moved selection keeps watching";
  }
  value = 2;
  notices.emit({});
  EXPECT_EQ(woken, 1);
}

}  // namespace
}  // namespace zelvo
