/*
 * Lists the topics and news kinds as tappable rows and writes the chosen one to the learn store.
 * Data comes in through a watch on the store's change stream: a LearnScreen::Shown snapshot is
 * taken and rebuild makes every row again from it, so the rows are not updated in place. A tap
 * goes the other way, through pickTopic or pickKind to the store and then to the owner's callback.
 * The widgets belong to parts_, while the column and rowWidgets_ only point at them, so those
 * three have to be emptied together.
 */
#include "ui/screens/learn/learn_categories.h"

#include <gtkmm/label.h>

#include <utility>

#include "core/learn/article_content.h"
#include "core/learn/learn_icons.h"
#include "core/learn/learn_lists.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/learn/learn_pieces.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// The pointer is copied into the coroutine's frame, so the store has to outlive the load. That is
// why pickKind spawns it on the state's own scope and not on this column.
Task<void> learnColumnReload(LearnStore* learn) { co_await learn->loadNews(); }

// One row of the column: icon, label and count; the accent when picked.
class LearnCategoryRow : public PressScale {
 public:
  // The selected state fixes the colours here, so a row that gains or loses the selection has to
  // be made again. The spoken label joins name and count, as in "All news, 8"; without a count it
  // is the name alone. A count of 0 is still a count and is shown.
  LearnCategoryRow(const IconSpec& icon, const std::string& label, std::optional<std::size_t> count, bool selected,
                   std::function<void()> onTap)
      : PressScale({.onTap = std::move(onTap),
                    .pressedScale = 0.99,
                    .semanticLabel = count ? label + ", " + std::to_string(*count) : label,
                    .selected = selected}),
        selected_(selected),
        icon_(icon, 17, selected ? AppColors::accent() : AppColors::textSecondary()) {
    set_hexpand(true);
    set_halign(Gtk::ALIGN_FILL);
    row_.set_margin_start(16);
    row_.set_margin_end(16);
    row_.set_size_request(-1, 48);
    row_.set_hexpand(true);
    row_.set_halign(Gtk::ALIGN_FILL);
    // The label takes the spare width and is the part that shortens with an ellipsis, which keeps
    // the count at the right edge in full.
    label_.set_hexpand(true);
    icon_.set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(icon_, false, false);
    label_.set_text(label);
    label_.set_xalign(0);
    label_.set_ellipsize(Pango::ELLIPSIZE_END);
    applyTextStyle(label_, AppText::label().withColor(selected ? AppColors::accent() : AppColors::textPrimary()));
    row_.pack_start(label_, true, true);
    if (count) {
      count_.set_text(std::to_string(*count));
      applyTextStyle(count_, AppText::meta().withColor(selected ? AppColors::accent() : AppColors::textMuted()));
      row_.pack_end(count_, false, false);
    }
    add(row_);
    show_all();
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    // The tint is painted before the base class draws, or it would cover the icon and the words.
    if (selected_) {
      roundedRectangle(canvas->cobj(), 0, 0, get_allocated_width(), get_allocated_height(), 10);
      setSourceColor(canvas->cobj(), AppColors::accentSoft());
      canvas->fill();
    }
    return PressScale::on_draw(canvas);
  }

 private:
  bool selected_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 12};
  AppIcon icon_;
  Gtk::Label label_;
  Gtk::Label count_;
};

}  // namespace

LearnCategories::LearnCategories(std::function<void()> onBack, std::function<void()> onPicked)
    : onBack_(std::move(onBack)), onPicked_(std::move(onPicked)) {
  set_name("learn-categories");
  // The callback is looked at when Back is tapped. The page registered in learn_pages.cpp passes
  // nullptr for it, so there the nearest navigator is asked to pop instead.
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = "Learn", .onBack = [this] {
                                                                      if (onBack_) {
                                                                        onBack_();
                                                                      } else if (Navigator* navigator =
                                                                                     Navigator::of(*this)) {
                                                                        navigator->maybePop();
                                                                      }
                                                                    }});
  setHeader(header_.get());
  watch_.emplace(AppScope::select<LearnChanged>(
      *this, [](AppState& state) -> EventStream<LearnChanged>& { return state.learn().changes(); },
      LearnScreen::Shown::of, [this] { rebuild(); }));
  // Fills the column for the first time; the callback above serves the later changes.
  rebuild();
}

LearnCategories::~LearnCategories() {
  // The watch goes first so that no store change can call rebuild on a half-dismantled column. The
  // header and the children are then detached, because the base class that holds them outlives
  // header_ and parts_, which own them.
  watch_.reset();
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  parts_.clear();
}

Gtk::Widget* LearnCategories::row(const std::string& label) {
  // An exact match on the label; if a category title repeats, the first row wins. The pointer is
  // good only until the next rebuild.
  for (auto& [name, widget] : rowWidgets_)
    if (name == label) return widget;
  return nullptr;
}

void LearnCategories::pickTopic(const std::optional<std::string>& slug) {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // No slug, which is what the "All guides" row sends, reaches the store as an empty string.
  state->learn().pickLearnTopic(slug.value_or(""));
  if (onPicked_) onPicked_();
}

void LearnCategories::pickKind(const std::optional<std::string>& kind) {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  state->learn().pickLearnKind(kind.value_or(""));
  if (onPicked_) onPicked_();
  // Uses only the local state pointer, not a member, because onPicked_ has already run and may
  // have changed what is on screen. Topics need no such step: only a pick of news asks for a fresh
  // load.
  state->scope().spawn("learn", "news", learnColumnReload(&state->learn()));
}

void LearnCategories::rebuild() {
  const LearnScreen::Shown now = watch_ && watch_->value() ? *watch_->value() : LearnScreen::Shown{};
  Gtk::Box& column = body();
  for (Gtk::Widget* child : column.get_children()) column.remove(*child);
  // Holds the previous widgets until this function returns, after they have left the column and
  // the new ones are in place.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  views_.clear();
  rowWidgets_.clear();
  const LearnCounts counts = learnCounts(now.categories, now.news, now.newsLoaded);

  // Adds a titled group and takes over its rows. SettingsGroup gets plain pointers; moving the
  // unique_ptrs into parts_ afterwards leaves the widgets at the same addresses, so those pointers
  // hold.
  const auto group = [&](const std::string& title, std::vector<std::unique_ptr<Gtk::Widget>> rows) {
    auto label = std::make_unique<SectionLabel>(title);
    label->set_margin_top(16);
    column.pack_start(*label, false, false);
    parts_.push_back(std::move(label));
    std::vector<Gtk::Widget*> children;
    for (auto& one : rows) children.push_back(one.get());
    auto made = std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = children});
    column.pack_start(*made, false, false);
    parts_.push_back(std::move(made));
    for (auto& one : rows) parts_.push_back(std::move(one));
  };
  const auto makeRow = [&](std::vector<std::unique_ptr<Gtk::Widget>>& into, const IconSpec& icon,
                           const std::string& label, std::optional<std::size_t> count, bool selected,
                           std::function<void()> action) {
    auto made = std::make_unique<LearnCategoryRow>(icon, label, count, selected, std::move(action));
    views_.push_back({label, count, selected});
    rowWidgets_.emplace_back(label, made.get());
    into.push_back(std::move(made));
  };

  std::vector<std::unique_ptr<Gtk::Widget>> guides;
  // A row is selected only if its tab is the current one. With tab 0 and no topic this row is lit;
  // with tab 0 and a topic, the category with that slug; with tab 1, no guide row at all.
  makeRow(guides, learnTopicIcon(""), "All guides", counts.guides, now.tab == 0 && !now.topic,
          [this] { pickTopic(std::nullopt); });
  if (now.categories) {
    for (const models::KbCategory& category : *now.categories) {
      // The slug is copied into the action because `now`, and the categories in it, end with this
      // function.
      makeRow(guides, learnTopicIcon(category.icon), category.title, category.articles.size(),
              now.tab == 0 && now.topic == category.slug, [this, slug = category.slug] { pickTopic(slug); });
    }
  }
  group("Tutorials", std::move(guides));

  std::vector<std::unique_ptr<Gtk::Widget>> news;
  makeRow(news, learnAllNewsIcon(), "All news", counts.posts, now.tab == 1 && !now.kind,
          [this] { pickKind(std::nullopt); });
  for (const NewsKind& kind : newsKinds()) {
    makeRow(news, learnKindIcon(kind.kind), std::string(kind.plural), counts.ofKind(kind.kind),
            now.tab == 1 && now.kind == kind.kind, [this, value = std::string(kind.kind)] { pickKind(value); });
  }
  group("News", std::move(news));
  column.show_all();
}

}  // namespace zelvo::ui
