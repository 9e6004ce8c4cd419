/*
 * Builds the summary line of a conversation row and measures how much of its start is drawn in the
 * accent; supportRowAccent works on a finished line, so supportRowLine comes first.
 */
#include "core/support/support_row_line.h"

#include "core/state/phones_store.h"

namespace zelvo {

std::string supportRowLine(const PhonesStore& phones, const models::SupportTicket& ticket, Instant now) {
  std::string line = ticket.line(now);
  std::string extra;
  if (ticket.deviceId) {
    if (const models::CloudPhone* phone = phones.deviceOrNull(*ticket.deviceId)) extra = phone->name;
  }
  // A phone that is not listed and one with an empty name both leave extra empty, so the category
  // stands in.
  if (extra.empty() && ticket.category != models::SupportCategory::other) {
    extra = std::string(models::kSupportCategories.labelOf(ticket.category));
  }
  if (!extra.empty()) line += " · " + extra;
  return line;
}

std::size_t supportRowAccent(const models::SupportTicket& ticket, const std::string& line) {
  if (ticket.status != models::SupportStatus::waitingUser) return 0;
  const std::string_view label = models::labelOf(models::SupportStatus::waitingUser);
  return line.starts_with(label) ? label.size() : 0;
}

}  // namespace zelvo
