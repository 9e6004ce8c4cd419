/*
 * Builds the shared machinery of a settings page: subclasses describe rows, switches and groups,
 * and the base owns those widgets and replaces them wholesale. The first time the page finds an
 * app state above it, it subscribes through watch() and then builds. Later changes post
 * `rebuildSoon_`, which ends in rebuild(): clear(), the subclass's build(), then show_all(). Name
 * lookups read side lists of raw pointers, filled as widgets are made and emptied with them, so a
 * pointer taken from one is stale after the next rebuild.
 */
#include "ui/screens/settings/settings_rows_page.h"

#include "core/state/app_state.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/settings/preference_change.h"
#include "ui/screens/settings/settings_dialog.h"
#include "ui/theme/palette_runtime.h"
#include "ui/widgets/chip_switch.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {

SettingsRowsPage::SettingsRowsPage(std::string title) {
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = std::move(title), .onBack = [this] {
    if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
  }});
  // The frame gets a raw pointer while `header_` keeps ownership, which is why the destructor
  // passes nullptr before the members go.
  setHeader(header_.get());
  paletteWatch_ = onPaletteChanged([this] { rebuildSoon_.post(); });
}

SettingsRowsPage::~SettingsRowsPage() {
  *alive_ = false;
  watching_.clear();
  // The derived part is already destroyed here, so releaseKept() resolves to the empty base
  // version and a subclass's override does not run.
  clear();
  setHeader(nullptr);
}

void SettingsRowsPage::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  AccountPageFrame::on_hierarchy_changed(previousToplevel);
  // Set only once a state is found: a page placed in a tree without one tries again at the next
  // hierarchy change, and a later move does not subscribe twice.
  if (started_) return;
  AppState* state = AppScope::read(*this);
  if (!state) return;
  started_ = true;
  watch(*state, watching_);
  rebuild();
}

Task<void> SettingsRowsPage::change(std::function<void(models::Preferences&)> apply) {
  return changePreferences(this, std::move(apply));
}

SettingsRow* SettingsRowsPage::row(const std::string& title) const {
  for (const auto& [name, row] : rows_) {
    if (name == title) return row;
  }
  return nullptr;
}

// Gives nullopt both for an unknown title and for a row that has neither subtitle nor value.
std::optional<std::string> SettingsRowsPage::lineOf(const std::string& title) const {
  for (const auto& [name, line] : lines_) {
    if (name == title) return line;
  }
  return std::nullopt;
}

AppSwitch* SettingsRowsPage::switchNamed(const std::string& name) const {
  for (const auto& [named, toggle] : switches_) {
    if (named == name) return toggle;
  }
  return nullptr;
}

void SettingsRowsPage::clear() {
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  rows_.clear();
  lines_.clear();
  switches_.clear();
  headings_.clear();
  ownedRows_.clear();
  releaseKept();
  // Moved out first, so `parts_` is already empty while the old widgets are being destroyed.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  old.clear();
}

void SettingsRowsPage::rebuild() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  clear();
  build(*state);
  body().show_all();
}

SectionLabel* SettingsRowsPage::heading(std::string text, int top) {
  auto made = std::make_unique<SectionLabel>(std::move(text), SectionLabel::Padding{.top = top});
  SectionLabel* raw = made.get();
  headings_.push_back(std::move(made));
  body().pack_start(*raw, false, false);
  return raw;
}

// Makes and records the row but does not pack it; the caller places it in a group. The title is
// copied before `options` is moved from, and a subtitle wins over a value as the recorded line.
SettingsRow* SettingsRowsPage::addRow(SettingsRow::Options options) {
  std::string title = options.title;
  lines_.emplace_back(title, options.subtitle ? options.subtitle : options.value);
  ownedRows_.push_back(std::make_unique<SettingsRow>(std::move(options)));
  rows_.emplace_back(std::move(title), ownedRows_.back().get());
  return ownedRows_.back().get();
}

AppSwitch* SettingsRowsPage::addSwitch(const std::string& name, bool value, std::function<void(bool)> onChanged) {
  AppSwitch* toggle = keep(std::make_unique<AppSwitch>(
      AppSwitch::Options{.value = value, .onChanged = std::move(onChanged), .semanticLabel = name}));
  switches_.emplace_back(name, toggle);
  return toggle;
}

AppSwitch* SettingsRowsPage::addPreferenceSwitch(const std::string& name, bool value,
                                                 std::function<void(models::Preferences&, bool)> set) {
  // `set` is copied into the handler and again into the change, since both run after the build has
  // returned.
  return addSwitch(name, value, [this, set](bool on) {
    spawn("settings", "save a switch", change([set, on](models::Preferences& p) { set(p, on); }));
  });
}

void SettingsRowsPage::packGroup(SettingsGroup::Options group) {
  body().pack_start(*keep(std::make_unique<SettingsGroup>(std::move(group))), false, false);
}

}  // namespace zelvo::ui
