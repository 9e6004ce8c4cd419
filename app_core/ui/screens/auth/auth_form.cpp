/*
 * Supplies the shared pieces of an account form: a scrolling column, a styled heading, options for
 * a field that clears its own error, and the form's end with its buttons and footer. AuthFormEnd
 * appends to whatever box it is given, so the order of the page's packing calls decides the
 * layout. It owns the widgets it packs and must live as long as the form shows them. showError()
 * can be called repeatedly, each call replacing the line before.
 */
#include "ui/screens/auth/auth_form.h"

#include <gtkmm/viewport.h>

#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/main_context.h"
#include "ui/runtime/content_column.h"
#include "ui/screens/auth/auth_widgets.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kFormColumnWidth = 440;
constexpr int kSideMargin = 24;
constexpr int kDividerGap = 18;

}  // namespace

AuthColumn::AuthColumn(int top, int bottom) : column_(std::make_unique<ContentColumn>(kFormColumnWidth)) {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  content_.set_margin_start(kSideMargin);
  content_.set_margin_end(kSideMargin);
  content_.set_margin_top(top);
  content_.set_margin_bottom(bottom);
  column_->add(content_);
  add(*column_);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
}

// Defined here because the header only forward-declares ContentColumn, and unique_ptr needs the
// full type to delete it.
AuthColumn::~AuthColumn() = default;

void setAuthHeading(Gtk::Label& title, Gtk::Label& subtitle, const std::string& titleText,
                    const std::string& subtitleText) {
  title.set_text(titleText);
  title.set_xalign(0);
  title.set_line_wrap(true);
  applyTextStyle(title, AppText::displayFace(700, 30, 36, {.letterSpacing = -0.3}));
  subtitle.set_text(subtitleText);
  subtitle.set_xalign(0);
  subtitle.set_line_wrap(true);
  subtitle.set_margin_top(6);
  subtitle.set_margin_bottom(24);
  applyTextStyle(subtitle, AppText::bodyFace(400, 14.5, 20, {.color = AppColors::textSecondary()}));
}

AppTextField::Options authFieldOptions(std::string label, std::optional<std::string>& error,
                                       std::function<void()> cleared) {
  AppTextField::Options options;
  // Copied before the next line moves the label away; swapped, the hint would lose its text.
  options.hint = label;
  options.label = std::move(label);
  options.error = error;
  options.onChanged = [&error, cleared = std::move(cleared)](const std::string&) {
    // Runs on each change but acts only while an error stands: typing three letters after a
    // failure calls `cleared` once, at the first.
    if (!error) return;
    error.reset();
    if (cleared) cleared();
  };
  return options;
}

AuthFormEnd::AuthFormEnd(Options options) : options_(std::move(options)) {
  primary_ = std::make_unique<PrimaryButton>(
      PrimaryButton::Options{.label = options_.action, .onPressed = options_.onAction, .expand = true});
  primary_->set_margin_top(options_.actionTop);
  auto divider = std::make_unique<OrDivider>();
  divider->set_margin_top(kDividerGap);
  divider->set_margin_bottom(kDividerGap);
  divider_ = std::move(divider);
  google_ = std::make_unique<PlatformAuthButton>(PlatformAuthButton::google(options_.onGoogle));
  footer_ = std::make_unique<AuthFooterLink>(options_.footerPrompt, options_.footerLink, options_.onFooter);
  footer_->set_margin_top(options_.footerTop);
}

AuthFormEnd::~AuthFormEnd() = default;

void AuthFormEnd::packButtons(Gtk::Box& content) {
  // The slot is packed while empty, which reserves the place above the primary button for a line
  // that showError() adds later.
  content.pack_start(errorSlot_, false, false);
  content.pack_start(*primary_, false, false);
  content.pack_start(*divider_, false, false);
  content.pack_start(*google_, false, false);
}

void AuthFormEnd::packFooter(Gtk::Box& content) {
  // The expanding space takes all spare height and so pushes the footer to the bottom.
  content.pack_start(space_, true, true);
  content.pack_start(*footer_, false, false);
}

void AuthFormEnd::showError(const std::optional<std::string>& text, const std::optional<std::string>& actionLabel,
                            std::function<void()> action) {
  if (errorLine_) {
    errorSlot_.remove(*errorLine_);
    // From the loop: the old line's action may be the one running now.
    postToMain([old = std::shared_ptr<Gtk::Widget>(std::move(errorLine_))] {});
  }
  if (!text) return;
  FieldError::Options line{.text = *text};
  // A label without a callable action, or the reverse, gives a plain line of text.
  if (actionLabel && action) {
    line.actionLabel = *actionLabel;
    line.onAction = std::move(action);
  }
  auto made = std::make_unique<FieldError>(std::move(line));
  made->set_margin_top(10);
  errorSlot_.pack_start(*made, false, false);
  // The line is made after the page may already be on screen, so it has to be shown explicitly.
  made->show_all();
  errorLine_ = std::move(made);
}

}  // namespace zelvo::ui
