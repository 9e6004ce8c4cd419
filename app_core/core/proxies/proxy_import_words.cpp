/*
 * Words the proxy import page, from the summary of the pasted text and the save button to the
 * messages once the import has answered. Refusals come back as indexes into the entries that were
 * sent, so importLeftOver needs that same list in the same order. It writes each refused entry
 * back as a line with lineFor, and notAcceptedText then joins the messages into one box.
 */
#include "core/proxies/proxy_import_words.h"

#include "core/api/path_segment.h"
#include "core/util/trim.h"

namespace zelvo::proxies {

std::optional<ImportSummary> importSummary(std::string_view text, const models::ProxyList& list) {
  // Blank text gives no summary at all, while text with nothing but two bad lines still reads "0
  // proxies found · 2 lines rejected".
  if (trimWhitespace(text).empty()) return std::nullopt;
  const std::size_t found = list.parts.size();
  ImportSummary summary{found == 1 ? "1 proxy found" : std::to_string(found) + " proxies found"};
  if (const std::size_t rejected = list.failures.size(); rejected > 0) {
    summary.text += rejected == 1 ? " · 1 line rejected" : " · " + std::to_string(rejected) + " lines rejected";
    summary.warning = true;
  }
  return summary;
}

std::vector<std::string> rejectionLines(const models::ProxyList& list) {
  std::vector<std::string> lines;
  for (const models::ProxyListFailure& failure : list.failures) {
    if (lines.size() == kRejectionsListed) break;
    lines.push_back("Line " + std::to_string(failure.line) + ", " + failure.reason + ": " + failure.text);
  }
  return lines;
}

std::string saveProxiesLabel(std::size_t entries, bool busy) {
  if (busy) return "Saving…";
  return entries == 1 ? "Save 1 proxy" : "Save " + std::to_string(entries) + " proxies";
}

std::string lineFor(const models::ProxyParts& entry) {
  std::string line = entry.scheme ? *entry.scheme + "://" : std::string();
  if (entry.username && !entry.username->empty()) {
    // Encoding keeps a ":" or "@" inside the user name or password from being read as a separator
    // when the line is parsed again.
    line += api::pathSegment(*entry.username);
    if (entry.password && !entry.password->empty()) line += ":" + api::pathSegment(*entry.password);
    line += "@";
  }
  return line + entry.host + ":" + std::to_string(entry.port.value_or(0));
}

ImportLeftOver importLeftOver(const std::vector<models::ProxyParts>& sent, const models::ProxyImportResult& result) {
  ImportLeftOver left;
  for (const auto& [index, message] : result.failed) {
    // The sign is tested before the cast, because a negative index would become a huge size_t.
    // Skipping here keeps both lists the same length, entry for entry.
    if (index < 0 || static_cast<std::size_t>(index) >= sent.size()) continue;
    const models::ProxyParts& entry = sent[static_cast<std::size_t>(index)];
    left.lines.push_back(lineFor(entry));
    left.notAccepted.push_back(entry.host + ":" + std::to_string(entry.port.value_or(0)) + ": " + message);
  }
  return left;
}

std::string notAcceptedText(const std::vector<std::string>& notAccepted) {
  std::string text = "Not accepted, left in the box to fix:";
  for (std::size_t i = 0; i < notAccepted.size() && i < kNotAcceptedListed; ++i) text += "\n" + notAccepted[i];
  // Ten refusals list eight and end with "…and 2 more"; exactly eight add no such line.
  if (notAccepted.size() > kNotAcceptedListed) {
    text += "\n…and " + std::to_string(notAccepted.size() - kNotAcceptedListed) + " more";
  }
  return text;
}

viewer::ProxyToast importToast(const models::ProxyImportResult& result) {
  const std::size_t saved = result.saved.size();
  if (result.failed.empty()) return {saved == 1 ? "1 proxy saved" : std::to_string(saved) + " proxies saved"};
  return {std::to_string(saved) + " saved, " + std::to_string(result.failed.size()) + " not accepted", true};
}

}  // namespace zelvo::proxies
