// The phone list that stands beside a renew or upgrade page.
#include "ui/screens/checkout/checkout_phone_list.h"

#include <utility>

#include "core/shell/sidebar_groups.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "ui/app/pages.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/sidebar/sidebar_phone_row.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {

using theme::AppColors;

namespace {

// What a row shows of a phone; anything else (live figures, pictures) leaves the rows alone.
struct ListedPhone {
  std::string id;
  models::DeviceStatus status = models::DeviceStatus::offline;
  std::string label;
  // Lists are compared row by row in order, so a phone that only moves to another place counts as
  // a change too.
  bool operator==(const ListedPhone&) const = default;
};

// Reads the clock once, so that all labels are worked out for the same instant. Which phone is
// selected is left out, because phoneId_ does not change after construction.
std::vector<ListedPhone> listedPhones(AppState& app) {
  std::vector<ListedPhone> listed;
  const Instant now = app.clock().now();
  for (const models::CloudPhone& phone : app.phones().devices()) {
    listed.push_back({phone.id, phone.status, shell::sidebarPhoneLabel(phone, {.plan = true}, now)});
  }
  return listed;
}

}  // namespace

struct CheckoutPhoneList::Watch {
  std::optional<AppScope::Selected<PhonesChanged, std::vector<ListedPhone>>> phones;
};

CheckoutPhoneList::CheckoutPhoneList(checkout::CheckoutKind kind, std::string phoneId,
                                     std::function<void(const std::string&)> onSwitch)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      phoneId_(std::move(phoneId)),
      onSwitch_(std::move(onSwitch)),
      subtitle_(kind == checkout::CheckoutKind::upgrade ? "Choose a phone to upgrade" : "Choose a phone to renew"),
      watch_(std::make_unique<Watch>()) {
  set_name("checkout-phone-list");
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = "Phones", .subtitle = subtitle_});
  header_->set_margin_start(16);
  header_->set_margin_end(16);
  header_->set_margin_top(16);
  header_->set_margin_bottom(8);
  pack_start(*header_, false, false);
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  column_.set_margin_start(8);
  column_.set_margin_end(8);
  column_.set_margin_bottom(8);
  scroller_.add(column_);
  pack_start(scroller_, true, true);
  show_all_children();
  // Watches through listedPhones(), so rebuild() runs when that list differs, not on every phone
  // notice. The direct rebuild() below fills the rows for the first time.
  watch_->phones.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& app) -> EventStream<PhonesChanged>& { return app.phones().changes(); }, listedPhones,
      [this] { rebuild(); }));
  rebuild();
}

CheckoutPhoneList::~CheckoutPhoneList() {
  // The watch goes first so that no notice can start a rebuild during teardown; then the rows
  // leave the column while both still exist.
  watch_.reset();
  for (auto& row : rows_) column_.remove(*row);
}

bool CheckoutPhoneList::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::Box::on_draw(canvas);
}

void CheckoutPhoneList::tapped(const std::string& id) {
  if (id == phoneId_ || !onSwitch_) return;  // the phone already shown
  onSwitch_(id);
}

void CheckoutPhoneList::rebuild() {
  AppState* state = AppScope::read(*this);
  // The old rows are moved aside and detached, and are destroyed when this method returns, after
  // the new ones stand in the column. Without an app state the list is left empty.
  std::vector<std::unique_ptr<SidebarPhoneRow>> old = std::move(rows_);
  rows_.clear();
  for (auto& row : old) column_.remove(*row);
  if (!state) return;
  const Clock& clock = state->clock();
  for (const models::CloudPhone& phone : state->phones().devices()) {
    // The id is captured by value: the phone is a reference into the state's list, which may
    // change while the row lives.
    auto row = std::make_unique<SidebarPhoneRow>(phone, phone.id == phoneId_,
                                                 [this, id = phone.id] { tapped(id); }, clock);
    row->set_name("checkout-phone-" + phone.id);
    column_.pack_start(*row, false, false);
    // show_all_children() ran in the constructor before there were rows, so each new row has to be
    // shown here.
    row->show();
    rows_.push_back(std::move(row));
  }
}

// Registers the builder for the list beside the checkout. Kind and phone come from the shell's
// checkout seat; with no shell or an empty seat the kind falls back to renew and the phone to the
// one in the page arguments, and without a shell a tap does nothing.
void defineCheckoutPages() {
  Pages::define(PageKey::checkoutPhones, [](const PageArgs& args) -> std::unique_ptr<Gtk::Widget> {
    AppShell* shell = args.from ? AppShell::of(*args.from) : nullptr;
    const checkout::CheckoutKind kind =
        shell && shell->seatKind() ? *shell->seatKind() : checkout::CheckoutKind::renew;
    const std::string phone = shell && shell->seatPhone() ? *shell->seatPhone() : args.phoneId;
    return std::make_unique<CheckoutPhoneList>(kind, phone, [shell](const std::string& id) {
      if (shell) shell->switchCheckout(id);
    });
  });
}

}  // namespace zelvo::ui
