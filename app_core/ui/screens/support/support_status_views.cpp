/*
 * Provides the small views of the support screens: a hand-painted two-line row, an unread dot, a
 * status tag and a panel for a failed load. The row keeps its second line as cached text in line_;
 * readLine() fills it and subscribes to the phone list, and the measuring and painting callbacks
 * both work from that cache. It reads once on construction, again when mapped and again when the
 * ticket changes. The tag and the row take their colours through functions, so the palette is read
 * at the time of use.
 */
#include "ui/screens/support/support_status_views.h"

#include <atk/atk.h>
#include <gtkmm/widget.h>

#include <optional>

#include "core/state/app_state.h"
#include "core/support/support_row_line.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/clock_scope.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/status_label.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

constexpr int kRowMinHeight = 38;
constexpr int kLineGap = 2;

theme::TextStyle subjectStyle() { return AppText::bodyFace(500, 14, 19).withColor(AppColors::textPrimary()); }
theme::TextStyle lineStyle() { return AppText::caption().withColor(AppColors::textMuted()); }
theme::TextStyle accentStyle() { return AppText::bodyFace(600, 12, 16).withColor(AppColors::accent()); }

}  // namespace

theme::Color supportStatusColor(models::SupportStatus status, const theme::AppPalette& palette) {
  // With no default case, a compiler that warns about switches can point out a status added later.
  // Open and waitingAdmin share the muted colour after the switch.
  switch (status) {
    case models::SupportStatus::waitingUser: return palette.warning;
    case models::SupportStatus::solved: return palette.online;
    case models::SupportStatus::closed: return palette.offline;
    case models::SupportStatus::open:
    case models::SupportStatus::waitingAdmin: break;
  }
  return palette.textMuted;
}

// ---- SupportRowLabel

struct SupportRowLabel::Watch {
  // Optional so that readLine() can replace the subscription in place whenever the ticket or the
  // widget's surroundings change.
  std::optional<AppScope::Selected<PhonesChanged, std::string>> line;
};

SupportRowLabel::SupportRowLabel(models::SupportTicket ticket)
    : PaintedBox(
          [this](int& width, int& height) {
            auto subject = lineLayout(*this, ticket_.subject, subjectStyle());
            auto line = lineLayout(*this, line_, lineStyle());
            // The wider line sets the width. With layouts 19 and 16 high the sum is 19 + 2 + 16 =
            // 37, so the minimum of 38 decides the height.
            width = std::max(layoutWidth(subject), layoutWidth(line));
            height = std::max(kRowMinHeight, layoutHeight(subject) + kLineGap + layoutHeight(line));
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            paint(canvas, width, height);
          }),
      ticket_(std::move(ticket)),
      watch_(std::make_unique<Watch>()) {
  readLine();
}

// Defined here because Watch is incomplete in the header and unique_ptr needs the full type to
// delete it.
SupportRowLabel::~SupportRowLabel() = default;

void SupportRowLabel::setTicket(models::SupportTicket ticket) {
  if (ticket == ticket_) return;
  // The ticket has to be replaced before readLine(), whose selector reads ticket_.
  ticket_ = std::move(ticket);
  readLine();
}

void SupportRowLabel::on_map() {
  PaintedBox::on_map();
  readLine();  // anchored now: the app state and the window's clock
}

void SupportRowLabel::readLine() {
  // The phone list decides between the phone's name and the category.
  watch_->line.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& app) -> EventStream<PhonesChanged>& { return app.phones().changes(); },
      [this](AppState& app) { return supportRowLine(app.phones(), ticket_, clockOf(*this).now()); },
      [this] {
        // Without a value the last line stays on screen. The resize request follows because a new
        // text can have another width.
        if (const std::string* line = watch_->line->value()) line_ = *line;
        queue_resize();
      }));
  const std::string* line = watch_->line->value();
  // When the selection yields nothing, the ticket's own line stands in, so the row still has a
  // second line.
  line_ = line ? *line : ticket_.line(clockOf(*this).now());
  if (auto accessible = get_accessible()) accessible->set_name(ticket_.subject + ", " + line_);
  queue_resize();
}

std::size_t SupportRowLabel::accentLength() const { return supportRowAccent(ticket_, line_); }

void SupportRowLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  PaintedBox::get_preferred_width_vfunc(minimum, natural);
  // The natural width stays as measured, and the zero minimum lets a narrow list shrink the row
  // below its text.
  minimum = 0;  // both lines give way with an ellipsis
}

void SupportRowLabel::paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
  cairo_t* cr = canvas->cobj();
  auto subject = lineLayout(*this, ticket_.subject, subjectStyle(), static_cast<int>(width));
  const std::string& line = line_;
  const double total = layoutHeight(subject) + kLineGap + layoutHeight(lineLayout(*this, line, lineStyle()));
  // Centres the two lines as one block: in a height of 48 with layouts of 19 and 16, top is (48 -
  // 37) / 2 = 5.5 and the second line starts at 26.5. The clamp keeps the subject's top visible
  // when the row is too low.
  const double top = std::max(0.0, (height - total) / 2);
  showLayout(cr, subject, 0, top);
  const double y = top + layoutHeight(subject) + kLineGap;
  const std::size_t accent = accentLength();
  double x = 0;
  if (accent > 0) {
    // The cut counts bytes, so the accent length must end on a whole UTF-8 character.
    auto label = lineLayout(*this, line.substr(0, accent), accentStyle(), static_cast<int>(width));
    showLayout(cr, label, 0, y);
    x = layoutWidth(label);
  }
  // The rest gets what the accent label leaves: 200 wide with a label of 90 leaves 110. Nothing is
  // drawn when no room or no text remains.
  const int room = static_cast<int>(width - x);
  if (room > 0 && accent < line.size()) showLayout(cr, lineLayout(*this, line.substr(accent), lineStyle(), room), x, y);
}

// ---- SupportUnreadDot

SupportUnreadDot::SupportUnreadDot()
    : PaintedBox(
          [](int& width, int& height) {
            width = 8;
            height = 8;
          },
          [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            cairo_t* cr = canvas->cobj();
            setSourceColor(cr, AppColors::accent());
            // The centre follows the allocated size, so the circle of radius 4 keeps its shape in
            // a larger box.
            cairo_arc(cr, width / 2, height / 2, 4, 0, 2 * M_PI);
            cairo_fill(cr);
          }) {
  set_margin_start(10);
  set_valign(Gtk::ALIGN_CENTER);
  // The dot is pure drawing, so a screen reader needs this role and name to report it.
  if (auto accessible = get_accessible()) {
    accessible->set_role(Atk::ROLE_IMAGE);
    accessible->set_name("Unread reply");
  }
}

// ---- SupportStatusTag

std::unique_ptr<StatusLabel> makeSupportStatusTag(models::SupportStatus status) {
  // Both lambdas capture the status by value because the label keeps them after this function has
  // returned.
  return std::make_unique<StatusLabel>(
      std::string(models::labelOf(status)), [status] { return supportStatusColor(status, AppColors::palette()); },
      [status] {
        const bool waiting = status == models::SupportStatus::waitingUser;
        return AppText::bodyFace(600, 11, 14).withColor(waiting ? AppColors::textPrimary()
                                                                : AppColors::textSecondary());
      });
}

// ---- LoadFailed

LoadFailed::LoadFailed(std::string message, std::function<void()> retry)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14),
      retry_(std::make_unique<SecondaryButton>(
          SecondaryButton::Options{.label = "Try again", .onPressed = std::move(retry), .height = 42})) {
  message_.set_text(message);
  message_.set_line_wrap(true);
  // Breaks inside a word when it is too long for the line, so a long unbroken text cannot force
  // the panel wider.
  message_.set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  message_.set_justify(Gtk::JUSTIFY_CENTER);
  message_.set_xalign(0.5);
  applyTextStyle(message_, AppText::bodyFace(400, 13.5, 19).withColor(AppColors::textSecondary()));
  set_margin_start(32);
  set_margin_end(32);
  set_valign(Gtk::ALIGN_CENTER);
  retry_->set_halign(Gtk::ALIGN_CENTER);
  pack_start(message_, false, false);
  // The box displays the button but does not own it; retry_ does.
  pack_start(*retry_, false, false);
  show_all();
}

LoadFailed::~LoadFailed() = default;

}  // namespace zelvo::ui
