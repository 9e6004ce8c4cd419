/*
 * Builds the viewer's control column from one data snapshot: a panel of labelled rows or, when the
 * data is compact, a narrow rail of icons. `set` compares the new snapshot with the last one and
 * then does nothing, updates the link figures in place or rebuilds the column. Free functions make
 * the rows, rail buttons and lines, and taps leave through `actions_.run` with the entry's action.
 * `parts_` owns the widgets placed in `column_`, apart from managed ones, and a rebuild hands the
 * old set to `retireLater`. Both layouts scroll inside a `ScrollFade`, which shows a gradient
 * while there is more below.
 */
#include "ui/screens/viewer/viewer_panel.h"

#include <gtkmm/adjustment.h>

#include <algorithm>

#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "ui/runtime/retire_later.h"
#include "ui/screens/viewer/viewer_handles.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/key_hint.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

namespace {

using theme::Color;
using viewer::PanelAction;
using viewer::PanelEntry;

// Fixed dark colours: the panel does not follow the app's theme.
constexpr Color kGround = Color::fromArgb(0xFF0F1211);
constexpr Color kPanelText = Color::fromArgb(0xFFF4F1E8);
constexpr Color kSecondary = Color::fromArgb(0xFFC6C9B5);
constexpr Color kAccent = Color::fromArgb(0xFFD2B667);
constexpr double kPanelRowHeight = 36;
constexpr double kFadeHeight = 40;

void fill(const Cairo::RefPtr<Cairo::Context>& canvas, Color color) {
  canvas->set_source_rgba(color.red, color.green, color.blue, color.alpha);
  canvas->fill();
}

bool hoveredNow(const Gtk::Widget& widget) {
  const auto state = PressState::of(widget);
  // No press state found counts as not hovered.
  return state && state->hovered;
}

// One row of the full panel: icon, label, chord, then a spinner or the status dot and text.
// A control that takes no taps for now stays a named, disabled button, so a screen reader still finds it.
PressScale::Options pressFor(std::function<void()> onTap, bool takesTaps, std::string label, double pressedScale,
                             double focusRadius) {
  // Worked out before `onTap` is moved from in the next statement. An empty `onTap`, which
  // `tapFor` returns for an entry that is not tappable, disables the button as well.
  const bool enabled = takesTaps && onTap;
  return {.onTap = enabled ? std::move(onTap) : [] {}, .pressedScale = pressedScale, .hoverTint = false,
          .enabled = enabled, .semanticLabel = std::move(label), .focusRadius = focusRadius};
}

// The painted face takes the free width and draws the icon and texts itself; only the spinner is a
// widget of its own. A busy row takes no taps and shows the spinner in place of its status, while
// its chord stays.
std::unique_ptr<Gtk::Widget> panelRow(const PanelEntry& entry, std::function<void()> onTap) {
  auto row = std::make_unique<PressScale>(pressFor(std::move(onTap), !entry.busy, entry.spoken(), 0.99, 8));
  auto line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
  auto* face = Gtk::manage(new PaintedBox(
      [](int& w, int& h) {
        w = 120;
        h = static_cast<int>(kPanelRowHeight);
      },
      nullptr));
  // Set after construction because the painter needs the face's own pointer for its text layouts
  // and hover state. The entry is captured by copy, as the caller's list is gone by the time the
  // row is drawn.
  face->setPainter([face, entry](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
    if (hoveredNow(*face)) {
      roundedRectangle(canvas->cobj(), 0, 0, w, h, 8);
      fill(canvas, kPanelText.withAlpha(0.07));
    }
    if (entry.icon) paintIconAt(canvas, *entry.icon, entry.active ? kAccent : kPanelText, 10, (h - 16) / 2, 16);
    // `right` is the free edge and moves left as parts are placed. In a 220 px row it starts at
    // 210; a 50 px status is drawn at 160, its dot spans 148 to 154, and the edge is then 140. A
    // 30 px chord goes at 110 and leaves 102, so the label, which starts at 36, has 66 px.
    double right = w - 10;
    if (!entry.busy && entry.status) {
      auto status = lineLayout(*face, *entry.status,
                               theme::AppText::bodyFace(500, 12, 14).withColor(entry.active ? kAccent : kSecondary));
      right -= layoutWidth(status);
      showLayout(canvas->cobj(), status, right, (h - layoutHeight(status)) / 2);
      right -= 6 + 6;
      canvas->arc(right + 3, h / 2, 3, 0, 2 * G_PI);
      fill(canvas, entry.active ? kAccent : kSecondary.withAlpha(0.5));
      right -= 8;
    }
    if (entry.chord) {
      auto chord = lineLayout(*face, *entry.chord, theme::AppText::monoFace(11, 14).withColor(kSecondary));
      right -= layoutWidth(chord);
      showLayout(canvas->cobj(), chord, right, (h - layoutHeight(chord)) / 2);
      right -= 8;
    }
    // The label starts at 36: 10 px of margin, the 16 px icon and a 10 px gap. Where the status
    // and chord leave less than nothing, the room is held at zero.
    const int room = std::max(0, static_cast<int>(right - 36));
    auto label = lineLayout(*face, entry.label, theme::AppText::bodyFace(500, 13, 16).withColor(kPanelText), room);
    showLayout(canvas->cobj(), label, 36, (h - layoutHeight(label)) / 2);
  });
  line->pack_start(*face, Gtk::PACK_EXPAND_WIDGET);
  if (entry.busy) {
    auto* spinner = Gtk::manage(new Spinner(Spinner::Options{.size = 13, .color = kPanelText}));
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_margin_end(10);
    line->pack_end(*spinner, Gtk::PACK_SHRINK);
  }
  row->add(*line);
  // Set on the whole row, so the spinner fades together with the painted face.
  row->set_opacity(entry.opacity);
  return row;
}

// One button of the rail: a tile with the icon, its tooltip, and the key badge around it when it has a key.
std::unique_ptr<Gtk::Widget> railIcon(const PanelEntry& entry, double scale, std::function<void()> onTap) {
  // `scale` sizes the tile and its corners to the rail's width. At 1.2 the tile is 48 x 46 px with
  // a corner radius of 12.
  auto button = std::make_unique<PressScale>(pressFor(std::move(onTap), entry.tappable, entry.label, 0.94, 10 * scale));
  auto* face = Gtk::manage(new PaintedBox(
      [scale](int& w, int& h) {
        w = static_cast<int>(std::lround(40 * scale));
        h = static_cast<int>(std::lround(38 * scale));
      },
      nullptr));
  face->setPainter([face, entry, scale](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
    const bool hovered = hoveredNow(*face);
    if (entry.active || hovered) {
      roundedRectangle(canvas->cobj(), 0, 0, w, h, 10 * scale);
      fill(canvas, entry.active ? kAccent.withAlpha(0.16) : kPanelText.withAlpha(0.07));
    }
    // The icon follows the scale only within 14 to 17 px: 0.8 would give 13.6 and is raised to 14,
    // and from a scale of 1 upward it stays at 17.
    const double size = std::clamp(17 * scale, 14.0, 17.0);
    if (entry.icon) paintIconAt(canvas, *entry.icon, entry.active ? kAccent : kPanelText, (w - size) / 2, (h - size) / 2, size);
  });
  button->add(*face);
  button->set_tooltip_text(entry.tooltip());
  button->set_halign(Gtk::ALIGN_CENTER);
  // Without a key the bare button is returned. With one, the hint takes over the button and
  // becomes the widget to pack, so it needs the centring too.
  if (!entry.key) return button;
  auto hint = std::make_unique<KeyHint>(
      KeyHint::Options{.keys = *entry.key, .alignment = kHintCentreLeft, .offsetX = -10}, std::move(button));
  hint->set_halign(Gtk::ALIGN_CENTER);
  return hint;
}

// The rail's latency line: a dot in the grade's colour over the milliseconds (or the grade).
std::unique_ptr<Gtk::Widget> railPing(models::ConnectionQuality grade, int latencyMs, double width) {
  // The texts are fixed when the widget is made. The rail has no in-place update, so a new grade
  // or latency reaches this line through a rebuild.
  const viewer::RailPingLook look = viewer::railPing(grade, latencyMs);
  auto* made = new PaintedBox(
      [width](int& w, int& h) {
        w = static_cast<int>(std::max(8.0, width - 8));
        h = 30;
      },
      nullptr);
  // `box` owns the widget from here on; `made` stays as the plain pointer used by the painter and
  // the setup below.
  std::unique_ptr<Gtk::Widget> box(made);
  made->setPainter([made, grade, look](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
    canvas->arc(w / 2, h / 2 - 7, 4, 0, 2 * G_PI);
    fill(canvas, grade.onDeviceColor());
    auto text = lineLayout(*made, look.text, theme::AppText::bodyFace(500, 10.5, 12).withColor(kSecondary));
    showLayoutFitted(canvas->cobj(), text, w, h / 2 + 1);
  });
  made->set_tooltip_text(look.tooltip);
  made->get_accessible()->set_name(look.spoken);
  made->set_halign(Gtk::ALIGN_CENTER);
  return box;
}

// Asks for a single pixel each way and relies on the vertical box to stretch it across. The
// margins shorten the line or give it air above and below.
std::unique_ptr<Gtk::Widget> hairline(int marginStart, int marginEnd, int marginY) {
  auto line = std::make_unique<PaintedBox>(
      [](int& w, int& h) {
        w = 1;
        h = 1;
      },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
        canvas->rectangle(0, 0, w, h);
        fill(canvas, kPanelText.withAlpha(0.10));
      });
  line->set_margin_start(marginStart);
  line->set_margin_end(marginEnd);
  line->set_margin_top(marginY);
  line->set_margin_bottom(marginY);
  return line;
}

// Puts the label's owner into `parts` and returns a plain pointer for packing and margins, which
// is good only while `parts` holds the label. Wrapping text may take several lines; other text
// stays on one line and ends in an ellipsis when too long.
Gtk::Label* textLabel(std::vector<std::unique_ptr<Gtk::Widget>>& parts, const std::string& text,
                      const theme::TextStyle& style, bool wrap) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->set_xalign(0);
  if (wrap) {
    label->set_line_wrap(true);
  } else {
    label->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  applyTextStyle(*label, style);
  Gtk::Label* made = label.get();
  parts.push_back(std::move(label));
  return made;
}

}  // namespace

// ---- ScrollFade

ScrollFade::ScrollFade(Gtk::Widget& content, Color ground) : ground_(ground) {
  // No sideways scrolling: the content has to fit the panel's width, and only its height may
  // overflow. The content is not owned here, so the caller keeps it alive.
  scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller_.add(content);
  add(scroller_);
  gradient_.set_size_request(-1, static_cast<int>(kFadeHeight));
  gradient_.set_valign(Gtk::ALIGN_END);
  // The panel calls `show_all` on its column after building it; this keeps that call from showing
  // the gradient, which is left to `measure`.
  gradient_.set_no_show_all(true);
  gradient_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& canvas) {
    auto ramp = Cairo::LinearGradient::create(0, 0, 0, gradient_.get_allocated_height());
    // Both stops use the ground's colour and differ only in alpha, so the rows fade into the panel
    // without a tint of another colour.
    ramp->add_color_stop_rgba(0, ground_.red, ground_.green, ground_.blue, 0);
    ramp->add_color_stop_rgba(1, ground_.red, ground_.green, ground_.blue, ground_.alpha);
    canvas->set_source(ramp);
    canvas->paint();
    return true;
  });
  add_overlay(gradient_);
  // Lets clicks through to the rows that lie under the gradient.
  set_overlay_pass_through(gradient_, true);
  auto adjustment = scroller_.get_vadjustment();
  // Two signals are needed: `changed` reports a new content or view height, `value_changed`
  // reports scrolling. With only one of them the gradient would go stale after a resize or after a
  // scroll.
  changedWatch_ = adjustment->signal_changed().connect([this] { measure(); });
  valueWatch_ = adjustment->signal_value_changed().connect([this] { measure(); });
  scroller_.show();
}

ScrollFade::~ScrollFade() {
  // The scroller's adjustment still reports while the members go.
  changedWatch_.disconnect();
  valueWatch_.disconnect();
}

void ScrollFade::measure() {
  auto adjustment = scroller_.get_vadjustment();
  const bool more = viewer::moreBelow(adjustment->get_upper(), adjustment->get_page_size(), adjustment->get_value());
  // Scrolling calls this over and over, so the gradient is touched only when the answer flips. A
  // content height of 600 in a 400 px view at offset 50, for example, has 150 px left below.
  if (more == moreBelow_) return;
  moreBelow_ = more;
  gradient_.set_visible(more);
}

// ---- ViewerPanel

ViewerPanel::ViewerPanel(ViewerPanelActions actions) : actions_(std::move(actions)) {
  set_name("viewer-panel");
  set_app_paintable(true);
  // Without a window of its own the event box paints onto its parent's, so the ground has to come
  // from `on_draw`.
  set_visible_window(false);
}

ViewerPanel::~ViewerPanel() {
  // Takes the column out while the panel is still whole; the column and its parts are then
  // destroyed as members.
  if (column_) remove();
}

void ViewerPanel::set(const ViewerPanelData& data) {
  // `built_` makes the first call build even when the data equals the default `data_`.
  if (built_ && data == data_) return;
  // The link's grade and latency change every few seconds while the picture plays: the full panel's indicator takes
  // them in place, where a rebuild would remake, lay out and paint the whole column each time.
  ViewerPanelData sameLink = data;
  // With the old link figures put back, equality means that nothing but the link has changed.
  sameLink.quality = data_.quality;
  sameLink.latencyMs = data_.latencyMs;
  if (built_ && sameLink == data_) {
    // Only the full panel puts a `ConnectionIndicator` into `parts_`. For the rail the loop finds
    // none and control falls through to the rebuild below.
    for (const auto& part : parts_) {
      if (auto* indicator = dynamic_cast<ConnectionIndicator*>(part.get())) {
        // Stored here as well, since this path skips the assignment below; otherwise the next call
        // would compare against old figures.
        data_ = data;
        indicator->set(data.quality, data.latencyMs);
        return;
      }
    }
  }
  data_ = data;
  build();
}

// Returns an empty function for an entry that is not tappable, which `pressFor` turns into a
// disabled button. Only the action is copied into the handler, because the entry belongs to a list
// that does not outlive the build.
std::function<void()> ViewerPanel::tapFor(const PanelEntry& entry) {
  if (!entry.tappable) return nullptr;
  return [this, action = entry.action] {
    if (actions_.run) actions_.run(action);
  };
}

// Replaces the whole column. The old one is taken out of the panel first, then its widgets are
// handed over, and only then is the new one made and filled.
void ViewerPanel::build() {
  built_ = true;
  if (column_) remove();
  // These point into `parts_` without owning. `buildRail` sets no picker, so without the reset a
  // change from panel to rail would leave `picker_` pointing at a retired widget.
  fade_ = nullptr;
  picker_ = nullptr;
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  if (column_) old.push_back(std::move(column_));
  // If a row's tap leads to this rebuild, that row's handler is still running, and deleting the
  // row on the spot would pull it out from under the call.
  retireLater(std::move(old));
  parts_.clear();
  column_ = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  set_size_request(static_cast<int>(data_.width), -1);
  if (data_.compact) {
    buildRail(*column_);
  } else {
    buildFull(*column_);
  }
  add(*column_);
  column_->show_all();
}

// Stacks three blocks: the name and link pill on top, the scrolling sections in the middle and the
// bottom rows. Only the middle one expands, so the others stay in view however far the sections
// are scrolled. Parts are packed before their owner is moved into `parts_`, since the local
// pointer is null after the move.
void ViewerPanel::buildFull(Gtk::Box& column) {
  auto top = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
  top->set_margin_start(16);
  top->set_margin_end(12);
  top->set_margin_top(14);
  top->set_margin_bottom(10);
  if (data_.showHeader) {
    auto header = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    header->pack_start(*textLabel(parts_, data_.name, theme::AppText::displayFace(600, 15, 20).withColor(kPanelText), false),
                       Gtk::PACK_EXPAND_WIDGET);
    // The hide button goes through `tapFor` like the rows, with an entry made up only to carry the
    // action.
    if (data_.facts.hideOffered) {
      PanelEntry hide;
      hide.action = PanelAction::hide;
      auto button = std::make_unique<PressScale>(PressScale::Options{
          .onTap = tapFor(hide), .pressedScale = 0.9, .semanticLabel = std::string("Hide controls"), .focusRadius = 14});
      button->add(*Gtk::manage(new PaintedBox(
          [](int& w, int& h) {
            w = 28;
            h = 28;
          },
          [](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
            paintIconAt(canvas, icons::chevronRight, kSecondary, (w - 18) / 2, (h - 18) / 2, 18);
          })));
      button->set_tooltip_text("Hide controls (" + viewer::panelChord("K") + ")");
      header->pack_end(*button, Gtk::PACK_SHRINK);
      parts_.push_back(std::move(button));
    }
    top->pack_start(*header, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(header));
    if (!data_.factsLine.empty()) {
      top->pack_start(*textLabel(parts_, data_.factsLine, theme::AppText::bodyFace(400, 12, 16).withColor(kSecondary), false),
                      Gtk::PACK_SHRINK);
    }
  }
  // Stands outside the header condition, so the pill is there even when the header is not. `set`
  // later finds it in `parts_` by its type.
  auto indicator = std::make_unique<ConnectionIndicator>(data_.quality, data_.latencyMs);
  indicator->set_halign(Gtk::ALIGN_START);
  indicator->set_margin_top(6);
  top->pack_start(*indicator, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(indicator));
  column.pack_start(*top, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(top));

  auto sections = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  sections->set_margin_start(8);
  sections->set_margin_end(8);
  sections->set_margin_bottom(12);
  // A section gives its title, its rows and then, when it has them, the picture picker and a
  // wrapped note, in that order.
  for (const viewer::PanelSection& section : viewer::panelSections(data_.facts)) {
    Gtk::Label* title = textLabel(parts_, section.title,
                                  theme::AppText::bodyFace(600, 12, 16).withColor(kSecondary), false);
    title->set_margin_start(10);
    title->set_margin_top(14);
    title->set_margin_bottom(4);
    sections->pack_start(*title, Gtk::PACK_SHRINK);
    for (const PanelEntry& entry : section.rows) {
      auto row = panelRow(entry, tapFor(entry));
      sections->pack_start(*row, Gtk::PACK_SHRINK);
      parts_.push_back(std::move(row));
    }
    if (section.picker) {
      // The picker gets copies of the callbacks as they are at this build, while row taps look up
      // `actions_.run` when they happen.
      auto picker = std::make_unique<StreamPicturePicker>(StreamPicturePicker::Options{
          .compact = false, .onQuality = actions_.onQuality, .onSize = actions_.onStreamSize});
      picker->set(data_.picker);
      picker->set_margin_start(10);
      picker->set_margin_end(6);
      picker_ = picker.get();
      sections->pack_start(*picker, Gtk::PACK_SHRINK);
      parts_.push_back(std::move(picker));
    }
    if (section.note) {
      Gtk::Label* note = textLabel(parts_, *section.note, theme::AppText::bodyFace(400, 12, 16).withColor(kSecondary), true);
      note->set_margin_start(10);
      note->set_margin_end(10);
      note->set_margin_top(6);
      sections->pack_start(*note, Gtk::PACK_SHRINK);
    }
  }
  Gtk::Label* hint = textLabel(parts_, std::string(viewer::kPanelTypingHint),
                               theme::AppText::bodyFace(400, 12, 16).withColor(kSecondary.withAlpha(0.8)), true);
  hint->set_margin_start(10);
  hint->set_margin_end(10);
  hint->set_margin_top(16);
  sections->pack_start(*hint, Gtk::PACK_SHRINK);
  // The scroller takes the sections by reference; their owner goes into `parts_` right after, so
  // they live on past this function.
  auto fade = std::make_unique<ScrollFade>(*sections, kGround);
  fade_ = fade.get();
  parts_.push_back(std::move(sections));
  column.pack_start(*fade, Gtk::PACK_EXPAND_WIDGET);
  parts_.push_back(std::move(fade));

  auto line = hairline(0, 0, 0);
  column.pack_start(*line, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(line));
  auto bottom = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  bottom->set_margin_start(8);
  bottom->set_margin_end(8);
  bottom->set_margin_top(6);
  bottom->set_margin_bottom(10);
  for (const PanelEntry& entry : viewer::panelBottomRows(data_.facts)) {
    auto row = panelRow(entry, tapFor(entry));
    if (entry.action == PanelAction::disconnect) row->set_tooltip_text(std::string(viewer::kDisconnectTooltip));
    bottom->pack_start(*row, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(row));
  }
  column.pack_start(*bottom, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(bottom));
}

// The full width becomes a scale relative to `kPanelCompactInApp`, which the buttons and gaps
// follow. A rail 1.2 times that width has a scale of 1.2, and its gaps grow from 10 to 12 px. The
// dividers keep fixed margins.
void ViewerPanel::buildRail(Gtk::Box& column) {
  const double scale = data_.width / viewer::kPanelCompactInApp;
  auto entries = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  entries->set_margin_top(8);
  entries->set_margin_bottom(8);
  for (const PanelEntry& entry : viewer::railEntries(data_.facts)) {
    std::unique_ptr<Gtk::Widget> made;
    // Each kind has to set `made`, which is dereferenced right after the switch, so a new kind
    // needs its own case here.
    switch (entry.kind) {
      case PanelEntry::Kind::action:
        made = railIcon(entry, scale, tapFor(entry));
        break;
      case PanelEntry::Kind::gap:
        made = std::make_unique<Gtk::Box>();
        made->set_size_request(-1, static_cast<int>(std::lround(10 * scale)));
        break;
      case PanelEntry::Kind::divider:
        made = hairline(12, 12, 6);
        break;
      case PanelEntry::Kind::ping:
        made = railPing(data_.quality, data_.latencyMs, data_.width);
        break;
    }
    entries->pack_start(*made, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(made));
  }
  auto fade = std::make_unique<ScrollFade>(*entries, kGround);
  fade_ = fade.get();
  parts_.push_back(std::move(entries));
  column.pack_start(*fade, Gtk::PACK_EXPAND_WIDGET);
  parts_.push_back(std::move(fade));
}

bool ViewerPanel::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The ground goes down before the base class draws the children; painted afterwards it would
  // cover them.
  canvas->rectangle(0, 0, get_allocated_width(), get_allocated_height());
  fill(canvas, kGround);
  if (data_.compact) {
    // The rail's hairline on its left edge.
    canvas->rectangle(0, 0, 1, get_allocated_height());
    fill(canvas, kPanelText.withAlpha(0.10));
  }
  return Gtk::EventBox::on_draw(canvas);
}

}  // namespace zelvo::ui
