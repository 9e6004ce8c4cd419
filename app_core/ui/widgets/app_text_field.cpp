/*
 * Joins a GTK editor to a TextController and draws the field around it. An edit runs from the
 * editor through fromEditor to the controller and on to onChanged; a change made by the caller
 * comes back through fromController. Both set syncing_ while they write, so that the other side
 * does not answer. Insertions are cut to the limit before they reach the editor. applyOptions
 * rebuilds the parts that depend on the options, and refresh brings labels, counter and outline in
 * line with text and focus.
 */
#include "ui/widgets/app_text_field.h"

#include <atkmm/object.h>
#include <gtkmm/cssprovider.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/text_field_look.h"
#include "core/util/async/main_context.h"
#include "core/util/scoped_connection.h"
#include "ui/theme/cairo_paint.h"
#include "ui/runtime/animation.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/kit_paint.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

constexpr double kGlowSpread = 3;
// The height of one line of text. The text view's least and greatest heights are multiples of it.
constexpr double kTextLine = 21;
constexpr int kRevealIcon = 18;

std::string cssColour(theme::Color color) {
  // Red, green and blue are the three low bytes: 0xFF336699 gives 51, 102 and 153.
  const std::uint32_t argb = color.argb();
  return "rgba(" + std::to_string((argb >> 16) & 0xFFu) + "," + std::to_string((argb >> 8) & 0xFFu) + "," +
         std::to_string(argb & 0xFFu) + "," + std::to_string(color.alpha) + ")";
}

std::string editorCss() {
  return "entry, textview, textview text {"
         " background: none; border: none; box-shadow: none; outline: none; padding: 0; margin: 0; min-height: 0;"
         " transition: none;"
         " font-family: Sora; font-weight: 400; font-size: 14.5px; color: " +
         cssColour(AppColors::textPrimary()) + "; caret-color: " + cssColour(AppColors::accent()) +
         "; } entry selection, textview text selection { background-color: " +
         cssColour(AppColors::accent().withAlpha(0.35)) + "; color: " + cssColour(AppColors::textPrimary()) + "; }";
}

// The editors draw only their text: the field's box is ours. Pages are not rebuilt on a palette swap, so the
// editor's colours are loaded again then; the watch goes with the editor.
struct EditorStyle {
  // Not owned: the style is attached to this widget and deleted along with it.
  Gtk::Widget* editor = nullptr;
  Glib::RefPtr<Gtk::CssProvider> css;
  ScopedConnection paletteWatch;

  void load() {
    // The colours are written into the CSS text, so a swap needs a new provider. The old one is
    // taken off first, or providers would pile up on the editor.
    if (css) editor->get_style_context()->remove_provider(css);
    css = Gtk::CssProvider::create();
    css->load_from_data(editorCss());
    editor->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 10);
  }
};

void styleEditor(Gtk::Widget& editor) {
  auto* style = new EditorStyle{&editor, {}, {}};
  style->load();
  style->paletteWatch = onPaletteChanged([style] { style->load(); });
  // Hands the style to the editor: GObject runs the deleter when the widget is finalized, which
  // ends the palette watch before its callback could reach a dead editor.
  g_object_set_data_full(G_OBJECT(editor.gobj()), "zelvo-editor-style", style,
                         [](gpointer data) { delete static_cast<EditorStyle*>(data); });
}

Gtk::InputHints hintsFor(TextCapitalization mode) {
  switch (mode) {
    case TextCapitalization::words:
      return Gtk::INPUT_HINT_UPPERCASE_WORDS;
    case TextCapitalization::sentences:
      return Gtk::INPUT_HINT_UPPERCASE_SENTENCES;
    case TextCapitalization::characters:
      return Gtk::INPUT_HINT_UPPERCASE_CHARS;
    case TextCapitalization::none:
      break;
  }
  return Gtk::INPUT_HINT_NONE;
}

// What an insertion of `inserted` at code point `at` leaves under the limit.
struct LimitedInsert {
  // When false, the insertion fits as it is and GTK's own handling may go on.
  bool changed = false;
  std::string text;  // the whole text, when the insertion cannot simply be cut
  int keep = 0;      // code points of the insertion kept, when it can
  bool cutInsertion = false;
  // Where the caret belongs afterwards, in code points from the start of the whole text.
  int caret = 0;
};

// Builds the text as it would be after the insertion, puts it through RuneLimit and compares. If
// the result is the old text with a shortened insertion, just that cut is reported, so the editor
// need not be rewritten; otherwise the whole text is.
LimitedInsert limitInsert(const std::string& old, int at, std::string_view inserted, int limit) {
  const std::string_view head = runePrefix(old, at);
  std::string next(head);
  next += inserted;
  next += std::string_view(old).substr(head.size());
  const int insertedLength = runeLength(inserted);
  const TextEditValue before{old, {at, at}, std::nullopt};
  const TextEditValue after{next, {at + insertedLength, at + insertedLength}, std::nullopt};
  const TextEditValue result = RuneLimit{limit}.formatEditUpdate(before, after);
  if (result.text == next) return {};
  // How far the text may still grow. With "abcd" as the old text, "xyz" inserted at 2 and a result
  // of 5 code points, keep is 5 - 4 = 1 and the cut to try is "abxcd". It is negative when the
  // result is shorter than the old text.
  const int keep = runeLength(result.text) - runeLength(old);
  if (keep >= 0) {
    std::string cut(head);
    cut += runePrefix(inserted, keep);
    cut += std::string_view(old).substr(head.size());
    // The lengths agreeing is not enough: the limiter may have dropped code points from the tail
    // instead of from the insertion.
    if (cut == result.text) return {true, {}, keep, true, at + keep};
  }
  return {true, result.text, 0, false, result.selection.end};
}

}  // namespace

// ---- FieldError

FieldError::FieldError(Options options) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10), text_(options.text) {
  label_.set_text(options.text);
  label_.set_line_wrap(true);
  label_.set_xalign(options.align == Gtk::ALIGN_END ? 1.0f : options.align == Gtk::ALIGN_CENTER ? 0.5f : 0.0f);
  label_.set_justify(options.align == Gtk::ALIGN_END      ? Gtk::JUSTIFY_RIGHT
                     : options.align == Gtk::ALIGN_CENTER ? Gtk::JUSTIFY_CENTER
                                                          : Gtk::JUSTIFY_LEFT);
  applyTextStyle(label_, AppText::bodyFace(400, 12, 16, {.color = AppColors::error()}));
  // A start-aligned error fills the width, and its expanding label pushes the action to the far
  // end. Otherwise label and action stay together and are placed as one.
  set_halign(options.align == Gtk::ALIGN_START ? Gtk::ALIGN_FILL : options.align);
  pack_start(label_, options.align == Gtk::ALIGN_START, true);
  label_.show();
  // A label without a callback, or the reverse, gives no button.
  if (options.actionLabel && options.onAction) {
    action_ = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = *options.actionLabel, .onTap = options.onAction, .style = AppText::bodyFace(600, 12, 13)});
    action_->set_valign(Gtk::ALIGN_CENTER);
    pack_start(*action_, false, false);
    action_->show();
  }
  // A container of its own that assistive technology reads out when it appears (ATK has no live regions; a
  // notification is what screen readers present on showing).
  auto accessible = get_accessible();
  accessible->set_role(Atk::ROLE_NOTIFICATION);
  accessible->set_name(text_);
}

// ---- The box

class AppTextField::FieldBox : public Gtk::Overlay {
 public:
  explicit FieldBox(AppTextField& field)
      : field_(field),
        look_(makeAnimation(*this, {.duration = std::chrono::milliseconds(theme::kFieldChangeMs)})),
        height_(makeAnimation(*this, {.duration = std::chrono::milliseconds(theme::kFieldChangeMs)})) {
    // Both ends start at the current look with the animations finished, so a new field appears
    // without a transition. The editor does not exist yet at this point, so hasFocus must cope
    // with that.
    lookTo_ = lookFrom_ = target();
    look_->setValue(1);
    height_->setValue(1);
    // The outline needs just a repaint, while a height step needs a new layout.
    lookWatch_ = look_->onValue([this] { queue_draw(); });
    heightWatch_ = height_->onValue([this] { queue_resize(); });
    // The border and glow hold the palette's colours: a swap takes the new ones at once.
    paletteWatch_ = onPaletteChanged([this] {
      lookFrom_ = lookTo_ = target();
      queue_draw();
    });
  }

  // The border and glow as drawn now.
  theme::FieldOutline shownOutline() const { return theme::lerpOutline(lookFrom_, lookTo_, look_->value()); }
  bool changing() const { return look_->isAnimating() || height_->isAnimating(); }

  // Moves toward the look of the field's current state (focus, error).
  void retarget() {
    const auto next = target();
    // refresh calls this after many changes that leave the look alone; without the test each one
    // would restart the transition.
    if (next == lookTo_) return;
    // Taken before lookTo_ is replaced, so that a change in mid-transition goes on from the
    // outline on screen instead of jumping.
    lookFrom_ = shownOutline();
    lookTo_ = next;
    look_->forward(0);
  }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    const double width = get_allocated_width();
    const double height = get_allocated_height();
    const auto outline = shownOutline();
    if (outline.glow) {
      setSourceColor(cr, *outline.glow);
      // The glow is a larger filled shape and the surface painted next covers its middle. A box
      // 200 wide gets a glow from -3 to 203, of which a 3 px rim stays in sight.
      roundedRectangle(cr, -kGlowSpread, -kGlowSpread, width + 2 * kGlowSpread, height + 2 * kGlowSpread,
                       theme::kFieldRadius + kGlowSpread);
      cairo_fill(cr);
    }
    setSourceColor(cr, AppColors::surface1());
    roundedRectangle(cr, 0, 0, width, height, theme::kFieldRadius);
    cairo_fill(cr);
    setSourceColor(cr, outline.border);
    cairo_set_line_width(cr, 1);
    roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, theme::kFieldRadius - 0.5);
    cairo_stroke(cr);
    return Gtk::Overlay::on_draw(canvas);
  }
  void on_size_allocate(Gtk::Allocation& allocation) override {
    Gtk::Overlay::on_size_allocate(allocation);
    // The glow's spread of 3 and one pixel more for its smoothed edge. Without the wider clip the
    // glow would be cut off at the box.
    const int grow = static_cast<int>(kGlowSpread) + 1;
    Gtk::Allocation clip(allocation.get_x() - grow, allocation.get_y() - grow, allocation.get_width() + 2 * grow,
                         allocation.get_height() + 2 * grow);
    set_clip(clip);
  }
  void get_preferred_height_vfunc(int& minimum, int& natural) const override {
    Gtk::Overlay::get_preferred_height_vfunc(minimum, natural);
    animateHeight(minimum, natural);
  }
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
    Gtk::Overlay::get_preferred_height_for_width_vfunc(width, minimum, natural);
    animateHeight(minimum, natural);
  }

 private:
  theme::FieldOutline target() const {
    return theme::fieldOutline(AppColors::palette(), field_.options_.error.has_value(), field_.hasFocus());
  }

  // A new natural height is reached over the change time from the height shown; the first one, or one while the
  // box is not on screen, is taken at once.
  void animateHeight(int& minimum, int& natural) const {
    if (heightTo_ < 0 || !get_mapped()) {
      heightFrom_ = heightTo_ = natural;
      return;
    }
    // Layout may measure the box many times for one change. heightTo_ remembers the height already
    // under way, so asking again does not restart the animation.
    if (natural != heightTo_) {
      heightFrom_ = shownHeight();
      heightTo_ = natural;
      height_->forward(0);
    }
    natural = shownHeight();
    // GTK requires a minimum no larger than the natural size, and the animated height may still be
    // below the content's minimum.
    minimum = std::min(minimum, natural);
  }
  int shownHeight() const {
    // From 52 to 70 at a value of 0.5 this gives 52 + 18 * 0.5 = 61.
    return static_cast<int>(std::lround(heightFrom_ + (heightTo_ - heightFrom_) * height_->value()));
  }

  AppTextField& field_;
  std::unique_ptr<animation::AnimationController> look_;
  std::unique_ptr<animation::AnimationController> height_;
  theme::FieldOutline lookFrom_;
  theme::FieldOutline lookTo_;
  // Below zero means not measured yet. Mutable because GTK's measuring methods are const, yet they
  // are where a new height is noticed.
  mutable int heightFrom_ = -1;
  mutable int heightTo_ = -1;
  // Declared after the controllers, so the watches are destroyed before the animations they listen
  // to.
  ScopedConnection lookWatch_;
  ScopedConnection heightWatch_;
  ScopedConnection paletteWatch_;
};

// ---- AppTextField

AppTextField::AppTextField(TextController& controller, Options options)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), controller_(controller), options_(std::move(options)) {
  empty_ = controller_.text().empty();
  build();
  controllerWatch_ = controller_.addListener([this] { fromController(); });
  applyOptions();
  // Copies the controller's first text into the editor, which build leaves empty.
  fromController();
}

AppTextField::~AppTextField() {
  for (auto& connection : editorSignals_) connection.disconnect();
  // This handler was connected through the C API, so it is not in editorSignals_. It holds a bare
  // `this`, and the buffer is reference counted and may outlive the field.
  if (view_ && bufferInsert_) g_signal_handler_disconnect(view_->get_buffer()->gobj(), bufferInsert_);
}

void AppTextField::build() {
  // Must come before the editors: the text layer goes into the box, and refresh, which focus
  // changes call, uses it.
  box_ = std::make_unique<FieldBox>(*this);
  row_.set_margin_start(16);
  row_.set_margin_end(16);
  box_->add(row_);
  row_.pack_start(textLayer_, true, true);
  if (isMultiLine()) {
    buildTextView();
  } else {
    buildEntry();
  }

  hint_.set_xalign(0);
  hint_.set_halign(Gtk::ALIGN_FILL);
  hint_.set_valign(isMultiLine() ? Gtk::ALIGN_START : Gtk::ALIGN_CENTER);
  hint_.set_ellipsize(Pango::ELLIPSIZE_END);
  // updateInsets decides whether the hint shows; a show_all from a parent must not bring it up
  // over typed text.
  hint_.set_no_show_all(true);
  textLayer_.add_overlay(hint_);
  // Lets presses on the hint reach the editor beneath it.
  textLayer_.set_overlay_pass_through(hint_, true);

  floating_.set_xalign(0);
  floating_.set_halign(Gtk::ALIGN_FILL);
  floating_.set_valign(Gtk::ALIGN_START);
  floating_.set_margin_start(16);
  floating_.set_margin_end(16);
  floating_.set_margin_top(isMultiLine() ? 7 : 6);
  floating_.set_ellipsize(Pango::ELLIPSIZE_END);
  floating_.set_no_show_all(true);
  box_->add_overlay(floating_);
  box_->set_overlay_pass_through(floating_, true);

  if (!isMultiLine()) box_->set_size_request(-1, static_cast<int>(theme::kFieldHeight));
  pack_start(*box_, false, false);
  row_.show();
  textLayer_.show();
  box_->show();

  counter_.set_halign(Gtk::ALIGN_END);
  counter_.set_margin_top(5);
  counter_.set_no_show_all(true);
  // Packed from the end, so that an error packed later from the start lands between the box and
  // the counter.
  pack_end(counter_, false, false);
}

void AppTextField::buildEntry() {
  entry_ = std::make_unique<Gtk::Entry>();
  styleEditor(*entry_);
  entry_->set_has_frame(false);
  entry_->set_invisible_char(0x2022);
  entry_->set_size_request(-1, static_cast<int>(kTextLine));
  entry_->set_valign(Gtk::ALIGN_FILL);
  textLayer_.add(*entry_);
  entry_->show();
  // The final false puts the handler ahead of GTK's own insertion, while that can still be
  // stopped.
  editorSignals_.push_back(
      entry_->signal_insert_text().connect([this](const Glib::ustring& text, int* at) { onEntryInsert(text, at); },
                                           false));
  editorSignals_.push_back(entry_->signal_changed().connect([this] {
    if (!syncing_) fromEditor();
  }));
  // Caret moves take the same way as edits, which keeps the controller's selection current. The
  // text is then unchanged and onChanged is not called.
  editorSignals_.push_back(entry_->property_cursor_position().signal_changed().connect([this] {
    if (!syncing_) fromEditor();
  }));
  editorSignals_.push_back(entry_->signal_activate().connect([this] {
    if (options_.onSubmitted) options_.onSubmitted(controller_.text());
  }));
  // Focus changes the outline, so refresh retargets it. Returning false leaves the event to other
  // handlers.
  editorSignals_.push_back(entry_->signal_focus_in_event().connect([this](GdkEventFocus*) {
    refresh();
    return false;
  }));
  editorSignals_.push_back(entry_->signal_focus_out_event().connect([this](GdkEventFocus*) {
    refresh();
    return false;
  }));
}

void AppTextField::buildTextView() {
  view_ = std::make_unique<Gtk::TextView>();
  styleEditor(*view_);
  view_->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
  // Tab moves the focus on instead of being typed.
  view_->set_accepts_tab(false);
  scroller_ = std::make_unique<Gtk::ScrolledWindow>();
  scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  // Lets the field grow with its text between the two heights set below, and scroll past the
  // greater one. With minLines 3 it starts at 3 * 21 = 63; a maxLines of 0 or less sets no upper
  // height.
  scroller_->set_propagate_natural_height(true);
  const int lines = std::max(1, options_.minLines.value_or(1));
  scroller_->set_min_content_height(static_cast<int>(lines * kTextLine));
  if (options_.maxLines > 0) scroller_->set_max_content_height(static_cast<int>(options_.maxLines * kTextLine));
  scroller_->add(*view_);
  textLayer_.add(*scroller_);
  scroller_->show_all();
  GtkTextBuffer* buffer = view_->get_buffer()->gobj();
  editorSignals_.push_back(view_->get_buffer()->signal_changed().connect([this] {
    if (!syncing_) fromEditor();
  }));
  // Connected in C because the handler has to move the caller's iterator in place. The id is kept
  // for the destructor.
  bufferInsert_ = g_signal_connect(buffer, "insert-text",
                   G_CALLBACK(+[](GtkTextBuffer*, GtkTextIter* at, gchar* text, gint bytes, gpointer self) {
                     static_cast<AppTextField*>(self)->onBufferInsert(at, text, bytes);
                   }),
                   this);
  editorSignals_.push_back(view_->signal_focus_in_event().connect([this](GdkEventFocus*) {
    refresh();
    return false;
  }));
  editorSignals_.push_back(view_->signal_focus_out_event().connect([this](GdkEventFocus*) {
    refresh();
    return false;
  }));
}

void AppTextField::setOptions(Options options) {
  const bool wasMultiLine = isMultiLine();
  options_ = std::move(options);
  // The editor is built once, so a field cannot change between one line and several. A multi-line
  // field given a maxLines of 1 gets max(2, 1) = 2, and a single-line one stays at 1.
  if (wasMultiLine != isMultiLine()) options_.maxLines = wasMultiLine ? std::max(2, options_.maxLines) : 1;
  applyOptions();
}

void AppTextField::applyOptions() {
  applyTextStyle(hint_, AppText::body().withColor(AppColors::textMuted()));
  hint_.set_text(options_.hint.value_or(""));
  applyTextStyle(floating_, AppText::bodyFace(400, 10.5, 12.6, {.color = AppColors::textMuted()}));
  if (entry_) {
    entry_->set_input_hints(hintsFor(options_.textCapitalization));
    // A keyboard type given by the caller wins over the password purpose.
    entry_->set_input_purpose(options_.keyboardType.value_or(options_.obscure ? Gtk::INPUT_PURPOSE_PASSWORD
                                                                              : Gtk::INPUT_PURPOSE_FREE_FORM));
  }
  if (view_) view_->set_input_hints(hintsFor(options_.textCapitalization));

  if (options_.obscure && entry_ && !reveal_) {
    // Painted without a window of its own, so that presses reach the surface under it.
    revealIcon_ = std::make_unique<PaintedBox>([](int& w, int& h) { w = h = kRevealIcon; },
                                               [this](const Cairo::RefPtr<Cairo::Context>& canvas, double, double) {
                                                 const bool masked = isMasked();
                                                 paintIconAt(canvas, masked ? icons::eyeSlashed : icons::eye,
                                                             masked ? AppColors::textMuted() : AppColors::textPrimary(),
                                                             0, 0, kRevealIcon);
                                               });
    // Made with empty options; updateReveal, reached through refresh below, fills in the tap, the
    // label and the sizes.
    reveal_ = std::make_unique<PressScale>(PressScale::Options{});
    reveal_->add(*revealIcon_);
    revealIcon_->show();
    reveal_->set_valign(Gtk::ALIGN_CENTER);
    reveal_->set_margin_start(10);
    row_.pack_start(*reveal_, false, false);
    reveal_->show();
  } else if (!options_.obscure && reveal_) {
    // The icon leaves the press surface and the surface leaves the row before either is destroyed.
    // Clearing revealed_ makes a field that is obscured again later start out masked.
    reveal_->remove();
    row_.remove(*reveal_);
    reveal_.reset();
    revealIcon_.reset();
    revealed_ = false;
  }
  // The error is built anew on each call, even when its text is the same.
  if (error_) {
    remove(*error_);
    error_.reset();
  }
  if (options_.error) {
    error_ = std::make_unique<FieldError>(FieldError::Options{
        .text = *options_.error,
        .actionLabel = options_.errorActionLabel,
        .onAction = options_.errorActionLabel ? options_.onErrorAction : nullptr});
    error_->set_margin_top(7);
    pack_start(*error_, false, false);
    error_->show();
  }
  refresh();
}

void AppTextField::refresh() {
  updateInsets();
  updateReveal();
  updateUnder();
  updateAccessibleName();
  box_->retarget();
}

void AppTextField::updateInsets() {
  const auto text = floatingLabel();
  floating_.set_text(text.value_or(""));
  floating_.set_visible(text.has_value());
  // Uses empty_, so whoever changes that flag has to call refresh afterwards.
  hint_.set_visible(empty_ && options_.hint.has_value());
  const auto insets = theme::fieldContentInsets(isMultiLine(), text.has_value());
  // Inside the box's 1 px border.
  textLayer_.set_margin_top(static_cast<int>(std::lround(1 + insets.top)));
  textLayer_.set_margin_bottom(static_cast<int>(std::lround(1 + insets.bottom)));
  // A multi-line layer keeps its natural height at the bottom of the box, so spare height falls
  // above the text; an entry fills the height.
  textLayer_.set_valign(isMultiLine() ? Gtk::ALIGN_END : Gtk::ALIGN_FILL);
}

void AppTextField::updateReveal() {
  if (entry_) entry_->set_visibility(!isMasked());
  if (!reveal_) return;
  const bool masked = isMasked();
  revealIcon_->queue_draw();
  PressScale::Options surface;
  // The refresh comes back through updateReveal, which masks or unmasks the entry and swaps the
  // label to name the next action.
  surface.onTap = [this] {
    revealed_ = !revealed_;
    refresh();
  };
  surface.pressedScale = 0.9;
  surface.minSize = 34;
  surface.focusRadius = 10;
  surface.semanticLabel = masked ? "Show password" : "Hide password";
  reveal_->setOptions(std::move(surface));
}

void AppTextField::updateUnder() {
  const auto counter = theme::fieldCounter(runeLength(controller_.text()), options_.maxRunes);
  counter_.set_visible(counter.has_value());
  if (!counter) return;
  counter_.set_text(counter->text);
  applyTextStyle(counter_, AppText::metaXs().withColor(counter->atLimit ? AppColors::warning() : AppColors::textMuted()));
}

void AppTextField::updateAccessibleName() {
  auto accessible = editor().get_accessible();
  if (!accessible) return;
  accessible->set_name(theme::fieldAccessibleName(options_.label, options_.hint, !empty_).value_or(""));
}

std::optional<std::string> AppTextField::floatingLabel() const {
  return theme::floatingText(options_.label, options_.hint, options_.hideLabel, !empty_);
}

std::optional<std::string> AppTextField::counterText() const {
  if (!counter_.get_visible()) return std::nullopt;
  return counter_.get_text();
}

bool AppTextField::counterAtLimit() const {
  const auto counter = theme::fieldCounter(runeLength(controller_.text()), options_.maxRunes);
  return counter && counter->atLimit;
}

Gtk::Widget& AppTextField::editor() {
  if (entry_) return *entry_;
  return *view_;
}

bool AppTextField::hasFocus() const {
  if (entry_) return entry_->has_focus();
  // view_ is tested because FieldBox asks for the focus while it is being made, before either
  // editor exists.
  return view_ && view_->has_focus();
}

int AppTextField::textTop() const { return textLayer_.get_margin_top(); }

theme::FieldOutline AppTextField::shownOutline() const { return box_->shownOutline(); }

bool AppTextField::boxChanging() const { return box_->changing(); }

void AppTextField::grabFocus() { editor().grab_focus(); }

void AppTextField::on_map() {
  Gtk::Box::on_map();
  // Runs each time the field is mapped, so a field that is hidden and shown again takes the focus
  // again.
  if (options_.autofocus) grabFocus();
}

std::string AppTextField::editorText() const {
  if (entry_) return entry_->get_text();
  return view_->get_buffer()->get_text(true);
}

void AppTextField::fromEditor() {
  // Insertions were already limited, so this is for a deletion in a text the caller set past the
  // limit. Comparing with the controller keeps a mere caret move from cutting that text.
  if (options_.maxRunes && editorText() != controller_.text() && runeLength(editorText()) > *options_.maxRunes) {
    cutOverLimit();
  }
  // Read again, since the cut may have changed both the text and the caret.
  std::string text = editorText();
  int caret = 0;
  if (entry_) {
    caret = entry_->get_position();
  } else {
    caret = view_->get_buffer()->property_cursor_position();
  }
  const bool textChanged = text != controller_.text();
  // The controller's listeners include fromController, which must not write back into the editor
  // during its own signal.
  syncing_ = true;
  controller_.set(TextEditValue{text, {caret, caret}, std::nullopt});
  syncing_ = false;
  const bool nowEmpty = text.empty();
  if (textChanged) {
    // A refresh is needed when the field turns empty or stops being so, for hint, floating label
    // and accessible name, and on each text change under a limit, for the counter.
    if (nowEmpty != empty_ || options_.maxRunes) {
      empty_ = nowEmpty;
      refresh();
    }
    // Called last, so the callback finds the controller and the field already up to date.
    if (options_.onChanged) options_.onChanged(text);
  }
}

void AppTextField::fromController() {
  if (syncing_) return;
  // Equal text is not written again, as that would disturb the caret. While syncing_ is set the
  // editor's handlers stay silent, so a text set by the caller does not reach onChanged.
  if (editorText() != controller_.text()) {
    // Text set by the caller stands as it is, even past the limit, until the next edit.
    syncing_ = true;
    if (entry_) {
      entry_->set_text(controller_.text());
      entry_->set_position(controller_.value().selection.end);
    } else {
      view_->get_buffer()->set_text(controller_.text());
    }
    syncing_ = false;
  }
  empty_ = controller_.text().empty();
  refresh();
}

void AppTextField::cutOverLimit() {
  // An edit (a deletion) of a text the caller set past the limit: the first `maxRunes` code points stay.
  const std::string kept(runePrefix(editorText(), *options_.maxRunes));
  // Keeps the rewrite from starting fromEditor anew; the fromEditor call that asked for the cut
  // passes the shortened text on.
  syncing_ = true;
  if (entry_) {
    entry_->set_text(kept);
    entry_->set_position(-1);
  } else {
    view_->get_buffer()->set_text(kept);
  }
  syncing_ = false;
}

void AppTextField::onEntryInsert(const Glib::ustring& text, int* position) {
  if (syncing_ || !options_.maxRunes) return;
  const LimitedInsert limited = limitInsert(entry_->get_text(), *position, text.raw(), *options_.maxRunes);
  if (!limited.changed) return;
  // Stops GTK from inserting the full text. What is kept goes in below, and `position` must then
  // tell the caller where the caret ended up.
  g_signal_stop_emission_by_name(entry_->gobj(), "insert-text");
  if (limited.cutInsertion) {
    if (limited.keep > 0) {
      int at = *position;
      const std::string kept(runePrefix(text.raw(), limited.keep));
      // This emits insert-text again, so the handler runs a second time with the shortened text.
      // The length is in bytes, while `at` counts characters.
      entry_->insert_text(kept, static_cast<int>(kept.size()), at);
    }
  } else {
    entry_->set_text(limited.text);
  }
  *position = limited.caret;
}

void AppTextField::onBufferInsert(GtkTextIter* at, const char* text, int bytes) {
  if (syncing_ || !options_.maxRunes) return;
  GtkTextBuffer* buffer = gtk_text_iter_get_buffer(at);
  const int offset = gtk_text_iter_get_offset(at);
  const LimitedInsert limited =
      limitInsert(editorText(), offset, std::string_view(text, static_cast<std::size_t>(bytes)), *options_.maxRunes);
  if (!limited.changed) return;
  g_signal_stop_emission_by_name(buffer, "insert-text");
  if (limited.cutInsertion) {
    // The byte count marks the end of the text, so it is not read up to a terminator. With keep at
    // 0 nothing is inserted.
    const std::string kept(runePrefix(std::string_view(text, static_cast<std::size_t>(bytes)), limited.keep));
    if (!kept.empty()) gtk_text_buffer_insert(buffer, at, kept.c_str(), static_cast<int>(kept.size()));
  } else {
    gtk_text_buffer_set_text(buffer, limited.text.c_str(), static_cast<int>(limited.text.size()));
  }
  // Changing a buffer makes its iterators invalid, and the code that started the insertion goes on
  // using this one, so it is set anew at the caret.
  gtk_text_buffer_get_iter_at_offset(buffer, at, limited.caret);
}

// Gives an onChanged handler that drops the error at the first edit. It holds `error` by
// reference, so the optional has to outlive the handler.
std::function<void(const std::string&)> clearErrorOnEdit(std::optional<std::string>& error, AliveWatch owner,
                                                         std::function<void()> refresh) {
  return [&error, owner, refresh = std::move(refresh)](const std::string&) {
    // Without an error nothing is posted, which spares a refresh on each further keystroke.
    if (!error) return;
    error.reset();
    // Posted instead of called, so that the refresh, which may rebuild the field's parts, runs
    // after the edit's own signal has finished.
    postToMain(owner, refresh);
  };
}

}  // namespace zelvo::ui
