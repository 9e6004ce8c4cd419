/*
 * Lays the title, an optional renewal line and an explanation in a column beside a switch. A tap
 * is passed to the owner's callback without touching the stored value; the owner answers with
 * setValue(), which moves the switch and renews the explanation. The renewal line is set once, at
 * construction.
 */
#include "ui/screens/checkout/auto_renew_choice.h"

#include "core/checkout/checkout_pieces.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

theme::TextStyle noteStyle() { return AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textMuted()); }

}  // namespace

AutoRenewChoice::AutoRenewChoice(Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16), options_(std::move(options)) {
  setPlainText(title_, "Auto-renew", AppText::labelStrong(), true);
  texts_.pack_start(title_, false, false);
  if (options_.renewalLine) {
    renewal_ = std::make_unique<Gtk::Label>();
    renewal_->set_name("checkout-renewal");
    setPlainText(*renewal_, *options_.renewalLine, noteStyle(), true);
    texts_.pack_start(*renewal_, false, false);
  }
  texts_.pack_start(explanation_, false, false);
  texts_.set_valign(Gtk::ALIGN_CENTER);

  switch_ = std::make_unique<AppSwitch>(AppSwitch::Options{
      .value = options_.value,
      .onChanged = [this](bool value) {
        if (options_.onChanged) options_.onChanged(value);
      },
      .semanticLabel = "Auto-renew"});
  switch_->set_valign(Gtk::ALIGN_CENTER);

  pack_start(texts_, true, true);
  pack_start(*switch_, false, false);
  show_all();
  // Comes after show_all(), which would otherwise show the explanation even when there is no text
  // for it.
  showExplanation();
}

AutoRenewChoice::~AutoRenewChoice() = default;

// Passes on just whether a free offer was given, so an empty renewal text in it still counts as
// one.
std::optional<std::string> AutoRenewChoice::explanation() const {
  return checkout::autoRenewExplanation(options_.value, options_.renewalLine.has_value(),
                                        options_.freeOffer.has_value());
}

void AutoRenewChoice::setValue(bool value) {
  // An unchanged value ends here, so an owner may pass back what is already shown.
  if (value == options_.value) return;
  options_.value = value;
  switch_->setValue(value);
  showExplanation();
}

void AutoRenewChoice::showExplanation() {
  const std::optional<std::string> text = explanation();
  setPlainText(explanation_, text.value_or(""), noteStyle(), true);
  explanation_.set_visible(text.has_value());
}

}  // namespace zelvo::ui
