/*
 * Lists the legal pages in a sheet and opens the picked one in the browser. A tapped row closes
 * the sheet with its address as the result; showLegalSheet() waits for that result and starts the
 * opening from the widget that asked for the sheet.
 */
#include "ui/screens/account/legal_sheet.h"

#include "core/platform/site.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

const std::vector<LegalPage>& legalPages() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid; the
  // string views point at literals.
  static const std::vector<LegalPage> kPages{{"Terms of service", "/terms"},
                                             {"Privacy policy", "/privacy"},
                                             {"Acceptable use", "/acceptable-use"},
                                             {"Refund policy", "/refunds"}};
  return kPages;
}

// Nothing is put between origin and path, so each path must bring its own leading slash, as
// "/terms" does.
std::string legalAddress(const LegalPage& page) { return std::string(Site::kOrigin) + std::string(page.path); }

LegalSheet::LegalSheet() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  setSheetTitle(title_, "Legal");
  pack_start(title_, false, false);
  SettingsGroup::Options group;
  for (const LegalPage& page : legalPages()) {
    rows_.push_back(std::make_unique<SettingsRow>(SettingsRow::Options{
        .title = std::string(page.title),
        .onTap = [this, address = legalAddress(page)] { popModal(*this, address); },
        .chevron = true}));
    // The group gets plain pointers while rows_ keeps ownership; rows_ is declared before group_,
    // so the group is destroyed first.
    group.children.push_back(rows_.back().get());
  }
  group_ = std::make_unique<SettingsGroup>(std::move(group));
  group_->set_margin_top(16);
  pack_start(*group_, false, false);
  attribution_.set_text(
      "Android is a trademark of Google LLC. The Android robot is reproduced or modified from work created and shared "
      "by Google and used according to terms described in the Creative Commons 3.0 Attribution License.");
  attribution_.set_line_wrap(true);
  attribution_.set_xalign(0);
  // Limits the natural width, so the long sentence wraps instead of widening the sheet.
  attribution_.set_max_width_chars(60);
  attribution_.set_margin_top(12);
  applyTextStyle(attribution_, AppText::footnote());
  pack_start(attribution_, false, false);
  show_all();
}

LegalSheet::~LegalSheet() = default;

Task<void> showLegalSheet(Gtk::Widget& context) {
  WidgetWatch opener(&context);
  auto closed = showAppSheet<std::string>(context, [] { return std::make_unique<AppSheet>(std::make_unique<LegalSheet>()); });
  // Empty when the sheet closed without a pick. Opening the page is spawned rather than awaited,
  // so this task does not wait for the browser.
  const std::optional<std::string> address = co_await std::move(closed);
  // With the page that opened the sheet: the sheet is gone by now.
  if (address) spawn("legal", "open page", openLegal(opener.get(), *address));
}

// A legal page is no help article, so this is the browser with the address toasted on failure.
Task<void> openLegal(Gtk::Widget* context, std::string address) { return openArticle(context, std::move(address)); }

}  // namespace zelvo::ui
