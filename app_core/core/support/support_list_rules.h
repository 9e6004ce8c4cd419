#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/support_records.h"

namespace zelvo {

// The name of a listed phone, none when the phone is not in the phone list.
using SupportPhoneName = std::function<std::optional<std::string>(const std::string& deviceId)>;

// How many other conversations the list shows at first, and how many more each paging step adds.
inline constexpr std::size_t kSupportListPage = 25;
// The home lists this many conversations before its "See all" row; the list shows its search field beyond it.
inline constexpr std::size_t kSupportHomeRows = 5;

// Whether a conversation asks something of the user: unread, or waiting on them.
bool supportNeedsAttention(const models::SupportTicket& ticket);

// The conversations the search text finds, in the list's order: the trimmed, lower-cased text in the subject, the
// status label, the category label or the name of the listed phone the conversation names. A blank text finds all.
std::vector<models::SupportTicket> supportMatching(const std::vector<models::SupportTicket>& tickets,
                                                   const std::string& search, const SupportPhoneName& phoneName);

// One item of the conversation list: a group heading with the number listed under it, or a conversation with its
// place in its group.
struct SupportListEntry {
  std::optional<std::string> heading;
  std::size_t count = 0;
  std::optional<models::SupportTicket> ticket;
  bool first = false;
  bool last = false;
};

// The matches grouped: those needing attention all, the others up to `shownOthers`; headings only when both groups
// hold conversations.
std::vector<SupportListEntry> supportListEntries(const std::vector<models::SupportTicket>& matches,
                                                 std::size_t shownOthers);

// The shown count after the list was scrolled near its end: one page more while other conversations are hidden.
std::size_t supportNextShownCount(const std::vector<models::SupportTicket>& matches, std::size_t shownOthers);

// The search field shows with more conversations than the home lists, or while a search is typed.
bool supportSearchShown(std::size_t ticketCount, const std::string& search);

// What stands at the end of the list.
enum class SupportListFooter { spinner, space, noMatch, empty, notKept };
SupportListFooter supportListFooter(bool loaded, bool kept, std::size_t ticketCount, std::size_t matchCount);

// The line under a search that finds nothing: the text as typed, in curly quotes.
std::string supportNoMatchLine(const std::string& search);

// "1 waiting for you", "3 waiting for you"; none when nothing is unread.
std::optional<std::string> supportConversationsLine(int unread);

// "See all 6".
std::string supportSeeAllTitle(std::size_t count);

}  // namespace zelvo
