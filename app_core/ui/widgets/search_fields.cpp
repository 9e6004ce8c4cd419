/*
 * Builds two search boxes around one shared borderless entry. Typing raises the entry's changed
 * signal, which updates the placeholder, writes the text into the TextController and then calls
 * onChanged. Text set on the controller comes back through a listener, and syncing_ keeps that
 * direction from being reported as an edit. The boxes paint their background in on_draw, under the
 * transparent entry. The controller is held by reference or raw pointer, so it has to be non-null
 * and outlive the widgets.
 */
#include "ui/widgets/search_fields.h"

#include <gtkmm/cssprovider.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_css.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

void styleEntry(Gtk::Entry& entry, const theme::TextStyle& style) {
  char size[32];
  std::snprintf(size, sizeof size, "%.2fpx", style.size);
  auto css = Gtk::CssProvider::create();
  css->load_from_data("entry { background: none; border: none; box-shadow: none; outline: none; padding: 0;"
                      " margin: 0; min-height: 0; font-family: " +
                      style.family + "; font-weight: " + std::to_string(style.weight) + "; font-size: " + size +
                      "; color: " + cssColor(style.color) + "; caret-color: " + cssColor(AppColors::accent()) +
                      "; } entry selection { background-color: " + cssColor(AppColors::accent().withAlpha(0.35)) +
                      "; color: " + cssColor(AppColors::textPrimary()) + "; }");
  // The provider is added to this entry's own context, so other entries keep their look; the added
  // 10 lets its rules win over providers at plain application priority. The colours are written
  // into the CSS as they stand at the call.
  entry.get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
}

namespace {

void paintBox(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height, double radius) {
  cairo_t* cr = canvas->cobj();
  // A 1 px line centred on the half pixel fills whole pixels instead of blurring over two. The
  // radius shrinks by the same half: for 10 the path has 9.5 and the line's outer edge 10.
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, radius - 0.5);
  setSourceColor(cr, AppColors::surface1());
  // Keeps the path, which the stroke below uses again.
  cairo_fill_preserve(cr);
  setSourceColor(cr, AppColors::border());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
}

PaintedBox::Measure square(int size) {
  return [size](int& width, int& height) { width = height = size; };
}

// The painter keeps a reference to the icon, so the icon must live as long as the box that paints
// it. The colour is read at each paint, not stored.
PaintedBox::Painter glyph(const IconSpec& icon, double size, std::optional<double> stroke = std::nullopt) {
  return [&icon, size, stroke](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
    paintIconAt(canvas, icon, AppColors::textMuted(), (width - size) / 2, (height - size) / 2, size, stroke);
  };
}

}  // namespace

SearchEntry::SearchEntry(TextController& controller, const std::string& hint, const theme::TextStyle& style,
                         std::function<void(const std::string&)> onChanged)
    : controller_(controller), onChanged_(std::move(onChanged)) {
  styleEntry(entry_, style);
  entry_.set_has_frame(false);
  entry_.set_valign(Gtk::ALIGN_CENTER);
  entry_.set_width_chars(4);
  add(entry_);
  hint_.set_text(hint);
  hint_.set_xalign(0);
  hint_.set_ellipsize(Pango::ELLIPSIZE_END);
  hint_.set_valign(Gtk::ALIGN_CENTER);
  // The boxes call show_all() at the end of their constructors; without this the placeholder would
  // appear over text already in the controller.
  hint_.set_no_show_all(true);
  applyTextStyle(hint_, style.withColor(AppColors::textMuted()));
  add_overlay(hint_);
  // Clicks on the placeholder reach the entry beneath it.
  set_overlay_pass_through(hint_, true);
  entry_.get_accessible()->set_name(hint);
  changed_ = entry_.signal_changed().connect([this] {
    // Set while fromController() writes into the entry; without this check a change made by the
    // program would go back to the controller and on to onChanged.
    if (syncing_) return;
    const std::string text = entry_.get_text();
    hint_.set_visible(text.empty());
    // The controller is updated before the callback, so onChanged can read the new text from it.
    // If this notifies watch_, fromController() finds equal texts and stops there.
    controller_.setText(text);
    if (onChanged_) onChanged_(text);
  });
  watch_ = controller_.addListener([this] { fromController(); });
  fromController();
  entry_.show();
}

// A sigc::connection does not disconnect by itself, and hint_ is destroyed before entry_, so a
// late changed signal would reach a dead label.
SearchEntry::~SearchEntry() { changed_.disconnect(); }

void SearchEntry::fromController() {
  hint_.set_visible(controller_.text().empty());
  // Equal texts leave the entry alone, which ends the round trip of an edit and keeps the caret
  // where the user is typing.
  if (entry_.get_text() == controller_.text()) return;
  syncing_ = true;
  entry_.set_text(controller_.text());
  entry_.set_position(-1);
  syncing_ = false;
}

ToolbarSearch::ToolbarSearch(Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      options_(std::move(options)),
      glyph_(square(13), glyph(icons::searchGlyph, 13)) {
  set_size_request(options_.width.value_or(-1), 28);
  glyph_.set_margin_start(9);
  glyph_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(glyph_, false, false);
  field_ = std::make_unique<SearchEntry>(*options_.controller, options_.hint, AppText::bodyFace(500, 12.5, 17),
                                         options_.onChanged);
  field_->set_margin_start(7);
  field_->set_margin_end(6);
  pack_start(*field_, true, true);
  // Decided once, from the query given at construction and not from the controller's text: typing
  // into an existing box neither adds nor removes the button.
  if (!options_.query.empty()) {
    cross_ = std::make_unique<PaintedBox>(square(12), glyph(icons::closeCross, 12));
    clear_ = std::make_unique<PressScale>(PressScale::Options{.onTap = options_.onClear,
                                                              .pressedScale = 0.97,
                                                              .hoverTint = true,
                                                              .semanticLabel = std::string("Clear search"),
                                                              .focusRadius = 10});
    clear_->add(*cross_);
    clear_->set_valign(Gtk::ALIGN_CENTER);
    clear_->set_margin_start(4);
    // The button takes over the 6 px at the box's right edge, and its own start margin of 4 parts
    // it from the text.
    field_->set_margin_end(0);
    clear_->set_margin_end(6);
    pack_start(*clear_, false, false);
  }
  show_all();
}

ToolbarSearch::~ToolbarSearch() = default;

bool ToolbarSearch::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  paintBox(canvas, get_allocated_width(), get_allocated_height(), 10);
  return Gtk::Box::on_draw(canvas);
}

SearchField::SearchField(Options options)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      options_(std::move(options)),
      glyph_(square(16), glyph(icons::searchGlyph, 16, 1.8)),
      cross_(square(15), glyph(icons::closeCross, 15)),
      clear_(PressScale::Options{.onTap =
                                     [this] {
                                       // Clearing through the controller changes the entry under
                                       // syncing_, so the entry does not report it; onChanged is
                                       // therefore called here with the empty text, and onCleared
                                       // after it.
                                       options_.controller->clear();
                                       if (options_.onChanged) options_.onChanged("");
                                       if (options_.onCleared) options_.onCleared();
                                     },
                                 .pressedScale = 0.9,
                                 .hoverTint = true,
                                 .semanticLabel = std::string("Clear search"),
                                 .minSize = 34,
                                 .focusRadius = 10}) {
  set_size_request(-1, 44);
  glyph_.set_margin_start(14);
  glyph_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(glyph_, false, false);
  field_ = std::make_unique<SearchEntry>(*options_.controller, options_.hint,
                                         AppText::bodyFace(400, 13.5, 20).withSize(14), options_.onChanged);
  field_->set_margin_start(9);
  field_->set_margin_end(8);
  pack_start(*field_, true, true);
  clear_.add(cross_);
  clear_.set_valign(Gtk::ALIGN_CENTER);
  clear_.set_margin_end(8);
  // Keeps show_all() below from showing the button while there is no text. It skips the button's
  // child too, so cross_ is shown by hand and updateClear() sets the first state.
  clear_.set_no_show_all(true);
  pack_start(clear_, false, false);
  watch_ = options_.controller->addListener([this] { updateClear(); });
  show_all();
  cross_.show();
  updateClear();
}

SearchField::~SearchField() = default;

void SearchField::updateClear() {
  const bool shown = !options_.controller->text().empty();
  clear_.set_visible(shown);
  // The clear button stands 6 px right of the text; without it the text runs to the box's padding.
  field_->set_margin_end(shown ? 6 : 8);
  clear_.set_margin_end(shown ? 8 : 0);
}

void SearchField::on_map() {
  Gtk::Box::on_map();
  if (options_.autofocus) {
    // Used up on the first map, so that hiding and showing the page again does not pull the focus
    // back here.
    options_.autofocus = false;
    field_->entry().grab_focus();
  }
}

bool SearchField::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  paintBox(canvas, get_allocated_width(), get_allocated_height(), 14);
  return Gtk::Box::on_draw(canvas);
}

}  // namespace zelvo::ui
