#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/wallet_views.h"
#include "core/models/cloud_phone.h"
#include "core/models/support_records.h"
#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// The pickers of the new-conversation sheet, each a sheet of its own over the window; none when dismissed.

// "What is it about?": the categories in order, the current one checked.
[[nodiscard]] Task<std::optional<models::SupportCategory>> askSupportCategory(Gtk::Widget& context,
                                                                              models::SupportCategory current);
// "How urgent is it?": low, normal, urgent with their descriptions.
[[nodiscard]] Task<std::optional<models::SupportSeverity>> askSupportSeverity(Gtk::Widget& context,
                                                                              models::SupportSeverity current);
// "Which phone?": the phones matching the search, then "A phone I no longer have" (an empty id). The search's text
// lives as long as the picker's page, which goes once its exit has played.
[[nodiscard]] Task<std::optional<std::string>> askSupportPhone(Gtk::Widget& context,
                                                               std::vector<models::CloudPhone> phones,
                                                               std::optional<std::string> current, bool gone);
// "Which top-up?" (a refund) or "Which charge?": the invoices given, in order, with their status.
[[nodiscard]] Task<std::optional<std::string>> askSupportInvoice(Gtk::Widget& context,
                                                                 std::vector<api::ApiInvoice> invoices,
                                                                 std::optional<std::string> current, bool refund);

// Whether a phone matches the search text (trimmed, any case): by its name, its code or its plan's name.
bool phoneMatches(const models::CloudPhone& phone, const std::string& query);
// The line under a phone's name in the picker.
std::string phonePickSubtitle(const models::CloudPhone& phone);

}  // namespace zelvo::ui
