#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/proxy_address.h"
#include "core/models/proxy_records.h"
#include "core/viewer/viewer_proxy_switch.h"

namespace zelvo::proxies {

// The line under the pasted list: how many entries it reads and how many lines it rejects.
struct ImportSummary {
  std::string text;
  bool warning = false;  // some lines were rejected

  bool operator==(const ImportSummary&) const = default;
};
// None while the text is blank.
std::optional<ImportSummary> importSummary(std::string_view text, const models::ProxyList& list);

inline constexpr std::size_t kRejectionsListed = 5;
// The first rejections, in line order: "Line 3, no host and port: example.com".
std::vector<std::string> rejectionLines(const models::ProxyList& list);

// "Save 1 proxy", "Save 3 proxies"; "Saving…" while the import runs.
std::string saveProxiesLabel(std::size_t entries, bool busy);

// An entry written back as a line: [scheme "://"] [user [":" password] "@"] host ":" port, the user name and
// password percent-encoded. A password without a user name is left out.
std::string lineFor(const models::ProxyParts& entry);

// What an import the service refused in part leaves on the page: the refused entries as lines for the box, and one
// "<host>:<port>: <message>" per refusal. Refusals that name no entry of `sent` are skipped.
struct ImportLeftOver {
  std::vector<std::string> lines;
  std::vector<std::string> notAccepted;
};
ImportLeftOver importLeftOver(const std::vector<models::ProxyParts>& sent, const models::ProxyImportResult& result);

inline constexpr std::size_t kNotAcceptedListed = 8;
// The not-accepted box: its heading, the first entries, and how many more there are.
std::string notAcceptedText(const std::vector<std::string>& notAccepted);

// The toast once an import answered.
viewer::ProxyToast importToast(const models::ProxyImportResult& result);

}  // namespace zelvo::proxies
