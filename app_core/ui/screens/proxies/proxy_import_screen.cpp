#include "ui/screens/proxies/proxy_import_screen.h"

#include <gtkmm/label.h>

#include "core/api/api_exception.h"
#include "core/proxies/proxy_import_words.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/retire_later.h"
#include "ui/screens/proxies/proxy_error_box.h"
#include "ui/screens/proxies/proxy_page_pieces.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/proxy_toasts.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr const char* kHint =
    "One proxy per line:\n"
    "socks5://user:secret@proxy.example.com:1080\n"
    "proxy.example.com:1080:user:secret\n"
    "203.0.113.7:8080";

}  // namespace

ProxyImportScreen::ProxyImportScreen() {
  set_name("proxy-import-screen");
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = "Paste a list", .onBack = [this] {
                                                                   if (Navigator* navigator = Navigator::of(*this))
                                                                     navigator->maybePop();
                                                                 }});
  setHeader(header_.get());
  Gtk::Box& column = body();
  field_ = std::make_unique<AppTextField>(text_, AppTextField::Options{.hint = std::string(kHint),
                                                                       .label = std::string("Proxies, one per line"),
                                                                       .minLines = 6,
                                                                       .maxLines = 14});
  field_->set_margin_top(12);
  column.pack_start(*field_, false, false);
  protocolRow_ = std::make_unique<ProxySchemeRow>(
      "Protocol for lines without one", [this] { return !busy_; },
      [this](std::string scheme) {
        scheme_ = std::move(scheme);
        refresh();
      });
  protocolRow_->set_margin_top(16);
  column.pack_start(*protocolRow_, false, false);
  readSlot_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  readSlot_->set_margin_top(12);
  column.pack_start(*readSlot_, false, false);
  notAcceptedBox_ = std::make_unique<ProxyErrorBox>();
  notAcceptedBox_->set_margin_top(12);
  notAcceptedBox_->set_no_show_all(true);
  column.pack_start(*notAcceptedBox_, false, false);
  errorBox_ = std::make_unique<ProxyErrorBox>();
  errorBox_->set_margin_top(12);
  errorBox_->set_no_show_all(true);
  column.pack_start(*errorBox_, false, false);
  save_ = std::make_unique<PrimaryButton>(PrimaryButton::Options{.label = buttonLabel_});
  save_->set_margin_top(20);
  column.pack_start(*save_, false, false);
  column.show_all();
  textWatch_ = text_.addListener([this] { refresh(); });
  refresh();
}

ProxyImportScreen::~ProxyImportScreen() {
  textWatch_ = {};
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  for (Gtk::Widget* child : readSlot_->get_children()) readSlot_->remove(*child);
}

bool ProxyImportScreen::canSave() const { return !busy_ && !read_.parts.empty(); }

std::optional<std::string> ProxyImportScreen::notAcceptedShown() const {
  if (notAccepted_.empty()) return std::nullopt;
  return proxies::notAcceptedText(notAccepted_);
}

// The whole text is read again on every change.
void ProxyImportScreen::refresh() {
  read_ = models::parseProxyList(text_.text());
  const auto summary = proxies::importSummary(text_.text(), read_);
  summary_ = summary ? std::optional<std::string>(summary->text) : std::nullopt;
  summaryWarns_ = summary && summary->warning;
  rejections_ = proxies::rejectionLines(read_);
  buttonLabel_ = proxies::saveProxiesLabel(read_.parts.size(), busy_);

  protocolRow_->setScheme(scheme_, true);
  for (Gtk::Widget* child : readSlot_->get_children()) readSlot_->remove(*child);
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  if (summary) {
    const theme::Color tone = summary->warning ? AppColors::warning() : AppColors::textSecondary();
    readSlot_->pack_start(*makeNoticeLine(summary->warning ? icons::warningMark : icons::checkMark,
                                          summary->warning ? AppColors::warning() : AppColors::online(), tone,
                                          summary->text),
                          false, false);
  }
  for (const std::string& rejection : rejections_) {
    auto* line = Gtk::make_managed<Gtk::Label>(rejection);
    line->set_xalign(0);
    line->set_ellipsize(Pango::ELLIPSIZE_END);
    line->set_margin_start(26);
    applyTextStyle(*line, AppText::bodyFace(400, 12, 16, {.color = AppColors::warning()}));
    readSlot_->pack_start(*line, false, false);
  }
  readSlot_->show_all();
  retireLater(std::move(old));

  const auto notAccepted = notAcceptedShown();
  notAcceptedBox_->setMessage(notAccepted.value_or(""));
  notAcceptedBox_->set_visible(notAccepted.has_value());
  errorBox_->setMessage(error_.value_or(""));
  errorBox_->set_visible(error_.has_value());
  save_->setOptions({.label = buttonLabel_,
                     .onPressed = [this] { spawn("proxies", "import proxies", import()); },
                     .expand = true,
                     .enabled = canSave()});
}

Task<void> ProxyImportScreen::pickScheme() { return protocolRow_->pick(); }

Task<void> ProxyImportScreen::import() {
  AppState* state = AppScope::read(*this);
  if (busy_ || !state) co_return;
  std::vector<models::ProxyParts> entries = models::parseProxyList(text_.text()).parts;
  if (entries.empty()) co_return;
  const AliveWatch alive = alive_.watch();
  busy_ = true;
  error_.reset();
  notAccepted_.clear();
  refresh();
  models::ProxyImportResult result;
  try {
    result = co_await state->proxies().importSavedProxies(entries, scheme_);
  } catch (const api::ApiException& refusal) {
    if (!alive) co_return;
    busy_ = false;
    error_ = refusal.message();
    refresh();
    co_return;
  }
  if (!alive) co_return;
  const viewer::ProxyToast toast = proxies::importToast(result);
  if (result.failed.empty()) {
    if (Navigator* navigator = closeProxyPage(*this)) showProxyToast(*navigator, toast);
    co_return;
  }
  proxies::ImportLeftOver left = proxies::importLeftOver(entries, result);
  busy_ = false;
  notAccepted_ = std::move(left.notAccepted);
  std::string kept;
  for (const std::string& line : left.lines) kept += (kept.empty() ? "" : "\n") + line;
  text_.setText(std::move(kept));  // refreshes the page
  refresh();
  showProxyToast(*this, toast);
}

}  // namespace zelvo::ui
