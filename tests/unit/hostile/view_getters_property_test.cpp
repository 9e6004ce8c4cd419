// Every getter of every service-answer view, over random answers: the only failure that may escape is the
// views' own type error. Any other exception, or a crash, is a fault in the view.

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "support/view_getters.h"

namespace zelvo::api {
namespace {

// Answers of every kind a getter may meet, weighted towards the awkward ones.
class RandomAnswers {
 public:
  explicit RandomAnswers(unsigned seed) : random_(seed) {}

  // Draws up to 11 fields from the keys in the shared list, so getters often meet their own key
  // with a value of the wrong type. A key drawn twice is overwritten, which can leave fewer
  // fields.
  Json object(int depth) {
    Json out = Json::object();
    const std::size_t count = pick(12);
    for (std::size_t i = 0; i < count; ++i) out[test::kViewKeys[pick(test::kViewKeys.size())]] = value(depth + 1);
    return out;
  }

 private:
  Json value(int depth) {
    // From depth 3 on only the first seven cases can be drawn, which leaves out objects and filled
    // lists and so ends the recursion.
    switch (pick(depth < 3 ? 9 : 7)) {
      case 0:
        return nullptr;
      case 1:
        return pick(2) == 0;
      case 2:
        return integer();
      case 3:
        return real();
      case 4:
      case 5:
        return text();
      case 6:
        return Json::array();
      case 7:
        // Passes the depth unchanged because object() adds the level itself.
        return object(depth);
      default: {
        Json list = Json::array();
        for (std::size_t i = pick(4); i > 0; --i) list.push_back(pick(2) ? object(depth) : value(depth + 1));
        return list;
      }
    }
  }

  Json integer() {
    static const std::int64_t kIntegers[] = {
        0, 1, -1, 12, 300, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    // This value does not fit the signed table below, so it is drawn apart, one time in eight.
    if (pick(8) == 0) return std::numeric_limits<std::uint64_t>::max();
    return kIntegers[pick(std::size(kIntegers))];
  }

  Json real() {
    // Both 9.3e18 values lie just outside the signed 64-bit range, which ends near 9.22e18, and
    // 4.9e-324 is the smallest double above zero.
    static const double kReals[] = {0.5, -12.9, 1e300, -1e300, 9.3e18, -9.3e18, 1e-300, 4.9e-324};
    return kReals[pick(std::size(kReals))];
  }

  Json text() {
    static const char* const kTexts[] = {"",
                                         "true",
                                         "TRUE",
                                         "1",
                                         "x",
                                         "2024-03-01T10:00:00Z",
                                         "+999999-01-01",
                                         "20240301T1000",
                                         "1080 x 1920",
                                         "1080×1920",
                                         "h264",
                                         "month",
                                         "visa",
                                         "https://zelvo.cloud/x",
                                         "-5",
                                         "1e300"};
    if (pick(16) == 0) return std::string(10'000, 'a');
    return kTexts[pick(std::size(kTexts))];
  }

  // The bound must be at least 1: with 0 the subtraction would wrap round to the largest size_t.
  std::size_t pick(std::size_t below) { return std::uniform_int_distribution<std::size_t>(0, below - 1)(random_); }

  std::mt19937 random_;
};

TEST(ViewsOverRandomAnswers, OnlyTheirOwnTypeErrorEscapes) {
  for (const auto& [name, getters] : test::kViewGetters) {
    SCOPED_TRACE(name);
    // Seeded from the view's name rather than a random device, so each view has its own series,
    // which does not shift when other views are added or reordered.
    RandomAnswers answers(std::hash<std::string>{}(name));
    for (int round = 0; round < 300; ++round) {
      const JsonRef json = shareJson(answers.object(0));
      for (const test::Getter& getter : getters) {
        try {
          // The result is dropped on purpose; only what the getter throws matters here.
          getter(json);
        } catch (const JsonTypeError&) {
          // the one failure a view may give
        } catch (const std::exception& other) {
          ADD_FAILURE() << "round " << round << ": " << other.what() << " over " << json->dump();
          // Ends the whole test at the first fault, so one broken getter does not fill the output
          // with hundreds of dumps.
          return;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zelvo::api
