/*
 * Exercises the rules that turn support tickets into a list: the search filter, the split into
 * attention rows and the rest, the paging count, and the footer and texts around them. Tickets are
 * built in memory by small helpers, and the results are reduced to ids or to one string per row,
 * so a single comparison covers content, order and grouping. In the paging checks the count
 * returned by supportNextShownCount is fed back into supportListEntries and then into itself. The
 * tests share no state and can run in any order.
 */
#include "core/support/support_list_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo {
namespace {

using models::SupportCategory;
using models::SupportStatus;
using models::SupportTicket;

// With the defaults a ticket is open and read, which puts it among the rows that need no
// attention.
SupportTicket listTicket(std::string id, SupportStatus status = SupportStatus::open, bool unread = false,
                         SupportCategory category = SupportCategory::other,
                         std::optional<std::string> device = std::nullopt) {
  // The id is copied, not moved: the subject initialiser runs after it and still reads the
  // parameter.
  return {.id = id, .subject = "Subject " + id, .status = status, .category = category,
          .deviceId = std::move(device), .unread = unread};
}

// Ids run upwards from the start number, so readTickets(30) ends at "r29" and the last id in a
// result tells how far the list reached.
std::vector<SupportTicket> readTickets(int count, int from = 0) {
  std::vector<SupportTicket> tickets;
  for (int i = 0; i < count; ++i) tickets.push_back(listTicket("r" + std::to_string(from + i)));
  return tickets;
}

// Keeps the order of the tickets, so comparing ids also checks that a filter does not reorder
// them.
std::vector<std::string> idsOf(const std::vector<SupportTicket>& tickets) {
  std::vector<std::string> ids;
  for (const SupportTicket& ticket : tickets) ids.push_back(ticket.id);
  return ids;
}

// The list as text: headings as "# text (count)", conversations by id with [ and ] at the group's ends.
std::vector<std::string> describe(const std::vector<SupportListEntry>& entries) {
  std::vector<std::string> out;
  for (const SupportListEntry& entry : entries) {
    // The ticket is dereferenced only when there is no heading, so every entry without a heading
    // must carry one.
    if (entry.heading) {
      out.push_back("# " + *entry.heading + " (" + std::to_string(entry.count) + ")");
    } else {
      // A group of one row is both first and last and gets both brackets, as in "[u]".
      out.push_back((entry.first ? "[" : "") + entry.ticket->id + (entry.last ? "]" : ""));
    }
  }
  return out;
}

TEST(SupportListRules, MatchingLooksAtSubjectLabelsAndTheListedPhoneOnly) {
  // "b" has the device category but no phone, and "c" has both, so "phone" can find the two only
  // through the category label. The id "ph_gone" of "d" contains "gone", yet that search must stay
  // empty because raw device ids are not searched.
  std::vector<SupportTicket> tickets = {
      {.id = "a", .subject = "Café screen frozen", .status = SupportStatus::open},
      {.id = "b", .subject = "Billing", .status = SupportStatus::waitingUser, .category = SupportCategory::device},
      {.id = "c", .subject = "x", .category = SupportCategory::device, .deviceId = "ph_bench"},
      {.id = "d", .subject = "y", .status = SupportStatus::solved, .deviceId = "ph_gone"},
  };
  const SupportPhoneName names = [](const std::string& id) -> std::optional<std::string> {
    if (id == "ph_bench") return "Test Bench";
    return std::nullopt;
  };
  const struct {
    std::string search;
    std::vector<std::string> ids;
  } cases[] = {
      {"", {"a", "b", "c", "d"}},
      {"   ", {"a", "b", "c", "d"}},
      {"  CAFÉ ", {"a"}},           // trimmed, lower-cased beyond ASCII
      {"phone", {"b", "c"}},        // the device category's label
      {"waiting on", {"b"}},        // the status label
      {"bench", {"c"}},             // the listed phone's name
      {"gone", {}},                 // a phone not in the list is not searched
      {"solved", {"d"}},
      {"nothing like it", {}},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE("search \"" + one.search + "\"");
    EXPECT_EQ(idsOf(supportMatching(tickets, one.search, names)), one.ids);
  }
  // A null lookup is accepted. Ticket "c" matched "bench" only by its phone's name, so nothing is
  // left to find.
  EXPECT_EQ(idsOf(supportMatching(tickets, "bench", nullptr)), std::vector<std::string>{});
}

TEST(SupportListRules, EntriesGroupWhatNeedsAttentionAndPageTheRest) {
  std::vector<SupportTicket> oneUnreadAndThirty = readTickets(30);
  // Placed between "r2" and "r3", so it can come first in the result only if the grouping lifts it
  // out of the read tickets.
  oneUnreadAndThirty.insert(oneUnreadAndThirty.begin() + 3, listTicket("u", SupportStatus::open, true));
  std::vector<SupportTicket> twoUnread = {listTicket("u1", SupportStatus::open, true),
                                          listTicket("u2", SupportStatus::closed, true)};
  // The two kinds are interleaved to show that each group keeps the order of the input: "w" before
  // "s", "r0" before "r1".
  std::vector<SupportTicket> attentionKinds = {listTicket("r0"), listTicket("w", SupportStatus::waitingUser),
                                               listTicket("s", SupportStatus::solved, true), listTicket("r1")};

  auto entries = describe(supportListEntries(twoUnread, 25));
  EXPECT_EQ(entries, (std::vector<std::string>{"[u1", "u2]"})) << "attention alone: no heading";

  entries = describe(supportListEntries(attentionKinds, 25));
  EXPECT_EQ(entries, (std::vector<std::string>{"# Requires your attention (2)", "[w", "s]", "# Everything else (2)",
                                               "[r0", "r1]"}))
      << "waiting on the user while read, and unread while solved, both need attention";

  // The entries become strings within this one expression, while the temporary ticket list is
  // still alive.
  entries = describe(supportListEntries(readTickets(30), 25));
  ASSERT_EQ(entries.size(), 25u) << "nothing needs attention: one group up to the shown count";
  EXPECT_EQ(entries.front(), "[r0");
  EXPECT_EQ(entries.back(), "r24]");

  entries = describe(supportListEntries(oneUnreadAndThirty, 25));
  // Heading, attention row, second heading, then 25 others: the shown count limits only the second
  // group, and neither headings nor attention rows use it up.
  ASSERT_EQ(entries.size(), 1u + 1u + 1u + 25u);
  EXPECT_EQ(entries[0], "# Requires your attention (1)");
  EXPECT_EQ(entries[1], "[u]");
  EXPECT_EQ(entries[2], "# Everything else (25)") << "the number listed, not the total";
  EXPECT_EQ(entries.back(), "r24]");

  // Paging: one step raises the count to 50, which lists all thirty; then it stays.
  const std::size_t next = supportNextShownCount(oneUnreadAndThirty, 25);
  EXPECT_EQ(next, 50u);
  entries = describe(supportListEntries(oneUnreadAndThirty, next));
  EXPECT_EQ(entries[2], "# Everything else (30)");
  EXPECT_EQ(entries.back(), "r29]");
  // A count of 50 already covers the thirty others, so asking again returns it unchanged and
  // paging comes to an end.
  EXPECT_EQ(supportNextShownCount(oneUnreadAndThirty, next), next);
  EXPECT_EQ(supportNextShownCount(readTickets(25), 25), 25u) << "all others shown: no step";
  EXPECT_EQ(supportNextShownCount(twoUnread, 25), 25u) << "attention rows never page";
  EXPECT_TRUE(supportListEntries({}, 25).empty());
}

TEST(SupportListRules, SearchFieldFooterAndLines) {
  // Six tickets are the threshold. Below it the field shows only while its text is not empty, and
  // that text is taken untrimmed, unlike in matching, where blanks count as no search.
  EXPECT_FALSE(supportSearchShown(5, ""));
  EXPECT_TRUE(supportSearchShown(6, ""));
  EXPECT_TRUE(supportSearchShown(2, " ")) << "a typed text of blanks keeps the field";

  // Without tickets, the spinner stands until loading is done, and then the kept flag separates
  // empty from notKept. With tickets present, a load still running leaves space instead of the
  // spinner, and zero matches after loading give noMatch.
  const struct {
    bool loaded;
    bool kept;
    std::size_t tickets;
    std::size_t matches;
    SupportListFooter footer;
  } cases[] = {
      {false, true, 0, 0, SupportListFooter::spinner},
      {true, true, 0, 0, SupportListFooter::empty},
      {true, false, 0, 0, SupportListFooter::notKept},
      {false, true, 3, 3, SupportListFooter::space},  // held while a reload runs
      {true, true, 3, 0, SupportListFooter::noMatch},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(testing::Message() << one.loaded << one.kept << one.tickets << one.matches);
    EXPECT_EQ(supportListFooter(one.loaded, one.kept, one.tickets, one.matches), one.footer);
  }
  // The search is quoted exactly as typed, with its leading blank.
  EXPECT_EQ(supportNoMatchLine(" Lag"), "Nothing matches \u201c Lag\u201d.");
  // Zero gives no line at all, not a line with a zero in it.
  EXPECT_EQ(supportConversationsLine(0), std::nullopt);
  EXPECT_EQ(supportConversationsLine(1), "1 waiting for you");
  EXPECT_EQ(supportConversationsLine(3), "3 waiting for you");
  EXPECT_EQ(supportSeeAllTitle(6), "See all 6");
}

}  // namespace
}  // namespace zelvo
