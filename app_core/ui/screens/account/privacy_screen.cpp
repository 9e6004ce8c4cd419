/*
 * Lays out the privacy page: a scrolled column with a header, a few facts, a note and a link to
 * the policy. The content is built once in the constructor and stays fixed; only the header
 * changes, hidden while the page is embedded in the settings dialog. placeHeader() makes that
 * choice, and on_draw() reads it back from the header's visibility to decide whether the page
 * paints its own background.
 */
#include "ui/screens/account/privacy_screen.h"

#include <gtkmm/viewport.h>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "ui/runtime/content_column.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/account/legal_sheet.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kPrivacyColumnWidth = 640;

}  // namespace

PrivacyScreen::PrivacyScreen() : column_(std::make_unique<ContentColumn>(kPrivacyColumnWidth)) {
  // No sideways scrolling, so the text has to wrap to the width available.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.set_shadow_type(Gtk::SHADOW_NONE);
  content_.set_margin_start(24);
  content_.set_margin_end(24);
  content_.set_margin_top(24);
  content_.set_margin_bottom(24);

  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = "Privacy", .onBack = [this] {
    // Looked up at the press rather than at build time, when the page is not yet placed under a
    // navigator.
    if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
  }});
  header_->set_margin_bottom(20);
  // Keeps the show_all() below from showing the header before placeHeader() has decided.
  header_->set_no_show_all(true);
  content_.pack_start(*header_, false, false);

  auto row = std::make_unique<SettingsRow>(SettingsRow::Options{.title = "Nothing is reported from this build",
                                                                .subtitle = "It ships without the reporting libraries",
                                                                .icon = &icons::infoCircle});
  // The group refers to the row by plain pointer. Both then move into parts_, which moves only the
  // ownership: the widgets stay at their addresses.
  auto group = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = {row.get()}});
  content_.pack_start(*group, false, false);
  parts_.push_back(std::move(row));
  parts_.push_back(std::move(group));

  // The first fact stands 16 below the group, the next one 9 below the first.
  int top = 16;
  for (const char* fact :
       {"Nothing from inside a phone is ever reported: not what you install, not what you type, not what is on the "
        "screen.",
        "No report carries your name, your email or a phone's id."}) {
    auto line = std::make_unique<FactLine>(FactLine::Options{.text = fact, .icon = &icons::checkMark});
    line->set_margin_top(top);
    top = 9;
    content_.pack_start(*line, false, false);
    parts_.push_back(std::move(line));
  }

  note_.set_text(
      "Zelvo Cloud needs none of it to run your phones, and it never affects support: a conversation carries only "
      "what you send in it.");
  note_.set_line_wrap(true);
  note_.set_xalign(0);
  note_.set_margin_top(16);
  // The line height is 1.45 times the 11.5 size, about 16.7.
  applyTextStyle(note_, AppText::bodyFace(400, 11.5, 11.5 * 1.45, {.color = AppColors::textMuted()}));
  content_.pack_start(note_, false, false);

  HelpLink::Options link;
  link.label = "Privacy policy";
  // Finds the policy by path in the table the legal sheet also uses, so both give the same
  // address. If that path changes there, it must change here too, or the link is left without a
  // url.
  for (const LegalPage& page : legalPages())
    if (page.path == "/privacy") link.url = legalAddress(page);
  auto policy = std::make_unique<HelpLink>(std::move(link));
  policy->set_margin_top(12);
  content_.pack_start(*policy, false, false);
  parts_.push_back(std::move(policy));

  column_->add(content_);
  scroller_.add(*column_);
  // GTK wraps a child that cannot scroll by itself in a viewport with a shadow of its own, so the
  // scroller's setting alone would leave a frame.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller_.get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  add(scroller_);
  show_all();
  // Whether the page stands in the settings dialog is known once it is anchored there.
  hostWatch_.emplace(*this, [this] { placeHeader(); });
  placeHeader();
}

PrivacyScreen::~PrivacyScreen() = default;

bool PrivacyScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // Inside the settings dialog the dialog's card is the ground.
  if (showsHeader()) {
    setSourceColor(canvas->cobj(), AppColors::bg());
    canvas->paint();
  }
  // Runs after the fill, so the children are drawn over the background.
  return Gtk::Bin::on_draw(canvas);
}

bool PrivacyScreen::showsHeader() const { return header_->get_visible(); }

void PrivacyScreen::placeHeader() {
  const bool shown = !SettingsHost::embedded(*this);
  // The host watch may call this again with nothing changed; then the header is left alone.
  if (shown == header_->get_visible()) return;
  header_->set_visible(shown);
  if (shown) header_->show_all();
}

}  // namespace zelvo::ui
