/*
 * Turns incidents and regions into the short texts of a service status view, with fallbacks so
 * that a blank title or name does not leave an empty line.
 */
#include "core/support/system_status_facts.h"

#include <cctype>

#include "core/platform/site.h"
#include "core/support/new_ticket_rules.h"

namespace zelvo {

StatusSummary systemStatusSummaryOf(const std::vector<models::NewsPost>& incidents) {
  for (const models::NewsPost& incident : incidents) {
    // The first post in any other state wins, so the order of the list decides which incident is
    // shown.
    if (incident.state == "resolved") continue;
    const std::string title = trimmedText(incident.title);
    return {title.empty() ? std::string("Service incident") : title, true};
  }
  return {"All systems normal", false};
}

RegionStatusName regionStatusName(const models::Region& region) {
  // Trimming serves the test only; the name is returned as it came, outer blanks included.
  if (!trimmedText(region.name).empty()) return {region.name, false};
  std::string text = region.code;
  // The cast matters because std::tolower is undefined for a negative char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return {text, true};
}

std::string_view regionStatusWord(bool available) { return available ? "Normal" : "No servers yet"; }

std::string helpCentreAddress() { return std::string(Site::kOrigin) + "/kb"; }

}  // namespace zelvo
