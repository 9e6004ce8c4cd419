/*
 * Shows a numeric code as a row of painted boxes under an invisible entry that has the focus and
 * takes the keys. Typed text is filtered by onInsert and passed by fromEntry to the controller,
 * whose listener runs fromController; a paste writes to the controller directly and arrives at the
 * same place. There the boxes are restyled and the callbacks run. syncing_ marks the write back
 * into the entry, so that it is neither filtered nor sent round again, and lastText_ stops notices
 * that changed no text.
 */
#include "ui/screens/auth/code_input.h"

#include <gtkmm/clipboard.h>
#include <gtkmm/drawingarea.h>

#include <algorithm>
#include <array>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "ui/runtime/animation.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/shadow_painter.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr int kBoxes = static_cast<int>(auth::kCodeLength);
constexpr double kBoxGap = 8;
constexpr double kAspect = 0.82;  // width / height of a box
constexpr double kBoxRadius = 14;
constexpr int kNaturalBoxWidth = 48;
constexpr int kMinBoxWidth = 28;
constexpr int kGlowRoom = 12;

// Six boxes in a width of 328 lose 40 to the five gaps and get 48 each; heightFor then rounds 48 /
// 0.82 = 58.5 to 59. A width smaller than the gaps gives 0, not a negative box.
double boxWidthFor(int width) { return std::max(0.0, (width - kBoxGap * (kBoxes - 1)) / kBoxes); }
int heightFor(int width) { return static_cast<int>(boxWidthFor(width) / kAspect + 0.5); }

}  // namespace

// How one box is drawn; changes between two looks run over 120 ms.
struct BoxLook {
  theme::Color border;
  double line = 1;
  theme::Color fill;
  double glow = 0;  // the active box's glow, 0 … 1
  theme::Color digit;

  bool operator==(const BoxLook&) const = default;
  // At t = 0 this is a and at t = 1 it is b; halfway from a line of 1.0 to one of 1.6 it is 1.3.
  static BoxLook mix(const BoxLook& a, const BoxLook& b, double t) {
    return {mixColor(a.border, b.border, t), a.line + (b.line - a.line) * t, mixColor(a.fill, b.fill, t),
            a.glow + (b.glow - a.glow) * t, mixColor(a.digit, b.digit, t)};
  }
};

// The painted row of boxes; the entry above it takes all input.
class CodeInput::Boxes : public Gtk::DrawingArea {
 public:
  // The owner's entry_ is declared after boxes_ and does not exist yet, so restyle, which asks it
  // for the focus, must not be called here. The animation starts at 1.0, its finished end, where
  // shown gives the look in to_.
  explicit Boxes(CodeInput& owner) : owner_(owner) {
    change_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(120), .value = 1.0});
    changeConnection_ = change_->onValue([this] { queue_draw(); });
  }

  // Takes the looks the entry's state asks for now, moving toward them from what is drawn.
  void restyle() {
    std::array<BoxLook, kBoxes> target;
    const Options& options = owner_.options_;
    const std::size_t digits = owner_.controller_.text().size();
    const auto active = owner_.activeBox();
    for (int i = 0; i < kBoxes; ++i) {
      const bool isActive = active && *active == static_cast<std::size_t>(i);
      const bool filled = static_cast<std::size_t>(i) < digits;
      // The error colour wins over the active one, and that over the filled one. The glow depends
      // on the active box alone, so an active box keeps it on the error look.
      target[i] = {options.error ? AppColors::error()
                   : isActive    ? AppColors::accent()
                   : filled      ? AppColors::textMuted()
                                 : AppColors::border(),
                   isActive || options.error ? 1.6 : 1.0,
                   options.enabled ? AppColors::surface1() : AppColors::surface2(),
                   isActive ? 1.0 : 0.0,
                   options.error ? AppColors::error() : AppColors::textPrimary()};
    }
    // The first look is taken as it is, since there is nothing drawn to move from.
    if (!styled_) {
      from_ = to_ = target;
      styled_ = true;
    } else if (target != to_) {
      // from_ has to be taken before to_ is replaced and the animation restarted, because shown
      // reads all three. A change that comes halfway through another thus starts from the look on
      // screen and does not jump.
      for (int i = 0; i < kBoxes; ++i) from_[i] = shown(i);
      to_ = target;
      change_->forward(0.0);
    }
    // Needed even when no look has changed: one digit replaced by another leaves the looks equal,
    // but the new digit must be painted.
    queue_draw();
  }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    // For six boxes the minimum is 28 * 6 + 40 = 208 and the natural width 48 * 6 + 40 = 328.
    minimum = kMinBoxWidth * kBoxes + static_cast<int>(kBoxGap) * (kBoxes - 1);
    natural = kNaturalBoxWidth * kBoxes + static_cast<int>(kBoxGap) * (kBoxes - 1);
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    minimum = natural = heightFor(width);
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    // Asked without a width, the row answers for its natural one.
    int ignored = 0, width = 0;
    get_preferred_width_vfunc(ignored, width);
    minimum = natural = heightFor(width);
  }

  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    // The constructor could not style the boxes, so the first draw does it if no change has come
    // before.
    if (!styled_) restyle();
    cairo_t* cr = canvas->cobj();
    const std::string& code = owner_.controller_.text();
    const double width = boxWidthFor(get_allocated_width());
    // An allocation lower than the aspect asks for cuts the boxes down; a higher one does not
    // stretch them.
    const double height = std::min<double>(get_allocated_height(), width / kAspect);
    for (int i = 0; i < kBoxes; ++i) {
      const double x = i * (width + kBoxGap);
      const BoxLook look = shown(i);
      if (look.glow > 0.01) {
        ShadowPainter::shared().paint(cr, x, 0, width, height, kBoxRadius,
                                      {theme::BoxShadow{AppColors::accent().withAlpha(0.16 * look.glow), 0, 0, 10, 0}});
      }
      setSourceColor(cr, look.fill);
      roundedRectangle(cr, x, 0, width, height, kBoxRadius);
      cairo_fill(cr);
      setSourceColor(cr, look.border);
      cairo_set_line_width(cr, look.line);
      // Moved in by half the line, so that the stroke ends at the box's edge: a line of 1.6 is
      // inset by 0.8 and its radius shrinks to 13.2.
      roundedRectangle(cr, x + look.line / 2, look.line / 2, width - look.line, height - look.line,
                       kBoxRadius - look.line / 2);
      cairo_stroke(cr);

      if (static_cast<std::size_t>(i) >= code.size()) continue;
      const theme::TextStyle style =
          AppText::bodyFace(600, 24, 24 * 1.2, {.color = look.digit, .letterSpacing = -0.5, .tabular = true});
      // Takes one byte per box, which relies on the code being ASCII digits.
      auto layout = lineLayout(*this, code.substr(i, 1), style);
      showLayout(cr, layout, x + (width - layoutWidth(layout)) / 2, (height - layoutHeight(layout)) / 2);
    }
    return true;
  }

 private:
  BoxLook shown(int i) const { return BoxLook::mix(from_[i], to_[i], change_->value()); }

  CodeInput& owner_;
  bool styled_ = false;
  std::array<BoxLook, kBoxes> from_{};
  std::array<BoxLook, kBoxes> to_{};
  std::unique_ptr<animation::AnimationController> change_;
  ScopedConnection changeConnection_;
};

CodeInput::CodeInput(TextController& controller, Options options)
    : controller_(controller),
      options_(std::move(options)),
      completion_(controller.text().size()),
      lastText_(controller.text()),
      boxes_(std::make_unique<Boxes>(*this)) {
  boxes_->set_margin_top(kGlowRoom / 2);
  boxes_->set_margin_bottom(kGlowRoom / 2);
  add(*boxes_);
  add_overlay(entry_);
  // Transparent and not hidden, because a hidden entry could take neither focus nor keys.
  entry_.set_opacity(0);
  entry_.set_has_frame(false);
  entry_.set_width_chars(1);
  entry_.set_max_length(kBoxes);
  entry_.set_input_purpose(Gtk::INPUT_PURPOSE_DIGITS);
  entry_.set_activates_default(false);
  entry_.set_halign(Gtk::ALIGN_FILL);
  entry_.set_valign(Gtk::ALIGN_FILL);
  entry_.get_accessible()->set_name("Verification code");
  // Set before the handlers below are connected, so a code that is already there passes no filter.
  // lastText_ starts from the same text, so it is not reported as a change either.
  entry_.set_text(controller_.text());

  entrySignals_.push_back(entry_.signal_insert_text().connect(
      [this](const Glib::ustring& text, int* at) { onInsert(text, at); }, false));
  entrySignals_.push_back(entry_.signal_changed().connect([this] {
    if (!syncing_) fromEntry();
  }));
  entrySignals_.push_back(entry_.signal_activate().connect([this] {
    // Copied before the call, since the callback may replace options_ through setOptions while it
    // runs.
    const auto onCompleted = options_.onCompleted;
    if (auto code = auth::CodeCompletion::submitted(controller_.text()); code && onCompleted) onCompleted(*code);
  }));
  // gtkmm 3 wraps no paste signal: the whole code is replaced instead of the entry's own paste at the caret.
  pasteHandler_ = g_signal_connect(entry_.gobj(), "paste-clipboard", G_CALLBACK(+[](GtkEntry* entry, gpointer self) {
                                     g_signal_stop_emission_by_name(entry, "paste-clipboard");
                                     static_cast<CodeInput*>(self)->paste();
                                   }),
                                   this);
  // Focus only moves or hides the active box.
  entrySignals_.push_back(entry_.signal_focus_in_event().connect([this](GdkEventFocus*) {
    boxes_->restyle();
    // False lets GTK's own focus handling go on.
    return false;
  }));
  entrySignals_.push_back(entry_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    boxes_->restyle();
    return false;
  }));
  controllerWatch_ = controller_.addListener([this] { fromController(); });
  entry_.set_sensitive(options_.enabled);
  show_all();
}

CodeInput::~CodeInput() {
  // The handlers hold a bare this, and a sigc::connection does not disconnect when it is
  // destroyed. They are cut here, while boxes_ and the entry still exist.
  for (auto& connection : entrySignals_) connection.disconnect();
  g_signal_handler_disconnect(entry_.gobj(), pasteHandler_);
}

void CodeInput::setOptions(Options options) {
  options_ = std::move(options);
  entry_.set_sensitive(options_.enabled);
  boxes_->restyle();
}

std::optional<std::size_t> CodeInput::activeBox() const {
  return auth::activeBox(controller_.text().size(), entry_.has_focus());
}

void CodeInput::on_map() {
  Gtk::Overlay::on_map();
  // Runs at each mapping, so a row that is hidden and shown again takes the focus again.
  if (options_.autofocus && options_.enabled) entry_.grab_focus();
}

// Connected ahead of the entry's own handler, so that it can still stop the insertion. Text the
// filter leaves whole goes on as usual; otherwise the emission is stopped and only the kept
// digits, if there are any, are inserted.
void CodeInput::onInsert(const Glib::ustring& text, int* position) {
  if (syncing_) return;
  const std::string kept = auth::acceptedDigits(entry_.get_text().raw(), text.raw());
  if (kept == text.raw()) return;
  g_signal_stop_emission_by_name(entry_.gobj(), "insert-text");
  if (kept.empty()) return;
  // Emits the signal again and so comes back through this method. The position is passed by
  // reference, so the caret's move reaches whoever asked for the first insertion.
  entry_.insert_text(kept, static_cast<int>(kept.size()), *position);
}

void CodeInput::fromEntry() {
  const std::string text = entry_.get_text().raw();
  if (text == controller_.text()) return;
  controller_.setText(text);  // comes back through fromController
}

void CodeInput::fromController() {
  const std::string text = controller_.text();
  // After typing, both texts already agree and the caret stays where it is. Only a change from
  // elsewhere rewrites the entry, and then the caret goes to the end.
  if (entry_.get_text().raw() != text) {
    syncing_ = true;
    entry_.set_text(text);
    entry_.set_position(-1);
    syncing_ = false;
  }
  if (text == lastText_) return;  // only the caret moved
  lastText_ = text;
  boxes_->restyle();
  // Copies: a callback may give the entry new options, replacing these functions while they run.
  const auto onChanged = options_.onChanged;
  const auto onCompleted = options_.onCompleted;
  // Noted before the callbacks, because onChanged may set the controller and enter this method
  // again; completion_ then sees the texts in the order they came.
  const auto completed = completion_.changed(text);
  if (onChanged) onChanged(text);
  if (completed && onCompleted) onCompleted(*completed);
}

void CodeInput::paste() {
  auto clipboard = Gtk::Clipboard::get();
  // The clipboard answers later, when this widget may be gone, hence the watch.
  clipboard->request_text([this, alive = alive_.watch()](const Glib::ustring& text) {
    if (alive) pasteText(text.raw());
  });
}

void CodeInput::pasteText(const std::string& text) {
  const auto code = auth::pastedCode(text);
  // A clipboard without a usable code leaves the typed digits as they are.
  if (!code) return;
  controller_.setText(*code);
}

}  // namespace zelvo::ui
