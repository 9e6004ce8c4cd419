/*
 * Shows the service state in two forms, a one-line summary made from the incidents and a list of
 * regions with their availability, and opens the help centre. Both widgets work alike: a watch on
 * a store's changes, filtered to the part concerned, and a palette watch lead into one method that
 * reads the watched value and refreshes the display. The summary changes its two lasting widgets
 * in place, while the list discards its lines and makes new ones. Neither starts a load; without a
 * watched value they work from an empty list.
 */
#include "ui/screens/support/system_status.h"

#include "core/platform/launcher.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "ui/runtime/widget_watch.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

theme::TextStyle statusSmallText(theme::Color color) { return AppText::bodyFace(400, 12, 16, {.color = color}); }

// The box manages its dot and label, so a pointer handed out through `dotOut` is good only while
// the box lives.
std::unique_ptr<Gtk::Box> statusDotAndWord(theme::Color color, const std::string& word, StatusDot** dotOut = nullptr) {
  auto row = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 7);
  auto* dot = Gtk::manage(new StatusDot({.color = color, .size = 6}));
  dot->set_valign(Gtk::ALIGN_CENTER);
  auto* text = Gtk::manage(new Gtk::Label());
  setPlainText(*text, word, statusSmallText(color), false);
  row->pack_start(*dot, false, false);
  row->pack_start(*text, false, false);
  if (dotOut) *dotOut = dot;
  return row;
}

}  // namespace

SystemStatusSummary::SystemStatusSummary() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 7) {
  set_name("system-status-summary");
  dot_ = std::make_unique<StatusDot>(StatusDot::Options{.color = AppColors::online(), .size = 6});
  dot_->set_valign(Gtk::ALIGN_CENTER);
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
  pack_start(*dot_, false, false);
  pack_start(text_, false, false);
  set_valign(Gtk::ALIGN_CENTER);
  watch_.emplace(AppScope::select<LearnChanged>(
      *this, [](AppState& state) -> EventStream<LearnChanged>& { return state.learn().changes(); },
      [](AppState& state) { return state.learn().incidents(); }, [this] { update(); },
      [](const LearnChanged& change) { return change.part == LearnPart::incidents; }));
  paletteWatch_ = onPaletteChanged([this] { update(); });
  update();
  show_all();
}

SystemStatusSummary::~SystemStatusSummary() = default;

// Colours are read anew on each call, so the palette watch can use the same method as the
// incidents watch.
void SystemStatusSummary::update() {
  const std::vector<models::NewsPost> none;
  shown_ = systemStatusSummaryOf(watch_ && watch_->value() ? *watch_->value() : none);
  dot_->setColor(shown_.incident ? AppColors::warning() : AppColors::online());
  setPlainText(text_, shown_.text, statusSmallText(AppColors::textSecondary()), false);
  // Set again after each setPlainText(), so that a long incident title is still cut short whatever
  // that call does to the label.
  text_.set_ellipsize(Pango::ELLIPSIZE_END);
}

std::unique_ptr<Gtk::Widget> systemStatusSummary() { return std::make_unique<SystemStatusSummary>(); }

SystemStatusList::SystemStatusList() : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("system-status-list");
  pack_start(column_, true, true);
  watch_.emplace(AppScope::select<CatalogueChanged>(
      *this, [](AppState& state) -> EventStream<CatalogueChanged>& { return state.catalogue().changes(); },
      [](AppState& state) { return state.catalogue().regions(); }, [this] { rebuild(); },
      [](const CatalogueChanged& change) { return change.topic == CatalogueChanged::Topic::catalogue; }));
  paletteWatch_ = onPaletteChanged([this] { rebuild(); });
  rebuild();
}

SystemStatusList::~SystemStatusList() {
  // The watch goes first so that no change can start a rebuild while the column is being emptied.
  // The lines belong to parts_, not to the column, and are taken out before they are destroyed.
  watch_.reset();
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
}

void SystemStatusList::rebuild() {
  for (Gtk::Widget* child : column_.get_children()) column_.remove(*child);
  // Moved aside so that the old lines live until the new ones are in place; they are released at
  // the end.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  lines_.clear();
  auto add = [this](std::unique_ptr<Gtk::Widget> part) {
    column_.pack_start(*part, false, false);
    parts_.push_back(std::move(part));
  };
  const std::vector<models::Region> none;
  // Both sides of the choice are named objects, so the reference binds without copying the list,
  // and `none` has to live as long as `regions` is used.
  const std::vector<models::Region>& regions = watch_ && watch_->value() ? *watch_->value() : none;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const RegionStatusName name = regionStatusName(regions[i]);
    const std::string word(regionStatusWord(regions[i].available));
    lines_.emplace_back(name.text, word);
    auto line = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    line->set_margin_top(10);
    line->set_margin_bottom(10);
    auto* label = Gtk::manage(new Gtk::Label());
    // A name flagged fromCode gets the small muted style, others the larger primary one.
    setPlainText(*label, name.text,
                 name.fromCode ? statusSmallText(AppColors::textMuted())
                               : AppText::bodyFace(500, 13, 17, {.color = AppColors::textPrimary()}),
                 false);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    line->pack_start(*label, true, true);
    auto state = statusDotAndWord(regions[i].available ? AppColors::online() : AppColors::textMuted(), word);
    // release() gives up the unique_ptr and manage() makes the line the owner, so only the line
    // itself has to go into parts_.
    line->pack_end(*Gtk::manage(state.release()), false, false);
    add(std::move(line));
    // Each region adds a line and a hairline, the last one included, so two regions make five
    // parts with the note.
    add(std::make_unique<Hairline>());
  }
  auto note = std::make_unique<Gtk::Label>();
  setPlainText(*note, "Streaming, provisioning and file transfer are reported separately when any of them is degraded.",
               statusSmallText(AppColors::textMuted()), true);
  // Without regions the note stands alone and needs no gap above it.
  note->set_margin_top(regions.empty() ? 0 : 12);
  add(std::move(note));
  show_all();
  while (!old.empty()) old.pop_back();
}

Task<void> openHelpCentre(Gtk::Widget* context) {
  // The widget may be destroyed while the launcher is awaited. After the await `context` is not
  // used again; the watch is asked instead and gives null if the widget is gone.
  WidgetWatch watch(context);
  // Held in the coroutine's frame, as it is needed on both sides of the await.
  const std::string address = helpCentreAddress();
  const bool opened = co_await Launcher::openInApp(address);
  Gtk::Widget* still = watch.get();
  if (opened || !still || !still->get_mapped()) co_return;
  Toast::show(*still, address, {.icon = &icons::warningMark});
}

}  // namespace zelvo::ui
