/*
 * Opens help addresses, as an in-app article page or in the browser, and draws the link row that
 * triggers this. A tap on HelpLink spawns openArticle with the stored address; openArticle lets
 * ArticleScreen decide whether it is an article, and pushArticle then puts that page on the
 * navigator. The asking widget may go away during a co_await, so it is reached through a
 * WidgetWatch. PageName stands apart: it passes size requests and allocation straight through to
 * its one child.
 */
#include "ui/widgets/help_link.h"

#include <utility>

#include "core/platform/launcher.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/support/article_screen.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

// Turns the navigator's result callback into a future: true once the page has closed, whatever
// value it closed with, or false at once when `context` has no navigator.
Future<bool> pushArticle(Gtk::Widget& context, ArticleKind kind, std::string slug) {
  Completer<bool> closed;
  Navigator* navigator = Navigator::of(context);
  if (!navigator) {
    closed.complete(false);
    return closed.future();
  }
  navigator->push<bool>(std::make_unique<PageRoute>(std::make_unique<ArticleScreen>(kind, std::move(slug))),
                        [closed](std::optional<bool>) mutable {
                          if (!closed.isCompleted()) closed.complete(true);
                        });
  return closed.future();
}

}  // namespace

Task<void> openArticle(Gtk::Widget* context, std::string url) {
  WidgetWatch watch(context);
  // Both must hold: an article address whose widget is already gone falls through to the browser.
  if (auto article = ArticleScreen::fromUrl(url); article && watch.get()) {
    auto closed = pushArticle(*watch.get(), article->first, std::move(article->second));
    co_await closed;
    co_return;
  }
  const bool opened = co_await Launcher::openInApp(url);
  // Asked again after the wait, since the widget may have been destroyed or unmapped in the
  // meantime.
  Gtk::Widget* still = watch.get();
  if (opened || !still || !still->get_mapped()) co_return;
  Toast::show(*still, url, {.icon = &icons::warningMark});
}

// The base is built before the members, so the label is copied, not moved, into semanticLabel:
// text_ still reads it afterwards. The tap handler reads url_ only when it runs, by which time it
// is set.
HelpLink::HelpLink(Options options)
    : PressScale({.onTap = [this] { spawn("help", "open an article", openArticle(this, url_)); },
                  .pressedScale = 0.97,
                  .hoverTint = true,
                  .semanticLabel = options.label + ". Opens the help centre",
                  .minSize = 34,
                  .isLink = true,
                  .focusRadius = 10}),
      url_(std::move(options.url)),
      text_({.text = options.label, .style = AppText::bodyFace(600, 12, 13).withSize(12.5)}),
      glyph_([](int& width, int& height) { width = height = 13; },
             [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
               paintIconAt(canvas, icons::externalLink, AppColors::textSecondary(), (width - 13) / 2,
                           (height - 13) / 2, 13);
             }) {
  // The padding lies around the press surface, which hugs the row.
  set_halign(Gtk::ALIGN_START);
  set_margin_start(options.paddingX);
  set_margin_end(options.paddingX);
  set_margin_top(options.paddingY);
  set_margin_bottom(options.paddingY);
  text_.set_valign(Gtk::ALIGN_CENTER);
  glyph_.set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(text_, false, true);
  row_.pack_start(glyph_, false, false);
  add(row_);
  row_.show_all();
}

PageName::PageName(std::unique_ptr<Gtk::Widget> child) : child_(std::move(child)) {
  set_has_window(false);
  add(*child_);
  child_->show();
}

PageName::~PageName() {
  // child_ is freed after this body, so the child leaves the container first, unless it already
  // has another parent.
  if (child_ && child_->get_parent() == this) remove();
}

// With no window of its own, the child shares this widget's coordinates and takes the allocation
// unchanged. Its clip is taken over too, so drawing beyond the allocation is not cut off.
void PageName::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  child_->size_allocate(allocation);
  set_clip(child_->get_clip());
}

void PageName::get_preferred_width_vfunc(int& minimum, int& natural) const {
  child_->get_preferred_width(minimum, natural);
}

void PageName::get_preferred_height_vfunc(int& minimum, int& natural) const {
  child_->get_preferred_height(minimum, natural);
}

void PageName::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  child_->get_preferred_height_for_width(width, minimum, natural);
}

void PageName::get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const {
  child_->get_preferred_width_for_height(height, minimum, natural);
}

}  // namespace zelvo::ui
