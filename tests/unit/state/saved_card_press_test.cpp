// The kept form of a saved-card charge: what reads back as a press and what counts as absent.
#include "core/state/saved_card_press.h"

#include <gtest/gtest.h>

#include "core/api/dto/instant_text.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

TEST(SavedCardPressKept, OnlyWellFormedLivePressesReadBack) {
  const Instant now = api::parseInstant("2026-12-15T10:00:00Z").value();
  auto at = [](Instant instant) { return api::formatInstant(instant); };
  const json good{{"key", "idem_1"}, {"cents", 1200}, {"at", at(now - 1h)}, {"unanswered", true}};
  // Copies the good entry and changes a single field, so a row that does not read fails because of
  // that field alone.
  auto with = [&](const char* field, json value) {
    json kept = good;
    kept[field] = std::move(value);
    return kept;
  };
  struct Case {
    const char* name;
    json kept;
    bool reads;
  };
  // Both ends of the amount range count as valid, 100 and 50000 cents. The age limit is exclusive:
  // one second under 24 hours reads back, 24 hours exactly does not. An instant slightly in the
  // future is accepted, as with 299 s, but 10 minutes ahead is not.
  const std::vector<Case> cases = {
      {"well formed", good, true},
      {"100 cents", with("cents", 100), true},
      {"50000 cents", with("cents", 50000), true},
      {"99 cents", with("cents", 99), false},
      {"50001 cents", with("cents", 50001), false},
      {"cents as text", with("cents", "1200"), false},
      {"empty key", with("key", ""), false},
      {"no key", json{{"cents", 1200}, {"at", at(now)}}, false},
      {"unreadable instant", with("at", "yesterday"), false},
      {"299 s ahead", with("at", at(now + 299s)), true},
      {"10 minutes ahead", with("at", at(now + 10min)), false},
      {"just under a day old", with("at", at(now - 24h + 1s)), true},
      {"a day old", with("at", at(now - 24h)), false},
      {"not an object", json("idem_1"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Bad data has to come back as an empty result, since an exception here would fail the test.
    EXPECT_EQ(SavedCardPress::fromKept(c.kept, now).has_value(), c.reads);
  }
}

TEST(SavedCardPressKept, TheCardRoundTripsAndACardWithoutIdIsNone) {
  const Instant now = api::parseInstant("2026-12-15T10:00:00Z").value();
  SavedCardPress press{1500, "idem_2", api::ApiPaymentMethod(json{{"id", "pm_a"}, {"brand", "visa"}, {"last4", "4242"}}),
                       now, true};
  const json kept = press.toKept();
  // The card was built without a default mark, yet the kept form carries is_default as true. The
  // whole object is compared, so an added or missing field shows up here.
  EXPECT_EQ(kept["card"], (json{{"id", "pm_a"}, {"brand", "visa"}, {"last4", "4242"}, {"is_default", true}}));
  const std::optional<SavedCardPress> back = SavedCardPress::fromKept(kept, now);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->key, "idem_2");
  EXPECT_EQ(back->at, now);
  EXPECT_TRUE(back->unanswered);
  EXPECT_TRUE(back->sameCard(press.card));

  json noId = kept;
  // Losing the id costs only the card. The press itself still reads back, so its key is not lost
  // with it.
  noId["card"].erase("id");
  const std::optional<SavedCardPress> cardless = SavedCardPress::fromKept(noId, now);
  ASSERT_TRUE(cardless);
  EXPECT_FALSE(cardless->card);
  // No card matches no card, and never a real one such as pm_a.
  EXPECT_FALSE(cardless->sameCard(press.card));
  EXPECT_TRUE(cardless->sameCard(std::nullopt));
}

}  // namespace
}  // namespace zelvo
