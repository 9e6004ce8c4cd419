#include "ui/screens/sidebar/sidebar_phone_row.h"

#include "core/devices/phone_cells.h"
#include "core/models/device_words.h"
#include "core/shell/sidebar_groups.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/phone_signs.h"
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

constexpr std::chrono::milliseconds kTipDelay{500};
constexpr int kSignSize = 13;
constexpr int kSignGap = 6;
constexpr int kStatusChars = 13;  // about 96 wide

// Two arrows pointing to opposite corners: the phone is open in a window of its own.
void paintInWindowMark(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const double s = std::min(width, height);
  const double x = (width - s) / 2, y = (height - s) / 2;
  cairo_set_line_width(cr, 1.3);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  setSourceColor(cr, AppColors::accent());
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

SidebarDevice::SidebarDevice(const models::CloudPhone& phone, Look look, std::function<void()> onTap,
                             std::function<void(double x, double y)> onMenu)
    : PressScale(Options{.onTap = std::move(onTap),
                         .semanticLabel = shell::sidebarPhoneLabel(
                             phone, {.plan = look.plan, .transferOffered = look.transferOffered, .inWindow = look.inWindow}),
                         .selected = look.selected,
                         .onSecondaryTap = std::move(onMenu)}),
      phone_(phone),
      look_(look),
      label_(*options().semanticLabel) {
  set_name("sidebar-phone");
  row_.set_spacing(9);
  row_.set_margin_start(10);
  row_.set_margin_end(10);
  row_.set_size_request(-1, 36);

  dot_ = std::make_unique<DeviceStatusDot>(phone_);
  dot_->set_valign(Gtk::ALIGN_CENTER);
  row_.pack_start(*dot_, Gtk::PACK_SHRINK);

  if (look_.plan) {
    auto icon = std::make_unique<AppIcon>(theme::planIcon(phone_.plan), 15,
                                          look_.selected ? AppColors::accent() : AppColors::textSecondary());
    icon->set_valign(Gtk::ALIGN_CENTER);
    planTip_ = std::make_unique<Tooltip>(*icon, phone_.plan.name + " plan", kTipDelay);
    row_.pack_start(*icon, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(icon));
  }

  // The name takes three parts of the free width, the signs one.
  auto naming = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  naming->set_homogeneous(false);
  name_.set_text(phone_.name);
  name_.set_ellipsize(Pango::ELLIPSIZE_END);
  name_.set_xalign(0);
  name_.set_hexpand(true);
  const bool settingUp = phone_.status == models::DeviceStatus::provisioning;
  applyTextStyle(name_, AppText::bodyFace(500, 13, 18,
                                          {.color = settingUp ? AppColors::textSecondary() : AppColors::textPrimary()}));
  naming->pack_start(name_, Gtk::PACK_EXPAND_WIDGET);
  const std::vector<devices::PhoneSign> signs = devices::phoneSigns(phone_, look_.transferOffered);
  if (!signs.empty()) {
    std::vector<devices::SignKind> kinds;
    for (const devices::PhoneSign& sign : signs) kinds.push_back(sign.kind);
    auto painted = std::make_unique<PaintedBox>(
        [count = kinds.size()](int& width, int& height) {
          width = static_cast<int>(count) * (kSignSize + kSignGap);
          height = kSignSize;
        },
        [this, kinds](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
          double x = kSignGap;
          for (devices::SignKind kind : kinds) {
            if (x + kSignSize > width) break;  // clipped when there is no room
            paintPhoneSign(canvas->cobj(), phone_, kind, x, (height - kSignSize) / 2, kSignSize);
            x += kSignSize + kSignGap;
          }
        });
    painted->set_valign(Gtk::ALIGN_CENTER);
    naming->pack_start(*painted, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(painted));
  }
  row_.pack_start(*naming, Gtk::PACK_EXPAND_WIDGET);
  parts_.push_back(std::move(naming));

  status_.set_xalign(1);
  status_.set_ellipsize(Pango::ELLIPSIZE_END);
  status_.set_max_width_chars(kStatusChars);
  if (look_.opening) {
    status_.set_text("Opening…");
    applyTextStyle(status_, AppText::bodyFace(500, 11, 14, {.color = AppColors::statusText()}));
  } else if (std::optional<std::string> left = models::deviceTimeLeftLabel(phone_)) {
    status_.set_text(*left);
    const bool soon = phone_.expiringSoon();
    applyTextStyle(status_, AppText::bodyFace(soon ? 600 : 500, 11, 14,
                                              {.color = soon ? AppColors::warning() : AppColors::textSecondary(),
                                               .tabular = true}));
    if (std::optional<std::string> sentence = models::deviceTimeSentence(phone_)) {
      statusTip_ = std::make_unique<Tooltip>(status_, *sentence, kTipDelay);
    }
  }
  if (!status_.get_text().empty()) row_.pack_start(status_, Gtk::PACK_SHRINK);
  if (look_.inWindow) {
    auto mark = std::make_unique<PaintedBox>(
        [](int& width, int& height) { width = height = 12; }, paintInWindowMark);
    mark->set_valign(Gtk::ALIGN_CENTER);
    row_.pack_start(*mark, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(mark));
  }
  column_.pack_start(row_, Gtk::PACK_SHRINK);
  if (look_.details) {
    auto facts = std::make_unique<PhoneFacts>(phone_, layout::WrapAlign::start);
    facts->set_margin_start(look_.plan ? 41 : 18);
    facts->set_margin_bottom(4);
    column_.pack_start(*facts, Gtk::PACK_SHRINK);
    parts_.push_back(std::move(facts));
  }
  add(column_);
  show_all_children();
}

SidebarDevice::~SidebarDevice() {
  statusTip_.reset();
  planTip_.reset();
  remove();
}

std::string SidebarDevice::statusText() const { return status_.get_text(); }

bool SidebarDevice::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  if (look_.selected) {
    cairo_t* cr = canvas->cobj();
    roundedRectangle(cr, 0, 0, get_allocated_width(), get_allocated_height(), 10);
    setSourceColor(cr, AppColors::accentSoft());
    cairo_fill(cr);
  }
  return PressScale::on_draw(canvas);
}

SidebarPhoneRow::SidebarPhoneRow(const models::CloudPhone& phone, bool selected, std::function<void()> onTap)
    : SidebarDevice(phone, {.selected = selected, .details = true, .plan = true}, std::move(onTap), nullptr) {}

}  // namespace zelvo::ui
