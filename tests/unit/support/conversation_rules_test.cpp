/*
 * Checks the rules behind a support conversation: grouping messages under day labels, choosing the
 * footer, reading details out of notes, and merging fetched messages with those already held. The
 * tests pass the current time and the time zone in, so no result depends on the machine's clock.
 * Messages come from said and withPicture; describe and idsAndBytes turn results into short
 * strings that a table can list. SupportFieldLine is the one object under test that keeps state
 * between calls, so the steps of its test depend on their order.
 */
#include "core/support/conversation_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using models::SupportAuthor;
using models::SupportMessage;
using models::SupportStatus;

// A fixed zone keeps local midnight and the clock change at the same instants wherever the tests
// run.
const TimeZone kBerlin = *TimeZone::named("Europe/Berlin");

// Takes Berlin wall-clock time, so the offset follows the season: 15:00 on 10 June 2026 is 13:00
// UTC, while noon on 31 December 2025 is 11:00 UTC.
Instant berlinAt(int year, int month, int day, int hour, int minute = 0, int second = 0) {
  return kBerlin.instant({year, month, day, hour, minute, second});
}

// An absent time and an empty id are both valid input here: the transcript and merge tests use
// them for messages without a time or not yet known by an id.
SupportMessage said(std::string id, SupportAuthor author, std::optional<Instant> at, std::string body = "text") {
  return {.id = std::move(id), .author = author, .body = std::move(body), .at = at};
}

// The transcript as text: "[label]" for a separator, then the id with "(" where a group starts and ")" where it ends.
std::vector<std::string> describe(const std::vector<SupportTranscriptItem>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    // The label becomes an entry of its own before its message, so one item can add two strings:
    // "[Today]" and then "(a".
    if (item.dayLabel) out.push_back("[" + *item.dayLabel + "]");
    // A message alone in its group carries both marks, as in "(a)"; one inside a longer group
    // would show its bare id.
    out.push_back(std::string(item.startsGroup ? "(" : "") + item.message.id + (item.endsGroup ? ")" : ""));
  }
  return out;
}

// The ten-minute limit is exclusive: 9:00:00 and 9:09:59 are 599 seconds apart and share a group,
// while 9:09:59 and 9:19:59 are exactly 600 apart and do not. Midnight splits a group even at a
// gap of three minutes. A message without a time also breaks the run of days, so the dated message
// after it gets its "[Today]" again although the label was shown before.
TEST(ConversationTranscript, DaysAndGroupsFollowAuthorTenMinutesAndLocalMidnight) {
  // The expected labels hang on this date: 10 June is "Today", 9 June "Yesterday", 7 March needs
  // no year, and 31 December 2025 does.
  const Instant now = berlinAt(2026, 6, 10, 15);
  struct Case {
    const char* name;
    std::vector<SupportMessage> messages;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"9:59 apart share a group, 10:00 apart do not",
       {said("a", SupportAuthor::user, berlinAt(2026, 6, 10, 9)),
        said("b", SupportAuthor::user, berlinAt(2026, 6, 10, 9, 9, 59)),
        said("c", SupportAuthor::user, berlinAt(2026, 6, 10, 9, 19, 59))},
       {"[Today]", "(a", "b)", "(c)"}},
      {"another author starts a group; system messages are left out",
       {said("a", SupportAuthor::user, berlinAt(2026, 6, 10, 9)),
        said("s", SupportAuthor::system, berlinAt(2026, 6, 10, 9, 1)),
        said("b", SupportAuthor::admin, berlinAt(2026, 6, 10, 9, 2)),
        said("c", SupportAuthor::admin, berlinAt(2026, 6, 10, 9, 3))},
       {"[Today]", "(a)", "(b", "c)"}},
      {"across local midnight never together, whatever the gap",
       {said("a", SupportAuthor::user, berlinAt(2026, 6, 9, 23, 58)),
        said("b", SupportAuthor::user, berlinAt(2026, 6, 10, 0, 1))},
       {"[Yesterday]", "(a)", "[Today]", "(b)"}},
      {"a message without a time gets no separator and joins no group",
       {said("a", SupportAuthor::user, std::nullopt), said("b", SupportAuthor::user, berlinAt(2026, 6, 10, 9)),
        said("c", SupportAuthor::user, std::nullopt), said("d", SupportAuthor::user, berlinAt(2026, 6, 10, 9, 1))},
       {"(a)", "[Today]", "(b)", "(c)", "[Today]", "(d)"}},
      {"older days of this year and of another year",
       {said("a", SupportAuthor::admin, berlinAt(2025, 12, 31, 12)), said("b", SupportAuthor::admin, berlinAt(2026, 3, 7, 12))},
       {"[Dec 31, 2025]", "(a)", "[Mar 7]", "(b)"}},
      {"only system messages: nothing", {said("s", SupportAuthor::system, now)}, {}},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(describe(supportTranscript(one.messages, now, kBerlin)), one.expected) << one.name;
  }
}

TEST(ConversationTranscript, YesterdayIsTheCalendarDayBeforeEvenAcrossADaylightSavingChange) {
  // Berlin moved its clocks forward at 02:00 on 29 March 2026: that day had 23 hours.
  const Instant now = berlinAt(2026, 3, 30, 0, 30);
  // 00:10 on the 29th is 23 hours 20 minutes before now, because the hour from 02:00 to 03:00 was
  // skipped.
  EXPECT_EQ(supportDayLabel(berlinAt(2026, 3, 29, 0, 10), now, kBerlin), "Yesterday");
  // Now minus 24 hours falls on the 28th: that day is not yesterday.
  EXPECT_EQ(supportDayLabel(now - 24h, now, kBerlin), "Mar 28");
  // One hour back is 23:30 on the 29th, so a short gap can still be yesterday: the calendar day
  // decides, not the elapsed time.
  EXPECT_EQ(supportDayLabel(now - 1h, now, kBerlin), "Yesterday");
  EXPECT_EQ(supportDayLabel(now, now, kBerlin), "Today");
  // Exactly 24 hours on an ordinary day.
  const Instant noon = berlinAt(2026, 6, 10, 12);
  EXPECT_EQ(supportDayLabel(noon - 24h, noon, kBerlin), "Yesterday");
}

// The ended flag outranks the status: an open or solved conversation that has ended gets the
// closed bar. Without it, open and both waiting states keep the composer.
TEST(ConversationFooter, TheBarFollowsStatusAndEndedAndTheSendAreaWhatThereIsToSend) {
  struct Case {
    SupportStatus status;
    bool ended;
    SupportFooterKind kind;
  };
  for (const Case& one : std::vector<Case>{{SupportStatus::open, false, SupportFooterKind::composer},
                                           {SupportStatus::waitingUser, false, SupportFooterKind::composer},
                                           {SupportStatus::waitingAdmin, false, SupportFooterKind::composer},
                                           {SupportStatus::solved, false, SupportFooterKind::solved},
                                           {SupportStatus::closed, false, SupportFooterKind::closed},
                                           {SupportStatus::open, true, SupportFooterKind::closed},
                                           {SupportStatus::solved, true, SupportFooterKind::closed}}) {
    EXPECT_EQ(supportFooterKind(one.status, one.ended), one.kind) << static_cast<int>(one.status) << one.ended;
  }
  // A text passed in is shown as it stands; with none, the solved bar falls back to its own
  // sentence.
  EXPECT_EQ(supportNoticeText(SupportFooterKind::closed, "Too late to reopen."), "Too late to reopen.");
  EXPECT_EQ(supportNoticeText(SupportFooterKind::solved, std::nullopt),
            "Marked solved. If it is not, reopen it: that keeps everything we have already said.");

  // The last three bytes are U+2003, an em space, so blank means Unicode white space and not just
  // ASCII. With a true second argument even a blank text can be sent.
  EXPECT_FALSE(supportCanSend(" \n\t \xE2\x80\x83", false));
  EXPECT_TRUE(supportCanSend(" \n", true));
  EXPECT_TRUE(supportCanSend(" hi ", false));
  EXPECT_EQ(supportSendArea(false, false), SupportSendArea::none);
  EXPECT_EQ(supportSendArea(false, true), SupportSendArea::send);
  // The first argument wins: when it is true the spinner shows, whether or not the second is.
  EXPECT_EQ(supportSendArea(true, true), SupportSendArea::spinner);
  EXPECT_EQ(supportSendArea(true, false), SupportSendArea::spinner);
}

// The return value tells whether the height changed. Each measurement is compared with the height
// held at that moment, so the calls build on one another and cannot be reordered.
TEST(ConversationFieldLine, TakesAMeasurementOnlyBeyondHalfAPixelAndOnlyWhileMeasuring) {
  SupportFieldLine line;
  EXPECT_EQ(line.height(), 51);
  // 51.4 is only 0.4 from the starting 51 and is ignored; 51.6 is 0.6 away and is taken as
  // measured, without rounding.
  EXPECT_FALSE(line.measured(51.4, true));
  EXPECT_EQ(line.height(), 51);
  EXPECT_TRUE(line.measured(51.6, true));
  EXPECT_EQ(line.height(), 51.6);
  EXPECT_FALSE(line.measured(51.6, true));  // the rebuild measures the same: the loop ends
  EXPECT_FALSE(line.measured(80, false));   // measuring off: the height stays
  EXPECT_FALSE(line.measured(std::nullopt, true));
  EXPECT_EQ(line.height(), 51.6);
  // The field can shrink as well: 44 is 7.6 below the 51.6 held.
  EXPECT_TRUE(line.measured(44, true));
  EXPECT_EQ(line.height(), 44);
}

// A line splits at its colon only if the key before it has 1 to 24 characters; otherwise the whole
// line becomes the label with an empty value, as for the long sentence. The "Context:" heading and
// the blank line give no fact, and blanks around key and value go. Phone ids stay in the values,
// since removing them is the work of supportWithoutIds.
TEST(ConversationDetails, ContextFactsReadKeysOfOneTo24Characters) {
  const std::string notes =
      "Context:\nApp version: 2.3.1\nDevice: Pixel \xC2\xB7 dev_ab12 \xC2\xB7 running\nno colon and blank here\n\n"
      "This is a long sentence with a colon late in it: value\n  Region :  Frankfurt  ";
  const std::vector<SupportFact> expected{
      {"App version", "2.3.1"},
      {"Device", "Pixel \xC2\xB7 dev_ab12 \xC2\xB7 running"},
      {"no colon and blank here", ""},
      {"This is a long sentence with a colon late in it: value", ""},
      {"Region", "Frankfurt"},
  };
  EXPECT_EQ(supportContextFacts(notes), expected);
  EXPECT_TRUE(supportContextFacts("").empty());
  EXPECT_EQ(supportContextFacts(": x"), (std::vector<SupportFact>{{": x", ""}}));  // an empty key is no key
}

// An id counts only where a word starts, so mydev_ab12 stays. Separators left around a removed id
// in the middle become a single middle dot, even if they were commas: "Pixel, dev_a, dev_b,
// running" loses two ids and keeps one dot. Separators at the ends and emptied brackets go, while
// those between surviving parts, like the "|", are untouched.
TEST(ConversationDetails, WithoutIdsDropsPhoneIdsAndTheSeparatorsTheyLeave) {
  struct Case {
    std::string in;
    std::string out;
  };
  for (const Case& one : std::vector<Case>{
           {"Pixel \xC2\xB7 dev_ab12 \xC2\xB7 running", "Pixel \xC2\xB7 running"},
           {"(dev_ab12)", ""},
           {"dev_x-1_y", ""},
           {"Pixel (dev_ab12)", "Pixel"},
           {"dev_ab12, Pixel | running", "Pixel | running"},
           {"Pixel, dev_a, dev_b, running", "Pixel \xC2\xB7 running"},
           {"mydev_ab12 stays", "mydev_ab12 stays"},
           {"Monthly \xC2\xB7 $9.00", "Monthly \xC2\xB7 $9.00"},
           {"  plain  ", "plain"},
       }) {
    EXPECT_EQ(supportWithoutIds(one.in), one.out) << one.in;
  }
}

// Absent bytes stand for a picture that is listed without its content. The attachment id is the
// same in each message, so only the message id can tell two of them apart.
SupportMessage withPicture(std::string id, std::optional<std::vector<std::uint8_t>> bytes) {
  SupportMessage message = said(std::move(id), SupportAuthor::user, std::nullopt, "");
  message.attachment = models::SupportAttachment{.id = "at", .contentType = "image/png", .bytes = std::move(bytes)};
  return message;
}

// Shows whether bytes are present, not which ones; "-" stands for an empty id.
std::vector<std::string> idsAndBytes(const std::vector<SupportMessage>& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) {
    std::string text = m.id.empty() ? "-" : m.id;
    if (m.attachment) text += m.attachment->bytes ? "+bytes" : "+none";
    out.push_back(text);
  }
  return out;
}

// The fetched list sets the order, and a held message whose id it lacks, such as "mine", follows
// after it. Bytes pass from a held message to the fetched one with the same id only when the
// fetched one has none. An empty id matches nothing: it lends no bytes, and such a message is not
// carried over, which would show it twice.
TEST(ConversationMerge, FetchedOrderKeepsKnownBytesAndUnlistedSentRepliesStayAtTheEnd) {
  const std::vector<std::uint8_t> png{1, 2, 3};
  struct Case {
    const char* name;
    std::vector<SupportMessage> current;
    std::vector<SupportMessage> fetched;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {"a sent picture keeps its bytes",
       {withPicture("m1", png)}, {said("m0", SupportAuthor::admin, std::nullopt), withPicture("m1", std::nullopt)},
       {"m0", "m1+bytes"}},
      {"a reply not listed yet stays at the end",
       {said("m0", SupportAuthor::admin, std::nullopt), said("mine", SupportAuthor::user, std::nullopt)},
       {said("m0", SupportAuthor::admin, std::nullopt), said("new", SupportAuthor::admin, std::nullopt)},
       {"m0", "new", "mine"}},
      {"fetched bytes are taken as fetched", {withPicture("m1", png)}, {withPicture("m1", std::vector<std::uint8_t>{9})},
       {"m1+bytes"}},
      {"an id-less message never lends its bytes", {withPicture("", png)}, {withPicture("", std::nullopt)},
       {"-+none"}},
      {"id-less messages are not repeated", {said("", SupportAuthor::admin, std::nullopt)},
       {said("", SupportAuthor::admin, std::nullopt)}, {"-"}},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(idsAndBytes(supportMergeMessages(one.current, one.fetched)), one.expected) << one.name;
  }
  // Compares the content itself, which the "+bytes" mark above cannot show.
  EXPECT_EQ(supportMergeMessages(cases[0].current, cases[0].fetched)[1].attachment->bytes, png);

  // A send answered with an id replaces that id; one answered without keeps every id-less message.
  const std::vector<SupportMessage> current{said("", SupportAuthor::admin, std::nullopt),
                                            said("m1", SupportAuthor::user, std::nullopt)};
  EXPECT_EQ(idsAndBytes(supportWithSent(current, said("m1", SupportAuthor::user, std::nullopt))),
            (std::vector<std::string>{"-", "m1"}));
  EXPECT_EQ(idsAndBytes(supportWithSent(current, said("", SupportAuthor::user, std::nullopt))),
            (std::vector<std::string>{"-", "m1", "-"}));
}

// The sent text is removed only if the field still starts with it exactly; "Hello" does not start
// with "hello". Offsets then move back by the characters removed, leading blanks included: "hello
// \n more" loses 8, so 12 becomes 4. In "hi there" 3 go, so 1 stops at 0 and 8 becomes 5. The
// accented case loses 4 characters but 6 bytes, so counting bytes would put the caret at 0 instead
// of 2.
TEST(ConversationMerge, AfterSentKeepsWhatWasTypedMeanwhileAndMovesTheSelection) {
  struct Case {
    const char* name;
    TextEditValue value;
    std::string sent;
    TextEditValue expected;
  };
  const std::vector<Case> cases{
      {"unchanged: empty", {"hello", {5, 5}, std::nullopt}, "hello", {}},
      {"typed after: the rest without leading blanks", {"hello \n more", {12, 12}, std::nullopt}, "hello",
       {"more", {4, 4}, std::nullopt}},
      {"a selection moves back but not below 0", {"hi there", {1, 8}, std::nullopt}, "hi", {"there", {0, 5}, std::nullopt}},
      {"a negative offset stays", {"hi there", {-1, -1}, std::nullopt}, "hi", {"there", {-1, -1}, std::nullopt}},
      {"characters, not bytes", {"\xC3\xA9t\xC3\xA9 ok", {6, 6}, std::nullopt}, "\xC3\xA9t\xC3\xA9",
       {"ok", {2, 2}, std::nullopt}},
      {"edited before: unchanged", {"Hello", {5, 5}, std::nullopt}, "hello", {"Hello", {5, 5}, std::nullopt}},
  };
  for (const Case& one : cases) EXPECT_EQ(supportAfterSent(one.value, one.sent), one.expected) << one.name;
}

TEST(ConversationPage, NotesRatingFollowUpAndTheEndOfTheTranscript) {
  const std::vector<SupportMessage> messages{said("1", SupportAuthor::system, std::nullopt, "  App version: 2.3.1 \n"),
                                             said("2", SupportAuthor::user, std::nullopt, "Hello"),
                                             said("3", SupportAuthor::system, std::nullopt, "   "),
                                             said("4", SupportAuthor::system, std::nullopt, "Region: Frankfurt")};
  // Only system messages count as notes; each is trimmed, the blank one is dropped, and an empty
  // line joins the rest.
  EXPECT_EQ(supportNotes(messages), "App version: 2.3.1\n\nRegion: Frankfurt");

  // The same ticket is changed step by step below, so each expectation depends on the assignments
  // before it.
  models::SupportTicket ticket{.id = "tk_1", .number = "#42", .subject = "Slow", .status = SupportStatus::solved};
  EXPECT_TRUE(supportShowRating(ticket, std::nullopt));
  ticket.csatScore = 4;
  EXPECT_FALSE(supportShowRating(ticket, std::nullopt));
  EXPECT_TRUE(supportShowRating(ticket, 4));  // rated here: the thanks stay
  ticket.status = SupportStatus::open;
  ticket.csatScore.reset();
  EXPECT_FALSE(supportShowRating(ticket, std::nullopt));
  EXPECT_FALSE(supportShowRating(std::nullopt, 3));

  // The number is used with its own "#"; once it is empty, the id takes its place.
  EXPECT_EQ(supportFollowUpFirstLine(ticket), "Following on from conversation #42.\n\n");
  ticket.number.clear();
  EXPECT_EQ(supportFollowUpFirstLine(ticket), "Following on from conversation tk_1.\n\n");

  // The end begins 80 short of the maximum, inclusive: 1000 - 920 is 80, while 919 leaves 81. A
  // list with nothing to scroll counts as at its end.
  EXPECT_TRUE(supportAtEnd(920, 1000));
  EXPECT_FALSE(supportAtEnd(919, 1000));
  EXPECT_TRUE(supportAtEnd(0, 0));
}

}  // namespace
}  // namespace zelvo
