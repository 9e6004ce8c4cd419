/*
 * Works out what a support conversation shows from its messages, status and typed text. Messages
 * by the system author are kept out of the transcript and gathered as notes instead, while the
 * others are labelled by day and grouped by author and time. Further functions choose the bottom
 * bar, merge fetched or just sent messages into the list, and clean up the text field after a
 * send. They return new values and leave their inputs alone; SupportFieldLine is the one that
 * remembers something, its last accepted height.
 */
#include "core/support/conversation_rules.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

#include "core/support/new_ticket_rules.h"
#include "core/text/rune_limit.h"
#include "core/util/civil_date.h"
#include "core/util/fmt.h"

namespace zelvo {

using models::SupportAuthor;
using models::SupportMessage;
using models::SupportStatus;

namespace {

// A running day number lets callers compare calendar days by plain subtraction, across month and
// year ends too.
std::int64_t localDayOf(Instant at, const TimeZone& zone) {
  const CivilTime civil = zone.civil(at);
  return daysFromCivil(civil.year, static_cast<unsigned>(civil.month), static_cast<unsigned>(civil.day));
}

// Every match of `pattern` in `text` replaced by `with`; GLib's expressions read UTF-8, so "·" is one character.
std::string replacedAll(const std::string& text, const char* pattern, const char* with) {
  GError* error = nullptr;
  GRegex* regex = g_regex_new(pattern, static_cast<GRegexCompileFlags>(0), static_cast<GRegexMatchFlags>(0), &error);
  if (!regex) {
    g_clear_error(&error);
    return text;
  }
  // The literal form inserts the replacement as it is, with no backslash references expanded.
  gchar* out = g_regex_replace_literal(regex, text.c_str(), static_cast<gssize>(text.size()), 0, with,
                                       static_cast<GRegexMatchFlags>(0), &error);
  g_regex_unref(regex);
  if (!out) {
    g_clear_error(&error);  // bytes that are no UTF-8: left as they are
    return text;
  }
  std::string result(out);
  g_free(out);
  return result;
}

// The two extra code points are the zero-width space and the byte order mark, which
// g_unichar_isspace does not count as space.
bool isBlankRune(gunichar c) { return g_unichar_isspace(c) || c == 0x200B || c == 0xFEFF; }

}  // namespace

// ---- The transcript

bool supportSameDay(Instant a, Instant b, const TimeZone& zone) { return localDayOf(a, zone) == localDayOf(b, zone); }

std::string supportDayLabel(Instant day, Instant now, const TimeZone& zone) {
  const std::int64_t shown = localDayOf(day, zone);
  const std::int64_t today = localDayOf(now, zone);
  if (shown == today) return "Today";
  // Tested before the year, so on 1 January the day before reads "Yesterday" and not a long date.
  if (shown == today - 1) return "Yesterday";
  if (zone.civil(day).year == zone.civil(now).year) return Fmt::date(day, zone);
  return Fmt::dateLong(day, zone);
}

bool supportTogether(const SupportMessage& a, const SupportMessage& b, const TimeZone& zone) {
  if (a.author != b.author || !a.at || !b.at) return false;
  if (!supportSameDay(*a.at, *b.at, zone)) return false;
  // The gap is taken in either order, and exactly ten minutes already separates. Messages at 23:58
  // and 00:03 were split above by the day.
  const auto gap = *a.at > *b.at ? *a.at - *b.at : *b.at - *a.at;
  return gap < std::chrono::minutes(10);
}

std::vector<SupportTranscriptItem> supportTranscript(const std::vector<SupportMessage>& messages, Instant now,
                                                     const TimeZone& zone) {
  // Filtering first makes the neighbours below the visible ones, so a system note between two
  // replies does not break their group.
  std::vector<const SupportMessage*> visible;
  for (const SupportMessage& message : messages)
    if (message.author != SupportAuthor::system) visible.push_back(&message);
  std::vector<SupportTranscriptItem> items;
  items.reserve(visible.size());
  for (std::size_t i = 0; i < visible.size(); ++i) {
    const SupportMessage& message = *visible[i];
    const SupportMessage* before = i > 0 ? visible[i - 1] : nullptr;
    const SupportMessage* after = i + 1 < visible.size() ? visible[i + 1] : nullptr;
    SupportTranscriptItem item{.message = message};
    if (message.at && (!before || !before->at || !supportSameDay(*before->at, *message.at, zone)))
      item.dayLabel = supportDayLabel(*message.at, now, zone);
    // Both edges use the same test on adjacent pairs, so a group's end always meets the next one's
    // start.
    item.startsGroup = !before || !supportTogether(*before, message, zone);
    item.endsGroup = !after || !supportTogether(message, *after, zone);
    items.push_back(std::move(item));
  }
  return items;
}

// ---- The bottom bar

SupportFooterKind supportFooterKind(SupportStatus status, bool ended) {
  if (ended || status == SupportStatus::closed) return SupportFooterKind::closed;
  if (status == SupportStatus::solved) return SupportFooterKind::solved;
  return SupportFooterKind::composer;
}

std::string supportNoticeText(SupportFooterKind kind, const std::optional<std::string>& error) {
  if (error) return *error;
  if (kind == SupportFooterKind::solved)
    return "Marked solved. If it is not, reopen it: that keeps everything we have already said.";
  return "This conversation is closed. Start a new one and we will pick it up from here.";
}

bool supportCanSend(std::string_view text, bool hasAttachment) { return hasAttachment || !trimmedText(text).empty(); }

SupportSendArea supportSendArea(bool busy, bool canSend) {
  if (busy) return SupportSendArea::spinner;
  return canSend ? SupportSendArea::send : SupportSendArea::none;
}

// Compares with the last accepted height, not the last measured one, so small changes add up: from
// 20, a 20.4 is ignored, but a following 20.6 is taken.
bool SupportFieldLine::measured(std::optional<double> boxHeight, bool measuring) {
  if (!measuring || !boxHeight || *boxHeight <= 0) return false;
  if (std::abs(*boxHeight - height_) <= 0.5) return false;
  height_ = *boxHeight;
  return true;
}

// ---- The details

std::vector<SupportFact> supportContextFacts(std::string_view notes) {
  std::vector<SupportFact> facts;
  std::size_t start = 0;
  // The last line has no newline, so its end is the size and the next start is one past it, which
  // ends the loop.
  while (start <= notes.size()) {
    const std::size_t end = std::min(notes.find('\n', start), notes.size());
    const std::string line = trimmedText(notes.substr(start, end - start));
    start = end + 1;
    // A line ending in a colon is a heading without a value.
    if (line.empty() || line.back() == ':') continue;
    // The first ": " divides, so "App: 2: beta" gives "App" and "2: beta", while "10:30" has no
    // space after its colon and stays whole.
    const std::size_t colon = line.find(": ");
    const int keyLength = colon == std::string::npos ? 0 : runeLength(std::string_view(line).substr(0, colon));
    if (colon != std::string::npos && keyLength >= 1 && keyLength <= 24) {
      facts.push_back({trimmedText(std::string_view(line).substr(0, colon)),
                       trimmedText(std::string_view(line).substr(colon + 2))});
    } else {
      facts.push_back({line, ""});
    }
  }
  return facts;
}

// The order matters, as removing an id leaves its separators behind: "Pixel · dev_a1 · Android"
// becomes "Pixel · · Android", then "Pixel · Android". The last pass clears separators left at
// either end.
std::string supportWithoutIds(const std::string& text) {
  std::string out = replacedAll(text, "\\s*\\(?\\bdev_[A-Za-z0-9_-]+\\)?", "");
  out = replacedAll(out, "(\\s*[\xC2\xB7,|]\\s*){2,}", " \xC2\xB7 ");
  out = replacedAll(out, "^\\s*[\xC2\xB7,|:]\\s*|\\s*[\xC2\xB7,|:]\\s*$", "");
  return trimmedText(out);
}

// ---- The conversation page

std::vector<SupportMessage> supportMergeMessages(const std::vector<SupportMessage>& current,
                                                 const std::vector<SupportMessage>& fetched) {
  std::set<std::string> fetchedIds;
  for (const SupportMessage& message : fetched)
    if (!message.id.empty()) fetchedIds.insert(message.id);
  std::vector<SupportMessage> merged;
  merged.reserve(fetched.size() + current.size());
  for (const SupportMessage& message : fetched) {
    const SupportMessage* known = nullptr;
    // Without this check an id-less message would match the first id-less one in the current list.
    if (!message.id.empty()) {
      auto it = std::find_if(current.begin(), current.end(), [&](const SupportMessage& m) { return m.id == message.id; });
      if (it != current.end()) known = &*it;
    }
    // The fetched copy wins except for attachment bytes already held here, which would otherwise
    // be lost on each merge.
    if (known && known->attachment && known->attachment->bytes && message.attachment && !message.attachment->bytes) {
      merged.push_back(message.withAttachmentBytes(known->attachment->bytes));
    } else {
      merged.push_back(message);
    }
  }
  // An id-less message cannot be told apart from the service's own copy: the fetched list has the last word on it.
  for (const SupportMessage& message : current)
    if (!message.id.empty() && !fetchedIds.contains(message.id)) merged.push_back(message);
  return merged;
}

// A message that a fetch already brought in is dropped before the sent one is appended, so it
// appears once, at the end.
std::vector<SupportMessage> supportWithSent(const std::vector<SupportMessage>& current, SupportMessage sent) {
  std::vector<SupportMessage> messages;
  messages.reserve(current.size() + 1);
  for (const SupportMessage& message : current)
    if (sent.id.empty() || message.id != sent.id) messages.push_back(message);
  messages.push_back(std::move(sent));
  return messages;
}

// Keeps what was typed after the sent text. With "Hi" sent and "Hi  ok" in the field, two
// characters and two blanks go, "ok" stays, and a caret at 6 moves to 2. Text that no longer
// begins with what was sent is left untouched.
TextEditValue supportAfterSent(const TextEditValue& value, const std::string& sent) {
  if (value.text == sent) return TextEditValue{};
  if (!value.text.starts_with(sent)) return value;
  std::string_view rest = std::string_view(value.text).substr(sent.size());
  int removed = runeLength(sent);
  while (!rest.empty()) {
    const gunichar c = g_utf8_get_char_validated(rest.data(), static_cast<gssize>(rest.size()));
    // The two highest values are GLib's marks for invalid and incomplete bytes; the trimming stops
    // there.
    if (c >= 0xFFFFFFFE || !isBlankRune(c)) break;
    const std::size_t step = static_cast<std::size_t>(g_utf8_next_char(rest.data()) - rest.data());
    rest.remove_prefix(std::min(step, rest.size()));
    ++removed;
  }
  // A negative offset passes through unchanged, and one inside the removed part lands at 0.
  auto moved = [removed](int offset) { return offset < 0 ? offset : std::max(0, offset - removed); };
  TextEditValue after;
  after.text = std::string(rest);
  after.selection = {moved(value.selection.start), moved(value.selection.end)};
  return after;
}

std::string supportNotes(const std::vector<SupportMessage>& messages) {
  std::string notes;
  for (const SupportMessage& message : messages) {
    if (message.author != SupportAuthor::system) continue;
    const std::string body = trimmedText(message.body);
    if (body.empty()) continue;
    // The blank line between notes yields no fact in supportContextFacts.
    if (!notes.empty()) notes += "\n\n";
    notes += body;
  }
  return notes;
}

bool supportShowRating(const std::optional<models::SupportTicket>& ticket, std::optional<int> picked) {
  if (!ticket) return false;
  if (ticket->status != SupportStatus::solved && ticket->status != SupportStatus::closed) return false;
  // A pick keeps the rating on view even once the ticket carries a score.
  return !ticket->csatScore || picked.has_value();
}

std::string supportFollowUpFirstLine(const models::SupportTicket& ticket) {
  return "Following on from conversation " + (ticket.number.empty() ? ticket.id : ticket.number) + ".\n\n";
}

// Within 80 of the end counts as there: for an extent of 1000, 920 does and 919 does not. Content
// too short to scroll is at its end.
bool supportAtEnd(double offset, double maxExtent) { return offset >= maxExtent - 80; }

}  // namespace zelvo
