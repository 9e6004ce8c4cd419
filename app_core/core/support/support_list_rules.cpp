/*
 * Decides what the conversation list shows: which conversations a search finds, how they are
 * grouped and paged, and what stands at the end. The result of supportMatching is meant to feed
 * supportListEntries, supportNextShownCount and, as a count, supportListFooter. Grouping and
 * paging both split conversations with supportNeedsAttention, so they agree on which ones the
 * shown count limits. The caller keeps that count and passes it in, as nothing is stored here.
 */
#include "core/support/support_list_rules.h"

#include "core/devices/visible_phones.h"
#include "core/text/confirm_text.h"

namespace zelvo {

bool supportNeedsAttention(const models::SupportTicket& ticket) {
  return ticket.unread || ticket.status == models::SupportStatus::waitingUser;
}

std::vector<models::SupportTicket> supportMatching(const std::vector<models::SupportTicket>& tickets,
                                                   const std::string& search, const SupportPhoneName& phoneName) {
  const std::string needle = trimmedLower(search);
  // A search of white space alone trims to nothing and gives the whole list back.
  if (needle.empty()) return tickets;
  std::vector<models::SupportTicket> found;
  for (const models::SupportTicket& ticket : tickets) {
    bool hit = devices::holdsFolded(ticket.subject, needle) ||
               devices::holdsFolded(std::string(models::labelOf(ticket.status)), needle) ||
               devices::holdsFolded(std::string(models::kSupportCategories.labelOf(ticket.category)), needle);
    // The name is looked up only when the other texts miss. phoneName is tested because calling an
    // empty std::function throws.
    if (!hit && ticket.deviceId && phoneName) {
      if (const std::optional<std::string> name = phoneName(*ticket.deviceId)) hit = devices::holdsFolded(*name, needle);
    }
    if (hit) found.push_back(ticket);
  }
  return found;
}

namespace {

void appendSupportGroup(std::vector<SupportListEntry>& entries, std::optional<std::string> heading,
                        const std::vector<const models::SupportTicket*>& group) {
  if (group.empty()) return;
  // The count is that of the group as passed in, so for the capped group it is the number shown:
  // 25 of 40 others reads 25.
  if (heading) entries.push_back({.heading = std::move(heading), .count = group.size()});
  for (std::size_t i = 0; i < group.size(); ++i) {
    // A conversation alone in its group is both first and last.
    entries.push_back({.ticket = *group[i], .first = i == 0, .last = i + 1 == group.size()});
  }
}

}  // namespace

std::vector<SupportListEntry> supportListEntries(const std::vector<models::SupportTicket>& matches,
                                                 std::size_t shownOthers) {
  // Pointers into matches spare copies while grouping; a conversation is copied once, when its
  // entry is made.
  std::vector<const models::SupportTicket*> attention;
  std::vector<const models::SupportTicket*> others;
  for (const models::SupportTicket& ticket : matches) {
    if (supportNeedsAttention(ticket)) {
      // This group has no cap, so paging never hides a conversation that needs attention.
      attention.push_back(&ticket);
    } else if (others.size() < shownOthers) {
      others.push_back(&ticket);
    }
  }
  std::vector<SupportListEntry> entries;
  if (attention.empty()) {
    appendSupportGroup(entries, std::nullopt, others);
  } else if (others.empty()) {
    std::vector<const models::SupportTicket*> all;
    for (const models::SupportTicket& ticket : matches) all.push_back(&ticket);
    appendSupportGroup(entries, std::nullopt, all);
  } else {
    appendSupportGroup(entries, "Requires your attention", attention);
    appendSupportGroup(entries, "Everything else", others);
  }
  return entries;
}

std::size_t supportNextShownCount(const std::vector<models::SupportTicket>& matches, std::size_t shownOthers) {
  std::size_t others = 0;
  for (const models::SupportTicket& ticket : matches) {
    if (!supportNeedsAttention(ticket)) ++others;
  }
  // The count grows by whole pages and may pass the total: with 30 others 25 becomes 50, and the
  // next call leaves 50 as it is, since 50 < 30 is false.
  return shownOthers < others ? shownOthers + kSupportListPage : shownOthers;
}

bool supportSearchShown(std::size_t ticketCount, const std::string& search) {
  // The second test keeps the field on screen while it holds text, so a search can still be
  // cleared when there are five conversations or fewer.
  return ticketCount > kSupportHomeRows || !search.empty();
}

SupportListFooter supportListFooter(bool loaded, bool kept, std::size_t ticketCount, std::size_t matchCount) {
  // ticketCount is the number before the search and matchCount the number after it, which tells an
  // empty list from a search without a match. loaded and kept matter only while there are no
  // conversations at all.
  if (ticketCount == 0) {
    if (!loaded) return SupportListFooter::spinner;
    return kept ? SupportListFooter::empty : SupportListFooter::notKept;
  }
  return matchCount > 0 ? SupportListFooter::space : SupportListFooter::noMatch;
}

std::string supportNoMatchLine(const std::string& search) { return "Nothing matches \u201c" + search + "\u201d."; }

std::optional<std::string> supportConversationsLine(int unread) {
  // A negative count is treated like zero and gives no line.
  if (unread <= 0) return std::nullopt;
  return std::to_string(unread) + " waiting for you";
}

std::string supportSeeAllTitle(std::size_t count) { return "See all " + std::to_string(count); }

}  // namespace zelvo
