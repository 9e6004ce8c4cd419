/*
 * Builds the viewer's control tray inside a sheet frame: a header, a slot for a picker, a row of
 * action tiles, the disconnect button and the footer links. A change of facts tears the column
 * down and builds it again from facts_ and actions_. The latency slot, picker slot and stream
 * label are members that outlive each rebuild and are moved into the new tree, so their contents
 * survive. The other widgets made by build() are kept in parts_ until the next one. The stream
 * label can also be changed by itself, without a rebuild.
 */
#include "ui/screens/viewer/viewer_tray.h"

#include <numbers>

#include "core/theme/app_palette.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/duo_icons.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/circle_action.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"
#include "ui/widgets/sheet_frame.h"
#include "ui/theme/cairo_paint.h"

namespace zelvo::ui {

namespace {

// Given to both the frame and the action tiles as their background, so the two match.
constexpr theme::Color kTrayGround{0.075, 0.08, 0.095, 1.0};
constexpr theme::Color kTileBorder{1, 1, 1, 0.10};
constexpr theme::Color kRed{0.94, 0.33, 0.33, 1.0};
constexpr theme::Color kNameInk{0.96, 0.96, 0.97, 1.0};
constexpr theme::Color kQuietInk{0.66, 0.68, 0.72, 1.0};

// Adds a closed outline to the current path and leaves filling or stroking to the caller. The four
// corner arcs run clockwise from the top right, and cairo joins them with straight edges.
void roundedBox(const Cairo::RefPtr<Cairo::Context>& canvas, double x, double y, double w, double h, double r) {
  canvas->begin_new_sub_path();
  canvas->arc(x + w - r, y + r, r, -std::numbers::pi / 2, 0);
  canvas->arc(x + w - r, y + h - r, r, 0, std::numbers::pi / 2);
  canvas->arc(x + r, y + h - r, r, std::numbers::pi / 2, std::numbers::pi);
  canvas->arc(x + r, y + r, r, std::numbers::pi, 3 * std::numbers::pi / 2);
  canvas->close_path();
}

// A round button with two opposite arrows.
std::unique_ptr<PressScale> switchButton(std::function<void()> onTap) {
  // The face has no text, so the semantic label is what names the button for assistive technology.
  auto button = std::make_unique<PressScale>(
      PressScale::Options{.onTap = std::move(onTap), .semanticLabel = std::string("Switch phone"), .focusRadius = 18});
  auto face = std::make_unique<PaintedBox>(
      [](int& width, int& height) {
        width = 36;
        height = 36;
      },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        setSourceColor(canvas->cobj(), theme::Color{1, 1, 1, 0.08});
        canvas->arc(width / 2, height / 2, 18, 0, 2 * std::numbers::pi);
        canvas->fill();
        setSourceColor(canvas->cobj(), kNameInk);
        canvas->set_line_width(1.7);
        canvas->set_line_cap(Cairo::LINE_CAP_ROUND);
        canvas->set_line_join(Cairo::LINE_JOIN_ROUND);
        const double cx = width / 2, cy = height / 2;
        // In a 36 by 36 face the upper arrow runs from (11, 15) to (25, 15) and the lower one from
        // (25, 21) back to (11, 21). The second is the first turned half round the centre, and
        // both are stroked as one path.
        canvas->move_to(cx - 7, cy - 3);
        canvas->line_to(cx + 7, cy - 3);
        canvas->move_to(cx + 4, cy - 6);
        canvas->line_to(cx + 7, cy - 3);
        canvas->line_to(cx + 4, cy);
        canvas->move_to(cx + 7, cy + 3);
        canvas->line_to(cx - 7, cy + 3);
        canvas->move_to(cx - 4, cy);
        canvas->line_to(cx - 7, cy + 3);
        canvas->line_to(cx - 4, cy + 6);
        canvas->stroke();
      });
  // release() gives up the unique_ptr and Gtk::manage hands the face to the button, which frees it
  // with itself.
  button->add(*Gtk::manage(face.release()));
  return button;
}

std::unique_ptr<PressScale> disconnectButton(std::function<void()> onTap) {
  auto button = std::make_unique<PressScale>(PressScale::Options{
      .onTap = std::move(onTap), .semanticLabel = std::string("Disconnect. The phone keeps running")});
  auto face = std::make_unique<PaintedBox>(
      [](int& width, int& height) {
        width = 200;
        height = 46;
      },
      nullptr);
  PaintedBox* painted = face.get();
  // The painter needs the box for its text layout, so it is set after construction. The raw
  // pointer stays valid because the painter belongs to that same box.
  painted->setPainter([painted](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
    // Half a pixel of inset puts the 1 pixel border on whole pixels: in a width of 200 the outline
    // runs from 0.5 to 199.5, and the stroke covers 0 to 1 and 199 to 200.
    roundedBox(canvas, 0.5, 0.5, width - 1, height - 1, 12);
    setSourceColor(canvas->cobj(), kRed.withAlpha(0.12));
    canvas->fill_preserve();
    canvas->set_line_width(1);
    setSourceColor(canvas->cobj(), kRed.withAlpha(0.55));
    canvas->stroke();
    auto text = lineLayout(*painted, "Disconnect", theme::AppText::labelStrong().withColor(kRed));
    const double textWidth = layoutWidth(text);
    // Icon, gap and text are centred as one group. With a width of 200 and a text of 72 the group
    // is 100 wide, so the icon starts at 50 and the text at 78.
    const double x = (width - (20 + 8 + textWidth)) / 2;
    paintIconAt(canvas, icons::disconnect, kRed, x, (height - 20) / 2, 20);
    showLayout(canvas->cobj(), text, x + 28, (height - layoutHeight(text)) / 2);
  });
  button->add(*Gtk::manage(face.release()));
  return button;
}

// A rounded box with a thin border around its child.
class BorderedBox : public Gtk::Box {
 public:
  explicit BorderedBox(std::unique_ptr<Gtk::Widget> child) : child_(std::move(child)) {
    set_app_paintable(true);
    // Packs child_, since the parameter has already been moved from.
    pack_start(*child_, Gtk::PACK_EXPAND_WIDGET);
  }

 protected:
  // The ground and border are painted first; the base class then draws the child over them.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    roundedBox(canvas, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 14);
    setSourceColor(canvas->cobj(), theme::Color{1, 1, 1, 0.03});
    canvas->fill_preserve();
    canvas->set_line_width(1);
    setSourceColor(canvas->cobj(), kTileBorder);
    canvas->stroke();
    return Gtk::Box::on_draw(canvas);
  }

 private:
  std::unique_ptr<Gtk::Widget> child_;
};

// The label is owned by `parts`, and the returned pointer is good only until that list is cleared.
// The name set here is what a style sheet can select it by.
Gtk::Label* label(std::vector<std::unique_ptr<Gtk::Widget>>& parts, const std::string& text, const char* css) {
  auto made = std::make_unique<Gtk::Label>(text);
  made->set_name(css);
  made->set_xalign(0);
  Gtk::Label* raw = made.get();
  parts.push_back(std::move(made));
  return raw;
}

}  // namespace

ControlTray::ControlTray(ControlTrayActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), actions_(std::move(actions)) {
  set_name("viewer-control-tray");
  auto column = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 14);
  column->set_margin_start(18);
  column->set_margin_end(18);
  column->set_margin_top(4);
  column->set_margin_bottom(16);
  // Ownership of the column moves into the frame just below, so the plain pointer is taken first;
  // build() fills the column through it.
  column_ = column.get();
  frame_ = std::make_unique<SheetFrame>(
      std::move(column),
      SheetFrame::Options{.palette = &theme::AppPalette::dark(), .background = kTrayGround,
                          .onFlungDown = [this] {
                            // actions_ is read when the fling happens, and an empty callback is
                            // skipped.
                            if (actions_.flungDown) actions_.flungDown();
                          }});
  pack_start(*frame_, Gtk::PACK_EXPAND_WIDGET);
  build();
}

// These three are members, not widgets owned by the tree, so they are taken out of their parents
// before the tree is destroyed around them.
ControlTray::~ControlTray() {
  for (Gtk::Widget* slot : std::initializer_list<Gtk::Widget*>{&latencySlot_, &pickerSlot_, &streamLabel_}) {
    if (Gtk::Container* parent = slot->get_parent()) parent->remove(*slot);
  }
}

// Works on the label in place, and build() packs this same label again, so the text survives a
// change of facts. An empty text hides the label, which leaves no blank line under the name.
void ControlTray::setStreamLabel(const std::string& text) {
  if (streamLabel_.get_text() != text) streamLabel_.set_text(text);
  streamLabel_.set_visible(!text.empty());
}

void ControlTray::setFacts(const ControlTrayFacts& facts) {
  // Equal facts must not rebuild, as that would replace the buttons for nothing.
  if (built_ && facts == facts_) return;
  facts_ = facts;
  build();
}

void ControlTray::build() {
  built_ = true;
  // The order matters. Destroying a GTK container also destroys the children still in it, so the
  // lasting widgets leave the old header and column first; then the column is emptied, and only
  // then does parts_ free the old widgets.
  for (Gtk::Widget* slot : std::initializer_list<Gtk::Widget*>{&latencySlot_, &pickerSlot_, &streamLabel_}) {
    if (Gtk::Container* parent = slot->get_parent()) parent->remove(*slot);
  }
  for (Gtk::Widget* child : column_->get_children()) column_->remove(*child);
  parts_.clear();

  // Header: the name (one line), "Switch phone" when there is another phone, the latency line at the right.
  auto header = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
  Gtk::Label* name = label(parts_, facts_.name, "viewer-tray-name");
  name->set_ellipsize(Pango::ELLIPSIZE_END);
  name->set_single_line_mode(true);
  name->override_color(Gdk::RGBA("rgba(245,245,247,1)"));
  Pango::AttrList attributes;
  auto weight = Pango::Attribute::create_attr_weight(Pango::WEIGHT_SEMIBOLD);
  attributes.insert(weight);
  // Pango counts font sizes in units of 1/1024 point, so 16 points is 16384.
  auto size = Pango::Attribute::create_attr_size(16 * PANGO_SCALE);
  attributes.insert(size);
  name->set_attributes(attributes);
  // The name with the stream's size and frame rate under it.
  auto titles = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
  titles->pack_start(*name, Gtk::PACK_SHRINK);
  streamLabel_.set_xalign(0);
  // Keeps the show_all() at the end of build() from revealing an empty label; its visibility is
  // set by hand below.
  streamLabel_.set_no_show_all(true);
  streamLabel_.override_color(Gdk::RGBA("rgba(198,201,181,1)"));
  titles->pack_start(streamLabel_, Gtk::PACK_SHRINK);
  streamLabel_.set_visible(!streamLabel_.get_text().empty());
  header->pack_start(*titles, Gtk::PACK_EXPAND_WIDGET);
  parts_.push_back(std::move(titles));
  // The button needs both another phone to offer and an action to run; without either one the name
  // gets the room.
  if (facts_.switchOffered && actions_.switchPhone) {
    auto button = switchButton(actions_.switchPhone);
    button->set_valign(Gtk::ALIGN_CENTER);
    header->pack_start(*button, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(button));
  }
  latencySlot_.set_valign(Gtk::ALIGN_CENTER);
  // Packed from the end, so it stays at the right edge whether or not the switch button is there.
  header->pack_end(latencySlot_, Gtk::PACK_SHRINK);
  column_->pack_start(*header, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(header));

  column_->pack_start(pickerSlot_, Gtk::PACK_SHRINK);

  // The action tiles in one bordered row, a third of the width each.
  auto tiles = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  // Homogeneous packing gives each tile the same width, however long its title is.
  tiles->set_homogeneous(true);
  tiles->set_margin_top(10);
  tiles->set_margin_bottom(10);
  struct Tile {
    const IconSpec* icon;
    std::string title;
    std::function<void()> onTap;
  };
  // The sound tile names the present state and not what a tap will do: while muted it reads "Sound
  // off". A tap runs the same toggle in both states, and the title changes when new facts bring a
  // rebuild.
  const std::vector<Tile> list = {
      {&icons::screenshot, "Screenshot", actions_.screenshot},
      {&icons::folder, "Files", actions_.files},
      {facts_.muted ? &icons::soundOff : &icons::soundOn, facts_.muted ? "Sound off" : "Sound on",
       actions_.toggleSound},
  };
  for (const Tile& tile : list) {
    // The drawer's own variant of the icon is used if there is one; a null result falls back to
    // the plain icon.
    const IconSpec* drawn = DuoIcons::forDrawer(*tile.icon);
    auto made = std::make_unique<ActionTile>(ActionTile::Options{.icon = drawn ? drawn : tile.icon,
                                                                 .title = tile.title,
                                                                 .onTap = tile.onTap,
                                                                 .background = kTrayGround,
                                                                 .palette = &theme::AppPalette::dark()});
    tiles->pack_start(*made, Gtk::PACK_EXPAND_WIDGET);
    parts_.push_back(std::move(made));
  }
  // The row moves into the bordered box, which owns it from here on; the tiles in it are owned by
  // parts_.
  auto tileBox = std::make_unique<BorderedBox>(std::move(tiles));
  column_->pack_start(*tileBox, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(tileBox));

  auto leave = disconnectButton(actions_.disconnect);
  column_->pack_start(*leave, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(leave));

  // Footer: the help line, then the two links side by side.
  auto help = std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Phone keeps running after you disconnect.",
      .onTap = actions_.helpArticle,
      .color = kQuietInk,
      .style = theme::AppText::meta(),
      .semanticLabel = std::string("Phone keeps running after you disconnect. Opens the help centre")});
  help->set_halign(Gtk::ALIGN_CENTER);
  column_->pack_start(*help, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(help));
  auto links = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 20);
  links->set_halign(Gtk::ALIGN_CENTER);
  // Both links are made by one body from a list of text and action pairs. Each pass works on a
  // copy, so each button gets a callback of its own.
  for (auto [text, action] : {std::pair{"Report a problem", actions_.reportProblem},
                              std::pair{"Phone details", actions_.phoneDetails}}) {
    auto link = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = text, .onTap = action, .color = kNameInk, .style = theme::AppText::meta(), .isLink = true});
    links->pack_start(*link, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(link));
  }
  column_->pack_start(*links, Gtk::PACK_SHRINK);
  parts_.push_back(std::move(links));
  // New GTK widgets start hidden, so the finished column is shown in one go. This also reaches
  // what sits in the latency and picker slots, except widgets set to ignore show_all().
  column_->show_all();
}

}  // namespace zelvo::ui
