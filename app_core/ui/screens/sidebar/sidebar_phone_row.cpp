/*
 * Builds one phone row and keeps its widgets for the row's whole life. The constructor makes the
 * widgets and their handlers once, then present() fills them from phone_ and look_; update()
 * stores new values in those two and calls present() again. What present() leaves in signKinds_
 * and sentence_ is read later, by the signs' painter at each draw and by pointerAt() at each
 * pointer event. The clock is read for the time left only in present(), so that text moves on when
 * update() is called, not by itself.
 */
#include "ui/screens/sidebar/sidebar_phone_row.h"

#include "core/devices/phone_cells.h"
#include "core/models/device_words.h"
#include "core/shell/sidebar_groups.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/phone_signs.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/tooltip.h"
#include "ui/screens/devices/device_cells_paint.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/device_meta.h"
#include "ui/widgets/painted_box.h"
#include "ui/widgets/phone_title.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

constexpr std::chrono::milliseconds kRowTipDelay{500};
constexpr int kSignSize = 13;
constexpr int kSignGap = 6;
constexpr int kStatusChars = 13;  // about 96 wide
constexpr auto kRowColourChange = std::chrono::milliseconds(120);

// Two arrows pointing to opposite corners: the phone is open in a window of its own.
void paintInWindowMark(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const double s = std::min(width, height);
  const double x = (width - s) / 2, y = (height - s) / 2;
  cairo_set_line_width(cr, 1.3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  setSourceColor(cr, AppColors::accent());
  // For the 12 by 12 mark, a is 1.8, b is 10.2 and each arrowhead stroke is 3.6 long. The shafts
  // stop at 5.4 and 6.6, which leaves about 0.4 clear between their round caps, so the two arrows
  // do not run together.
  const double a = s * 0.15, b = s * 0.85, h = s * 0.3;
  cairo_move_to(cr, x + a, y + a + h);
  cairo_line_to(cr, x + a, y + a);
  cairo_line_to(cr, x + a + h, y + a);
  cairo_move_to(cr, x + a, y + a);
  cairo_line_to(cr, x + s * 0.45, y + s * 0.45);
  cairo_move_to(cr, x + b, y + b - h);
  cairo_line_to(cr, x + b, y + b);
  cairo_line_to(cr, x + b - h, y + b);
  cairo_move_to(cr, x + b, y + b);
  cairo_line_to(cr, x + s * 0.55, y + s * 0.55);
  cairo_stroke(cr);
}

}  // namespace

// ---- The name and its signs

NameAndSigns::NameAndSigns(Gtk::Label& name, Gtk::Widget& signs)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), name_(name), signs_(signs) {
  // Packing makes both widgets children of the box; the places it gives them are replaced in
  // on_size_allocate().
  pack_start(name_, Gtk::PACK_SHRINK);
  pack_start(signs_, Gtk::PACK_SHRINK);
}

void NameAndSigns::setSignsWidth(int width) {
  if (width == signsWidth_) return;
  signsWidth_ = width;
  // The signs' width counts in the natural width and in the sharing, so a change needs a new
  // layout and not just a redraw.
  queue_resize();
}

void NameAndSigns::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int nameMinimum = 0, nameNatural = 0;
  name_.get_preferred_width(nameMinimum, nameNatural);
  // The signs are left out of the minimum, so many signs never force the row wider; they only
  // raise the natural width.
  minimum = nameMinimum;
  natural = nameNatural + signsWidth_;
}

// The box places itself (and its frame) first; then the two parts are placed again by their shares.
void NameAndSigns::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::Box::on_size_allocate(allocation);
  const int free = allocation.get_width();
  // With 200 free the name may take 150 and the signs 50. A name 180 wide is cut to 150, while one
  // 60 wide keeps 60 and the signs start right after it, still with at most 50. Four signs ask for
  // 76, get 50, and the painter then draws two of them.
  const int nameShare = free * 3 / 4;
  int nameMinimum = 0, nameNatural = 0;
  name_.get_preferred_width(nameMinimum, nameNatural);
  // The name may pass its three parts to keep its own minimum, but never the whole free width.
  const int nameWidth = std::max(std::min(nameNatural, nameShare), std::min(nameMinimum, free));
  const int signsWidth = std::max(0, std::min(signsWidth_, free - nameShare));
  Gtk::Allocation name(allocation.get_x(), allocation.get_y(), nameWidth, allocation.get_height());
  name_.size_allocate(name);
  Gtk::Allocation signs(allocation.get_x() + nameWidth, allocation.get_y(), signsWidth, allocation.get_height());
  signs_.size_allocate(signs);
}

// ---- The row

SidebarDevice::SidebarDevice(const models::CloudPhone& phone, Look look, std::function<void()> onTap,
                             std::function<void(double x, double y)> onMenu, const Clock& clock)
    : PressScale(
          Options{.onTap = std::move(onTap),
                  .semanticLabel = shell::sidebarPhoneLabel(
                      phone, {.plan = look.plan, .transferOffered = look.transferOffered, .inWindow = look.inWindow},
                      clock.now()),
                  .selected = look.selected,
                  .onSecondaryTap = std::move(onMenu)}),
      phone_(phone),
      clock_(clock),
      look_(look),
      label_(*options().semanticLabel) {
  set_name("sidebar-phone");
  row_.set_spacing(9);
  row_.set_margin_start(10);
  row_.set_margin_end(10);
  row_.set_size_request(-1, 36);

  dot_ = std::make_unique<DeviceStatusDot>(phone_, clock_);
  dot_->set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(*dot_, Gtk::PACK_SHRINK);

  // The icon and its tooltip are made only here, which is why update() carries the old `plan`
  // over.
  if (look_.plan) {
    planIcon_ = std::make_unique<AppIcon>(theme::planIcon(phone_.plan), 15, AppColors::textSecondary());
    planIcon_->set_valign(Gtk::ALIGN_CENTER);
    planTip_ = std::make_unique<Tooltip>(*planIcon_, phone_.plan.name + " plan", kRowTipDelay);
    row_.pack_start(*planIcon_, Gtk::PACK_SHRINK);
  }

  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.set_xalign(0);
  // Measured as nothing: the row gives the signs their part, and they are cut off beyond it.
  signs_ = std::make_unique<PaintedBox>(
      [](int& width, int& height) {
        width = 0;
        height = kSignSize;
      },
      [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
        // The kinds and the phone are read at draw time, so present() only has to queue a redraw
        // after changing them.
        double x = kSignGap;
        for (devices::SignKind kind : signKinds_) {
          if (x + kSignSize > width) break;  // clipped when there is no room
          paintPhoneSign(canvas->cobj(), phone_, kind, x, (height - kSignSize) / 2, kSignSize);
          x += kSignSize + kSignGap;
        }
      });
  signs_->set_valign(Gtk::ALIGN_CENTER);
  // The box holds references to the name and the signs; it is declared after both in the class, so
  // it is destroyed before them.
  naming_ = std::make_unique<NameAndSigns>(name_, *signs_);
  row_.pack_start(*naming_, Gtk::PACK_EXPAND_WIDGET);

  mark_ = std::make_unique<PaintedBox>([](int& width, int& height) { width = height = 12; }, paintInWindowMark);
  mark_->set_valign(Gtk::ALIGN_CENTER);
  // Without this, show_all_children() at the end of the constructor would show the mark even where
  // present() had hidden it. The same goes for the status label below.
  mark_->set_no_show_all(true);
  // Packed from the end first, so the mark sits at the far right and the status to its left.
  row_.pack_end(*mark_, Gtk::PACK_SHRINK);
  status_.set_xalign(1);
  status_.set_ellipsize(Pango::ELLIPSIZE_END);
  status_.set_max_width_chars(kStatusChars);
  status_.set_no_show_all(true);
  row_.pack_end(status_, Gtk::PACK_SHRINK);
  // The time left is a part of the row's own window: a window of its own would take the row's hover away.
  statusTip_ = std::make_unique<Tooltip>(*this, "", kRowTipDelay);
  add_events(Gdk::POINTER_MOTION_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
  // Both handlers return false so that the event goes on to the other handlers of the row.
  pointerWatch_.push_back(signal_enter_notify_event().connect([this](GdkEventCrossing* event) {
    pointerAt(event->window, event->x, event->y);
    return false;
  }));
  pointerWatch_.push_back(signal_motion_notify_event().connect([this](GdkEventMotion* event) {
    pointerAt(event->window, event->x, event->y);
    return false;
  }));
  column_.pack_start(row_, Gtk::PACK_SHRINK);
  add(column_);
  // Starts at its final value, so a row built as selected appears selected at once instead of
  // fading in.
  selectedShade_ = makeAnimation(*this, {.duration = kRowColourChange, .value = look_.selected ? 1.0 : 0.0});
  shadeTick_ = selectedShade_->onValue([this] { queue_draw(); });
  present();
  show_all_children();
}

SidebarDevice::~SidebarDevice() {
  // These handlers capture the row and use its tooltip, and a plain sigc::connection does not
  // disconnect itself, so they go first. The tooltips follow while the widgets they are attached
  // to still exist, and then the column is taken out of the row before it is destroyed as a
  // member.
  for (auto& connection : pointerWatch_) connection.disconnect();
  statusTip_.reset();
  planTip_.reset();
  remove();
}

void SidebarDevice::update(const models::CloudPhone& phone, Look look, std::function<void()> onTap,
                           std::function<void(double x, double y)> onMenu) {
  look.plan = look_.plan;
  look.details = look_.details;
  // Compared before look_ is overwritten, since afterwards the old selection is lost.
  const bool reselected = look.selected != look_.selected;
  phone_ = phone;
  look_ = look;
  label_ = shell::sidebarPhoneLabel(
      phone_, {.plan = look_.plan, .transferOffered = look_.transferOffered, .inWindow = look_.inWindow}, clock_.now());
  setOptions(Options{.onTap = std::move(onTap),
                     .semanticLabel = label_,
                     .selected = look_.selected,
                     .onSecondaryTap = std::move(onMenu)});
  if (reselected) selectedShade_->animateTo(look_.selected ? 1 : 0);
  present();
}

// Puts the phone and the look into the row's widgets, touching only what changed.
void SidebarDevice::present() {
  dot_->setPhone(phone_);
  if (planIcon_) {
    planIcon_->setSpec(theme::planIcon(phone_.plan));
    planIcon_->setColor(look_.selected ? AppColors::accent() : AppColors::textSecondary());
    if (planTip_->text() != phone_.plan.name + " plan") planTip_->setText(phone_.plan.name + " plan");
  }
  if (name_.get_text() != phone_.name) name_.set_text(phone_.name);
  const bool settingUp = phone_.status == models::DeviceStatus::provisioning;
  applyTextStyle(name_, AppText::bodyFace(500, 13, 18,
                                          {.color = settingUp ? AppColors::textSecondary() : AppColors::textPrimary()}));
  // Rebuilt on every call, since a changed phone or transfer offer can change which signs there
  // are.
  signKinds_.clear();
  for (const devices::PhoneSign& sign : devices::phoneSigns(phone_, look_.transferOffered)) {
    signKinds_.push_back(sign.kind);
  }
  // Each sign takes a gap and its size, 19 together, as the painter steps: two signs need 38, the
  // second ending exactly there. The redraw is queued separately because other signs of the same
  // number leave the width unchanged.
  naming_->setSignsWidth(static_cast<int>(signKinds_.size()) * (kSignSize + kSignGap));
  signs_->queue_draw();

  std::string text;
  std::optional<std::string> sentence;
  // Opening wins over the time left and sets no sentence, so the row shows no time tooltip
  // meanwhile. With neither, the text stays empty and the label is hidden.
  if (look_.opening) {
    text = "Opening…";
    applyTextStyle(status_, AppText::bodyFace(500, 11, 14, {.color = AppColors::statusText()}));
  } else if (std::optional<std::string> left =
                 models::deviceTimeLeftLabel(phone_, models::TimeLabelForm::shortForm, clock_.now())) {
    text = *left;
    const bool soon = phone_.expiringSoon(clock_.now());
    applyTextStyle(status_, AppText::bodyFace(soon ? 600 : 500, 11, 14,
                                              {.color = soon ? AppColors::warning() : AppColors::textSecondary(),
                                               .tabular = true}));
    sentence = models::deviceTimeSentence(phone_, clock_.now());
  }
  if (status_.get_text() != text) status_.set_text(text);
  status_.set_visible(!text.empty());
  // An empty sentence stands for none. When the pointer is not resting on the time, storing it is
  // enough, as pointerAt() hands over the current one at the next event.
  const std::string now = sentence.value_or(std::string());
  if (now != sentence_) {
    sentence_ = now;
    // A rest under way goes on with the new words; without a sentence there is nothing to show.
    if (statusTip_->area()) {
      if (sentence_.empty()) {
        statusTip_->leaveParts();
      } else {
        statusTip_->setText(sentence_);
      }
    }
  }
  mark_->set_visible(look_.inWindow);
  if (look_.details) {
    // The facts are made anew: they are only shown beside the checkout, which shows no live list.
    if (facts_) column_.remove(*facts_);
    facts_ = std::make_unique<PhoneFacts>(phone_, layout::WrapAlign::start);
    facts_->set_margin_start(look_.plan ? 41 : 18);
    facts_->set_margin_bottom(4);
    column_.pack_start(*facts_, Gtk::PACK_SHRINK);
    facts_->show_all();
  }
}

void SidebarDevice::pointerAt(GdkWindow* window, double eventX, double eventY) {
  // Events of the parts with windows of their own (the state dot) come up here in those windows' coordinates.
  gpointer owner = nullptr;
  // GTK keeps the widget that owns a GDK window as its user data; that widget is the starting
  // point for translating the event into the row's coordinates.
  if (window) gdk_window_get_user_data(window, &owner);
  int x = 0, y = 0, left = 0, top = 0;
  // No sentence, a hidden status, an unknown owner or a failed translation all count as the
  // pointer being off the time left.
  if (sentence_.empty() || !status_.get_visible() || !owner ||
      !gtk_widget_translate_coordinates(GTK_WIDGET(owner), GTK_WIDGET(gobj()), static_cast<int>(eventX),
                                        static_cast<int>(eventY), &x, &y) ||
      !status_.translate_coordinates(*this, 0, 0, left, top)) {
    statusTip_->leaveParts();
    return;
  }
  // The right and bottom edges are outside: with left 150 and width 40, x from 150 to 189 hits and
  // 190 does not.
  const Gdk::Rectangle part(left, top, status_.get_allocated_width(), status_.get_allocated_height());
  if (x >= part.get_x() && x < part.get_x() + part.get_width() && y >= part.get_y() &&
      y < part.get_y() + part.get_height()) {
    statusTip_->restOn(part, sentence_, kRowTipDelay);
  } else {
    statusTip_->leaveParts();
  }
}

std::string SidebarDevice::statusText() const { return status_.get_text(); }

// Defined here because the header only declares PaintedBox, and turning it into a Gtk::Widget
// needs the full type.
Gtk::Widget& SidebarDevice::signs() { return *signs_; }

double SidebarDevice::selectedShade() const { return selectedShade_->value(); }

bool SidebarDevice::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  const double shade = selectedShade_->value();
  // The background goes down before the base class draws, so the content lies over it. Halfway
  // through a change, at 0.5, it has half its alpha; at 0 nothing is painted.
  if (shade > 0) {
    cairo_t* cr = canvas->cobj();
    roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), 10);
    setSourceColor(cr, AppColors::accentSoft().withAlphaScaled(shade));
    cairo_fill(cr);
  }
  return PressScale::on_draw(canvas);
}

// Passes no menu handler, and leaves `opening`, `inWindow` and `transferOffered` false, so the row
// starts with the time left, if there is one, and without the in-window mark.
SidebarPhoneRow::SidebarPhoneRow(const models::CloudPhone& phone, bool selected, std::function<void()> onTap,
                                 const Clock& clock)
    : SidebarDevice(phone, {.selected = selected, .details = true, .plan = true}, std::move(onTap), nullptr, clock) {}

}  // namespace zelvo::ui
