/*
 * Shows one of three faces in a checkout: a link that opens the coupon entry, the entry with its
 * button, or the coupon now applied. Pressing the button or Enter runs apply(), which asks check_
 * for a started check and spawns check() to fetch the preview. An accepted preview goes out
 * through onChange_, and the applied face appears once the owner hands it back through update().
 * rebuild() swaps the whole face, while refreshEntry() renews the entry's options and button
 * around the same field.
 */
#include "ui/screens/checkout/coupon_box.h"

#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <utility>

#include "core/api/api_exception.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/retire_later.h"
#include "ui/screens/checkout/summary_panel.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Serves as both the box's measure and the icon's size, so the mark fills its box.
constexpr int kCheckSize = 18;
constexpr EdgeInsets kCardPadding{14, 12, 12, 12};

}  // namespace

CouponBox::CouponBox(models::Plan plan, models::BillingTerm term, std::optional<api::ApiCouponPreview> applied,
                     OnChange onChange)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      plan_(std::move(plan)),
      term_(term),
      applied_(std::move(applied)),
      onChange_(std::move(onChange)) {
  set_name("coupon-box");
  // The watch sits on text_, which the box keeps, so it goes on working whichever field rebuild()
  // makes. A notification that leaves the text as it was stops here and does not count as an edit.
  controllerWatch_ = text_.addListener([this] {
    if (text_.text() == lastText_) return;
    lastText_ = text_.text();
    edited();
  });
  rebuild();
}

CouponBox::~CouponBox() = default;

void CouponBox::update(models::Plan plan, models::BillingTerm term, std::optional<api::ApiCouponPreview> applied) {
  // The preview is asked for one plan and term, so a change of either drops the check's state. The
  // comparison has to come before the new values overwrite the old.
  if (!(plan == plan_) || term != term_) check_.forget();
  plan_ = std::move(plan);
  term_ = term;
  // Two empty values count as unchanged. The codes are compared only when both sides hold a
  // coupon, so applied_ is not read while empty.
  const bool appliedChanged = applied_.has_value() != applied.has_value() ||
                              (applied && applied->code() != applied_->code());
  applied_ = std::move(applied);
  if (appliedChanged) {
    rebuild();
  } else {
    // Keeps the field in place and shows what forget() may have changed; in the other two faces
    // there is no field and the call returns at once.
    refreshEntry();
  }
}

// An applied coupon wins over the entry, and the entry shows only once check_ is open. Parts that
// don't belong to the current face are left null, which refreshEntry() and the text getters rely
// on.
void CouponBox::rebuild() {
  // A tap in one of the old parts may still be running: they go at the next idle.
  for (Gtk::Widget* child : get_children()) Gtk::Box::remove(*child);
  std::vector<std::unique_ptr<Gtk::Widget>> gone;
  // Moving a part out leaves its member null; parts the old face lacked are skipped.
  auto retire = [&gone](auto& part) {
    if (part) gone.push_back(std::move(part));
  };
  retire(remove_);
  retire(description_);
  retire(appliedLine_);
  retire(checkMark_);
  retire(words_);
  retire(button_);
  retire(field_);
  retire(row_);
  retire(section_);
  retire(card_);
  retire(inner_);
  retire(link_);
  retireLater(std::move(gone));

  if (applied_) {
    inner_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    checkMark_ = std::make_unique<PaintedBox>(
        [](int& w, int& h) { w = h = kCheckSize; },
        [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
          paintIconAt(canvas, icons::checkMark, AppColors::online(), 0, 0, kCheckSize);
        });
    checkMark_->set_valign(Gtk::ALIGN_START);
    checkMark_->set_margin_top(2);
    words_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    appliedLine_ = std::make_unique<Gtk::Label>();
    setPlainText(*appliedLine_, "Coupon " + applied_->code() + " applied", AppText::labelStrong(), true);
    words_->pack_start(*appliedLine_, false, false);
    if (!applied_->description().empty()) {
      description_ = std::make_unique<Gtk::Label>();
      setPlainText(*description_, applied_->description(),
                   AppText::bodyFace(400, 12.5, 17, {.color = AppColors::textMuted()}), true);
      words_->pack_start(*description_, false, false);
    }
    remove_ = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = "Remove", .onTap = [this] { removeCoupon(); }, .color = AppColors::textSecondary()});
    remove_->set_valign(Gtk::ALIGN_CENTER);
    inner_->pack_start(*checkMark_, false, false);
    inner_->pack_start(*words_, true, true);
    inner_->pack_start(*remove_, false, false);
    card_ = std::make_unique<SummaryPanel>(*inner_, kCardPadding);
    pack_start(*card_, false, false);
  } else if (!check_.open()) {
    link_ = std::make_unique<AppTextButton>(AppTextButton::Options{.label = "Have a coupon code?",
                                                                   .onTap =
                                                                       [this] {
                                                                         // The box must be opened first, because rebuild()
                                                                         // reads check_.open() to choose the face.
                                                                         check_.openBox();
                                                                         rebuild();
                                                                       },
                                                                   .isLink = true});
    link_->set_halign(Gtk::ALIGN_START);
    pack_start(*link_, false, false);
  } else {
    inner_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    section_ = std::make_unique<SectionLabel>("Coupon code", SectionLabel::Padding{.bottom = 0});
    row_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
    field_ = std::make_unique<AppTextField>(text_, AppTextField::Options{});
    if (Gtk::Entry* entry = field_->entry()) {
      // Codes are typed in capitals whatever the keyboard's state.
      entry->signal_insert_text().connect(
          [entry](const Glib::ustring& typed, int* position) {
            // Runs before the entry's own handler. For "ab3" it stops that insertion and inserts
            // "AB3" instead, which emits the signal again; this time the text equals its capitals
            // and goes through. Passing *position on lets the caller see where the cursor ended
            // up.
            const Glib::ustring upper = typed.uppercase();
            if (upper == typed) return;
            g_signal_stop_emission_by_name(entry->gobj(), "insert-text");
            entry->insert_text(upper, -1, *position);
          },
          false);
    }
    row_->pack_start(*field_, true, true);
    inner_->pack_start(*section_, false, false);
    inner_->pack_start(*row_, false, false);
    card_ = std::make_unique<SummaryPanel>(*inner_, kCardPadding);
    pack_start(*card_, false, false);
    // The field was made with empty options; this call gives it the hint, submit handler and
    // error, and adds the button, so field_ and row_ must exist by now.
    refreshEntry();
  }
  show_all();
}

// The field's error and the button's label and state follow the check without rebuilding the field.
void CouponBox::refreshEntry() {
  if (!field_) return;
  field_->setOptions(AppTextField::Options{
      .hint = std::string("e.g. ") + checkout::kCouponCodeSample,
      .label = std::string("Coupon code"),
      .autofocus = true,
      .onSubmitted = [this](const std::string&) { apply(); },
      .error = check_.error(),
      .textCapitalization = TextCapitalization::characters,
  });
  // The press that led here may come from this very button, through apply(), so it is retired
  // instead of destroyed on the spot.
  retireLater(*row_, button_);
  const bool checking = check_.checking();
  button_ = std::make_unique<SecondaryButton>(SecondaryButton::Options{
      .label = checking ? "…" : "Apply", .onPressed = checking ? std::function<void()>() : [this] { apply(); }});
  button_->set_valign(Gtk::ALIGN_START);
  button_->set_sensitive(!checking);
  row_->pack_start(*button_, false, false);
  button_->show_all();
}

// Worked out from check_ with the same rule refreshEntry() uses, and empty when the current face
// has no button.
std::string CouponBox::buttonLabel() const {
  if (!button_) return {};
  return check_.checking() ? "…" : "Apply";
}

std::optional<std::string> CouponBox::appliedLine() const {
  if (!appliedLine_) return std::nullopt;
  return appliedLine_->get_text();
}

std::optional<std::string> CouponBox::descriptionLine() const {
  if (!description_) return std::nullopt;
  return description_->get_text();
}

// Enter still arrives here while a check runs, since only the button is disabled; check_ decides
// whether a new one starts. The entry is refreshed either way, so an error or the "…" label shows
// before any reply.
void CouponBox::apply() {
  std::optional<checkout::CouponCheck::Started> started = check_.apply(text_.text());
  refreshEntry();
  if (started) spawn("checkout", "coupon preview", check(std::move(*started)), alive_.token());
}

// Clearing the text runs edited() through the listener. The applied face stays until the owner
// calls update() without a coupon.
void CouponBox::removeCoupon() {
  text_.clear();
  if (onChange_) onChange_(std::nullopt);
}

void CouponBox::edited() {
  // Read before check_.edited(), which may change both. Typing with no check running and no error
  // showing thus leaves the button alone instead of replacing it at each key.
  const bool wasBusy = check_.checking() || check_.error().has_value();
  check_.edited();
  if (wasBusy) refreshEntry();
}

// Takes the started check by value, so its code and generation last across the wait.
Task<void> CouponBox::check(checkout::CouponCheck::Started started) {
  const AliveWatch alive = alive_.watch();
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  std::optional<api::ApiCouponPreview> preview;
  std::optional<api::ApiException> refusal;
  try {
    preview = co_await state->wallet().previewCoupon(started.code, plan_.id, term_);
  } catch (const api::ApiException& error) {
    refusal = error;
  }
  // The box may be gone when the reply arrives, so no member is touched before this test; a
  // refusal is kept in a local until then.
  if (!alive) co_return;
  if (refusal) {
    if (check_.refused(started.generation, *refusal)) refreshEntry();
    co_return;
  }
  // The generation tells check_ which check the reply belongs to; a reply it turns down changes
  // nothing here.
  if (!check_.accepted(started.generation)) co_return;
  // Focus leaves the entry before onChange_ can lead to a rebuild that removes it. The cast guards
  // against a top-level widget that isn't a window.
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->unset_focus();
  refreshEntry();
  if (onChange_) onChange_(std::move(preview));
}

}  // namespace zelvo::ui
