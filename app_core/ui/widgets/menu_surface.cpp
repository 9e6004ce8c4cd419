/*
 * Builds the column of a menu card and turns a press on an entry into the menu's result. The
 * constructor makes a Row for each entry of content_.rows, then packs a leading heading, the quick
 * buttons and the remaining rows with their dividers. Rows and button callbacks hold references
 * into content_, so its vectors must stay unchanged while the surface lives. A press ends in
 * choose(), which pops the route around the card with the entry's value, or, on a row with a
 * submenu, in onHover_.
 */
#include "ui/widgets/menu_surface.h"

#include <atkmm/object.h>
#include <gtkmm/eventbox.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <utility>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/menu_layout.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/tooltip.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/menu_marks.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui::detail {

using theme::AppColors;
using theme::AppText;
using theme::MenuRowKind;

namespace {

constexpr double kInsetX = 12;
constexpr double kInsetY = 8;
// Side margin of a row's outer widget; headings go without it. A row's content so starts at 5 + 12
// = 17 from the column's edge, a heading's at 12.
constexpr int kSurfaceOuterX = 5;
constexpr double kIcon = 17;
constexpr double kIconGap = 10;
constexpr double kHintGap = 10;
constexpr double kMarkGap = 8;
constexpr double kCheck = 13;
constexpr double kChevron = 12;
constexpr double kQuickIcon = 18;
constexpr double kQuickPadY = 8;

const std::chrono::milliseconds kTipDelay(theme::kMenuTooltipDelayMs);

MenuRowKind kindOf(const MenuItem& item) {
  return theme::menuRowKind(item.value.has_value(), static_cast<bool>(item.submenu), item.enabled,
                            item.reason.has_value());
}

// An absent or empty reason gives the plain label, with no separator left hanging. With ", " the
// label Delete and the reason In use give "Delete, In use".
std::string accessibleName(const MenuItem& item, const char* separator) {
  if (!item.reason || item.reason->empty()) return item.label;
  return item.label + separator + *item.reason;
}

// A 1 px line in the divider colour with 4 above and 5 below.
std::unique_ptr<Gtk::Widget> makeDivider() {
  auto line = std::make_unique<PaintedBox>(
      [](int& w, int& h) {
        w = 0;
        h = 1;
      },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
        setSourceColor(canvas->cobj(), AppColors::divider());
        canvas->rectangle(0, 0, w, h);
        canvas->fill();
      });
  line->set_margin_top(4);
  line->set_margin_bottom(5);
  return line;
}

// Gives a window-less box an accessible button node that takes no input.
void announceDisabledButton(Gtk::Widget& widget, const std::string& name) {
  auto accessible = widget.get_accessible();
  if (!accessible) return;
  accessible->set_role(Atk::ROLE_PUSH_BUTTON);
  accessible->set_name(name);
}

}  // namespace

// ---- Row

class MenuSurface::Row {
 public:
  // kind_ is set before the face is made because measuring and painting read it. It then picks the
  // outer widget: the bare face for a heading, an event box for a disabled row with a reason, a
  // PressScale for an actionable one.
  Row(MenuSurface& surface, int index, const MenuItem& item) : surface_(surface), index_(index), item_(item) {
    kind_ = kindOf(item);
    face_ = std::make_unique<PaintedBox>([this](int& w, int& h) { measure(w, h); },
                                         [this](const Cairo::RefPtr<Cairo::Context>& c, double w, double h) {
                                           paint(c, w, h);
                                         });
    face_->show();
    switch (kind_) {
      case MenuRowKind::heading:
        outer_ = face_.get();
        break;
      case MenuRowKind::disabledWithReason: {
        auto box = std::make_unique<Gtk::EventBox>();
        box->set_visible_window(false);
        box->add(*face_);
        box->set_margin_start(kSurfaceOuterX);
        box->set_margin_end(kSurfaceOuterX);
        announceDisabledButton(*box, accessibleName(item, ", "));
        outer_ = box.get();
        holder_ = std::move(box);
        break;
      }
      case MenuRowKind::actionable: {
        PressScale::Options options;
        options.onTap = [this] { pressed(); };
        options.pressedScale = 1;  // no minimum size: the row spans the card
        options.focusRadius = 10;
        options.enabled = item.enabled;
        options.semanticLabel = accessibleName(item, ", ");
        auto press = std::make_unique<PressScale>(std::move(options));
        press->add(*face_);
        press->set_margin_start(kSurfaceOuterX);
        press->set_margin_end(kSurfaceOuterX);
        // Motion signals need this mask. Motion is reported as well as entering, so the handler
        // hears the same index again as the pointer moves within a row. Returning false lets the
        // event go on to other handlers.
        press->add_events(Gdk::POINTER_MOTION_MASK);
        press->signal_enter_notify_event().connect([this](GdkEventCrossing*) {
          if (surface_.onHover_) surface_.onHover_(index_);
          return false;
        });
        press->signal_motion_notify_event().connect([this](GdkEventMotion*) {
          if (surface_.onHover_) surface_.onHover_(index_);
          return false;
        });
        outer_ = press.get();
        holder_ = std::move(press);
        break;
      }
    }
    if (kind_ != MenuRowKind::heading && item.reason && !item.reason->empty()) {
      Tooltip::attach(*outer_, *item.reason, kTipDelay);
    }
    outer_->show();
  }

  Gtk::Widget& widget() { return *outer_; }
  void setOpen(bool open) {
    if (open_ == open) return;
    open_ = open;
    face_->queue_draw();
  }

 private:
  // A press on a submenu row does not close the menu: it is reported like a hover, so it works
  // without any pointer movement. Other rows hand their entry to choose().
  void pressed() {
    if (item_.submenu) {
      if (surface_.onHover_) surface_.onHover_(index_);
      return;
    }
    surface_.choose(item_);
  }

  // The order decides where states meet: a disabled row with a reason is muted even when
  // destructive, and a destructive row keeps the error colour even when selected.
  theme::Color ink() const {
    if (kind_ == MenuRowKind::disabledWithReason) return AppColors::textMuted();
    if (item_.destructive) return AppColors::error();
    if (item_.selected) return AppColors::accent();
    return AppColors::textPrimary();
  }

  theme::TextStyle labelStyle() const {
    if (kind_ == MenuRowKind::heading) return AppText::sectionLabel();
    return AppText::bodyFace(500, 13.5, 17).withSize(13).withColor(ink());
  }

  theme::TextStyle hintStyle() const {
    if (theme::isShortcut(*item_.hint)) return AppText::codeXs();
    return AppText::metaXs();
  }

  // Asks for just the two insets as width, 24, so a long label does not widen the card through
  // this request. The height is the tallest of label, icon and hint plus both insets, rounded up:
  // an icon of 17 beside lower text gives 17 + 16 = 33.
  void measure(int& width, int& height) {
    double line = layoutHeight(lineLayout(*face_, item_.label, labelStyle()));
    if (item_.icon) line = std::max(line, kIcon);
    if (item_.hint) line = std::max<double>(line, layoutHeight(lineLayout(*face_, *item_.hint, hintStyle())));
    width = static_cast<int>(2 * kInsetX);
    height = static_cast<int>(std::ceil(line + 2 * kInsetY));
  }

  // Works inward from both edges: marks and hint move `right` leftwards, the icon moves `left`
  // rightwards, and the label gets what remains. In a row 200 wide with an icon and a submenu,
  // `right` goes 188, 176, 168 and `left` goes 12, 39, so the label has 129.
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
    cairo_t* cr = canvas->cobj();
    if (open_) {
      setSourceColor(cr, AppColors::textPrimary().withAlpha(0.06));
      roundedRectangle(cr, 0, 0, width, height, 10);
      cairo_fill(cr);
    }
    const theme::Color colour = ink();
    double left = kInsetX;
    double right = width - kInsetX;
    if (item_.submenu) {
      right -= kChevron;
      paintIconAt(canvas, menuChevronRight(), AppColors::textMuted(), right, (height - kChevron) / 2, kChevron);
      right -= kMarkGap;
    }
    if (item_.selected) {
      right -= kCheck;
      paintIconAt(canvas, menuCheckMark(), AppColors::accent(), right, (height - kCheck) / 2, kCheck);
      right -= kMarkGap;
    }
    if (item_.hint) {
      auto hint = lineLayout(*face_, *item_.hint, hintStyle());
      right -= layoutWidth(hint);
      showLayout(cr, hint, right, (height - layoutHeight(hint)) / 2);
      right -= kHintGap;
    }
    if (item_.icon) {
      const auto iconColour = kind_ == MenuRowKind::heading ? AppColors::textMuted() : colour;
      paintIconAt(canvas, *item_.icon, iconColour, left, (height - kIcon) / 2, kIcon);
      left += kIcon + kIconGap;
    }
    auto label = lineLayout(*face_, item_.label, labelStyle(), static_cast<int>(std::max(0.0, right - left)));
    showLayout(cr, label, left, (height - layoutHeight(label)) / 2);
  }

  MenuSurface& surface_;
  int index_;
  const MenuItem& item_;
  MenuRowKind kind_;
  bool open_ = false;
  // Declared before holder_ so that it is destroyed after it: the holder goes while the face
  // inside it still exists.
  std::unique_ptr<PaintedBox> face_;
  std::unique_ptr<Gtk::Widget> holder_;
  // Not owned: points at face_ for a heading and at holder_ otherwise.
  Gtk::Widget* outer_ = nullptr;
};

// ---- Quick buttons

namespace {

// Stores the face in `parts` itself; the caller must add the returned widget after that, since the
// destructor empties the list from the back.
std::unique_ptr<Gtk::Widget> makeQuickButton(const MenuItem& item, std::function<void()> choose,
                                             std::vector<std::unique_ptr<Gtk::Widget>>& parts) {
  const theme::Color colour = !item.enabled      ? AppColors::textMuted()
                              : item.destructive ? AppColors::error()
                                                 : AppColors::textPrimary();
  const IconSpec* icon = item.icon ? item.icon : &menuChevronRight();
  auto face = std::make_unique<PaintedBox>(
      [](int& w, int& h) {
        w = static_cast<int>(kQuickIcon);
        h = static_cast<int>(kQuickIcon + 2 * kQuickPadY);
      },
      [icon, colour](const Cairo::RefPtr<Cairo::Context>& canvas, double w, double h) {
        paintIconAt(canvas, *icon, colour, (w - kQuickIcon) / 2, (h - kQuickIcon) / 2, kQuickIcon);
      });
  face->show();
  const std::string name = accessibleName(item, ", ");
  std::unique_ptr<Gtk::Widget> outer;
  if (item.enabled) {
    PressScale::Options options;
    options.onTap = std::move(choose);
    options.pressedScale = 0.94;
    options.minSize = 0;
    options.focusRadius = 10;
    options.semanticLabel = name;
    auto press = std::make_unique<PressScale>(std::move(options));
    press->add(*face);
    outer = std::move(press);
  } else {
    auto box = std::make_unique<Gtk::EventBox>();
    box->set_visible_window(false);
    box->add(*face);
    announceDisabledButton(*box, name);
    outer = std::move(box);
  }
  Tooltip::attach(*outer, accessibleName(item, ". "), kTipDelay);
  outer->show();
  parts.push_back(std::move(face));
  return outer;
}

}  // namespace

// ---- MenuSurface

MenuSurface::MenuSurface(MenuContent content, std::function<void(int)> onHover)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), content_(std::move(content)), onHover_(std::move(onHover)) {
  set_margin_top(5);
  set_margin_bottom(5);
  auto place = [this](std::unique_ptr<Gtk::Widget> part) {
    pack_start(*part, Gtk::PACK_SHRINK);
    part->show();
    parts_.push_back(std::move(part));
  };
  // All rows are made before any is packed, headings included, so an index in rows_ matches the
  // one in content_.rows that onHover_ and setOpenRow() use.
  for (std::size_t i = 0; i < content_.rows.size(); ++i) {
    rows_.push_back(std::make_unique<Row>(*this, static_cast<int>(i), content_.rows[i]));
  }
  // A heading in first place goes above the quick buttons and moves `next` to 1, so the loop below
  // does not pack it again.
  const bool leadingHeading = !rows_.empty() && kindOf(content_.rows[0]) == MenuRowKind::heading;
  std::size_t next = 0;
  if (leadingHeading) pack_start(rows_[next++]->widget(), Gtk::PACK_SHRINK);
  if (!content_.quick.empty()) {
    auto quick = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    quick->set_homogeneous(true);
    quick->set_margin_start(5);
    quick->set_margin_top(2);
    quick->set_margin_end(5);
    quick->set_margin_bottom(4);
    for (const MenuItem& item : content_.quick) {
      auto button = makeQuickButton(item, [this, &item] { choose(item); }, parts_);
      quick->pack_start(*button, Gtk::PACK_EXPAND_WIDGET);
      parts_.push_back(std::move(button));
    }
    place(std::move(quick));
    // Without a leading heading the quick buttons bring their own divider, because the loop below
    // places none before row 0. With one, the loop starts at row 1 and dividerBefore() decides
    // from the heading.
    if (!leadingHeading) place(makeDivider());
  }
  for (std::size_t i = next; i < content_.rows.size(); ++i) {
    if (i > 0 && theme::dividerBefore(kindOf(content_.rows[i - 1]), content_.rows[i - 1].destructive,
                                      content_.rows[i].destructive)) {
      place(makeDivider());
    }
    pack_start(rows_[i]->widget(), Gtk::PACK_SHRINK);
  }
}

// Runs before the members go: parts_ is emptied here, then rows_ is destroyed, and content_, which
// the rows refer to, goes after them.
MenuSurface::~MenuSurface() {
  // Last made, first destroyed: a quick button goes before the face it holds.
  while (!parts_.empty()) parts_.pop_back();
}

// Each row is told whether its index equals `row`, so at most one ends up open, and an empty value
// or an index out of range closes them all.
void MenuSurface::setOpenRow(std::optional<int> row) {
  for (std::size_t i = 0; i < rows_.size(); ++i) rows_[i]->setOpen(row && *row == static_cast<int>(i));
}

Gtk::Widget* MenuSurface::rowWidget(int row) const {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
  return &rows_[row]->widget();
}

void MenuSurface::choose(const MenuItem& item) { chooseInMenu(*this, item.value); }

// Does nothing when the widget is in no route or its route is no longer the current one, so a late
// press cannot pop a route lying above the menu.
void chooseInMenu(Gtk::Widget& inside, std::any value) {
  Route* route = Navigator::routeOf(inside);
  if (!route || !route->isCurrent()) return;
  route->navigator()->pop(std::move(value));
}

}  // namespace zelvo::ui::detail
