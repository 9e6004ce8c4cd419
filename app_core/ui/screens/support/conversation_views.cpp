/*
 * Builds the parts of a support conversation: messages under day lines, the footer beneath them
 * and the card that asks for a rating. supportTranscript() groups the messages, and that grouping
 * decides which header, corners, time and spacing a bubble gets. The footer takes one state object
 * and shows either the composer or a notice with a button. Taps leave through callbacks, and the
 * owner answers by setting new state. The composer posts work that could rebuild its own widgets
 * to the main loop, so the handler that asked for it finishes first.
 */
#include "ui/screens/support/conversation_views.h"

#include <gtkmm/textview.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <cmath>

#include "core/animation/curves.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/fmt.h"
#include "ui/runtime/animation.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/content_column.h"
#include "ui/screens/support/attachment_views.h"
#include "ui/theme/cairo_paint.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_text_field.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/kit_paint.h"
#include "ui/widgets/press_scale.h"

namespace zelvo::ui {

using models::SupportAuthor;
using theme::AppColors;
using theme::AppText;

namespace {

// Shared by the transcript's column and the footer's, so the two keep the same width.
constexpr int kConversationColumn = 720;
// A 600 pixel window allows 492; from about 659 pixels on, the 540 cap decides instead.
constexpr double kBubbleShare = 0.82;
constexpr int kBubbleMax = 540;

// A rectangle with its own radius at each corner.
void conversationCorners(cairo_t* cr, double x, double y, double w, double h, double topLeft, double topRight,
                         double bottomRight, double bottomLeft) {
  // Starts a path with no current point, so the first arc isn't joined to whatever was drawn
  // before. The arcs then run clockwise from the top right, and cairo_arc draws the straight side
  // from the end of one to the start of the next.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - topRight, y + topRight, topRight, -M_PI / 2, 0);
  cairo_arc(cr, x + w - bottomRight, y + h - bottomRight, bottomRight, 0, M_PI / 2);
  cairo_arc(cr, x + bottomLeft, y + h - bottomLeft, bottomLeft, M_PI / 2, M_PI);
  cairo_arc(cr, x + topLeft, y + topLeft, topLeft, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// The framed bubble: as wide as its text wants, never wider than 82 % of the window or 540; corners by author and
// place in the group.
class BubbleFrame : public Gtk::Box {
 public:
  BubbleFrame(bool own, bool startsGroup) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), own_(own), starts_(startsGroup) {
    set_app_paintable(true);
    property_margin() = 0;
    set_border_width(0);
  }

 protected:
  // Outside a window the cast fails and twice the cap is assumed, which yields the full 540. The
  // floor of 80 covers a window not yet laid out, whose allocated width of 1 would otherwise round
  // down to 0.
  int limit() const {
    int window = kBubbleMax * 2;
    if (auto* top = dynamic_cast<const Gtk::Window*>(get_toplevel())) window = top->get_allocated_width();
    return std::max(80, std::min(kBubbleMax, static_cast<int>(window * kBubbleShare)));
  }
  // Caps what the box asks for, and the halign set by SupportBubble keeps it from being stretched
  // beyond that. The minimum is lowered along with the natural width because GTK requires minimum
  // <= natural.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override {
    Gtk::Box::get_preferred_width_vfunc(minimum, natural);
    natural = std::min(natural, limit());
    minimum = std::min(minimum, natural);
  }
  // Paints before calling the base class, so the text and attachments land on top of the fill.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    const double w = get_allocated_width();
    const double h = get_allocated_height();
    // The outer top corner is round on the first bubble of a group and tight on the ones that
    // follow; the outer bottom corner is always tight. The user's first bubble gets 14, 14, 4, 14
    // clockwise from the top left, and the next one 14, 4, 4, 14.
    const double sideTop = starts_ ? 14 : 4;
    // The author's side: the user's own on the right.
    const double tl = own_ ? 14 : sideTop, tr = own_ ? sideTop : 14;
    const double br = own_ ? 4 : 14, bl = own_ ? 14 : 4;
    // The half pixel inset centres the 1 pixel outline on whole pixels, so it stays sharp and
    // inside the allocation.
    conversationCorners(cr, 0.5, 0.5, w - 1, h - 1, tl, tr, br, bl);
    setSourceColor(cr, own_ ? AppColors::surface3() : AppColors::surface1());
    cairo_fill_preserve(cr);
    setSourceColor(cr, own_ ? AppColors::surface3() : AppColors::divider());
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    return Gtk::Box::on_draw(canvas);
  }

 private:
  bool own_;
  bool starts_;
};

theme::Color ratingColorBetween(theme::Color from, theme::Color to, double t) {
  auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return {mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue), mix(from.alpha, to.alpha)};
}

// Runs `work` from the loop with the widget still alive: a button's own tap must not rebuild the button.
void afterTap(AliveGuard& guard, std::function<void()> work) { postToMain(guard.watch(), std::move(work)); }

}  // namespace

// ---- SupportDaySeparator

SupportDaySeparator::SupportDaySeparator(std::string label)
    : PaintedBox(
          [this](int& width, int& height) {
            // Asks for no width of its own; the separator gets its width from hexpand, and just
            // the text height matters here.
            width = 0;
            auto layout = styledLayout(*this, label_, AppText::bodyFace(400, 11, 14));
            int w = 0, h = 0;
            layout->get_pixel_size(w, h);
            height = h;
          },
          [this](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
            auto layout =
                styledLayout(*this, label_, AppText::bodyFace(400, 11, 14).withColor(AppColors::textMuted()));
            int w = 0, h = 0;
            layout->get_pixel_size(w, h);
            // In a width of 300 with a 60 pixel label, the text starts at 120, the left line
            // covers 0 to 110 and the right one 190 to 300. The clamps below keep a line from
            // getting a negative width when the label nearly fills the row.
            const double textLeft = std::round((width - w) / 2);
            cairo_t* cr = canvas->cobj();
            setSourceColor(cr, AppColors::divider());
            const double y = std::round(height / 2);
            cairo_rectangle(cr, 0, y, std::max(0.0, textLeft - 10), 1);
            cairo_rectangle(cr, textLeft + w + 10, y, std::max(0.0, width - textLeft - w - 10), 1);
            cairo_fill(cr);
            canvas->move_to(textLeft, std::round((height - h) / 2));
            layout->show_in_cairo_context(canvas);
          }),
      label_(std::move(label)) {
  set_margin_top(8);
  set_margin_bottom(14);
  set_hexpand(true);
}

// ---- SupportBubble

SupportBubble::SupportBubble(const std::string& ticketId, const models::SupportMessage& message, bool startsGroup,
                             bool endsGroup)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), message_(message) {
  // `side` places the header, the frame and the time alike: right for the user, left for any other
  // author.
  const bool own = message.author == SupportAuthor::user;
  const Gtk::Align side = own ? Gtk::ALIGN_END : Gtk::ALIGN_START;
  if (startsGroup && !own) {
    header_ = std::make_unique<Gtk::Label>("Zelvo Cloud Support");
    applyTextStyle(*header_, AppText::bodyFace(600, 12, 16).withColor(AppColors::textPrimary()));
    header_->set_halign(side);
    header_->set_margin_bottom(4);
    pack_start(*header_, false, false);
  }
  // A picture without text stands by itself, with no bubble around it. A picture with text goes
  // inside the frame, above the words.
  const bool barePicture = message.body.empty() && message.attachment && message.attachment->isImage();
  if (barePicture) {
    auto picture = std::make_unique<AttachmentImage>(ticketId, *message.attachment);
    picture->set_halign(side);
    frame_ = std::move(picture);
  } else {
    framed_ = true;
    auto frame = std::make_unique<BubbleFrame>(own, startsGroup);
    frame->set_halign(side);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    inner->set_margin_start(14);
    inner->set_margin_end(14);
    inner->set_margin_top(10);
    inner->set_margin_bottom(10);
    if (message.attachment) {
      Gtk::Widget* attached = message.attachment->isImage()
                                  ? static_cast<Gtk::Widget*>(Gtk::manage(new AttachmentImage(ticketId, *message.attachment)))
                                  : Gtk::manage(new AttachmentFile(ticketId, *message.attachment));
      attached->set_halign(Gtk::ALIGN_START);
      inner->pack_start(*attached, false, false);
      // The gap belongs between attachment and text, so an attachment alone gets none.
      if (!message.body.empty()) attached->set_margin_bottom(9);
    }
    if (!message.body.empty()) {
      auto* text = Gtk::manage(new Gtk::Label());
      text->set_text(message.body);  // plain text, never markup
      text->set_xalign(0);
      text->set_line_wrap(true);
      text->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
      text->set_selectable(true);
      // Must follow set_selectable(), which turns focus on for a GTK label. The text can still be
      // selected with the mouse but takes no stop in the Tab order.
      text->set_can_focus(false);
      applyTextStyle(*text, AppText::bodyFace(400, 13.5, 13.5 * 1.45).withColor(AppColors::textSecondary()));
      inner->pack_start(*text, false, false);
    }
    frame->pack_start(*inner, false, false);
    frame_ = std::move(frame);
  }
  pack_start(*frame_, false, false);
  // The time closes a group, so earlier bubbles of the group carry none, nor does a message
  // without a timestamp.
  if (endsGroup && message.at) {
    time_ = std::make_unique<Gtk::Label>(Fmt::clock(*message.at));
    applyTextStyle(*time_, AppText::bodyFace(400, 11, 14).withColor(AppColors::textMuted()));
    time_->set_halign(side);
    time_->set_margin_top(4);
    pack_start(*time_, false, false);
  }
  // Bubbles of one group sit 4 apart; 14 separates a group from what follows.
  set_margin_bottom(endsGroup ? 14 : 4);
  show_all();
}

SupportBubble::~SupportBubble() = default;

// Empty when the message isn't the last of its group or has no timestamp, as no label was made
// then.
std::optional<std::string> SupportBubble::timeLine() const {
  if (!time_) return std::nullopt;
  return time_->get_text();
}

// ---- SupportTranscript

SupportTranscript::SupportTranscript() : column_(std::make_unique<ContentColumn>(kConversationColumn)) {
  set_name("support-transcript");
  // With sideways scrolling off, the content has to fit the width, which makes long messages wrap.
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  // Keeps a short conversation at the top instead of stretching it over the height.
  column_->set_valign(Gtk::ALIGN_START);
  add(*column_);
  // GTK wraps a child that can't scroll by itself in a Viewport, which has a shadow of its own to
  // switch off.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  set_vexpand(true);
}

// The rating card is its owner's to take out before this goes.
SupportTranscript::~SupportTranscript() = default;

// Rebuilds the whole list on each call. `ratingCard` may be null and stays the caller's; a card
// passed in must live until the next call has let go of it, because that call still reads it.
void SupportTranscript::show(const std::string& ticketId, const std::vector<models::SupportMessage>& messages,
                             Gtk::Widget* ratingCard, Instant now) {
  if (content_) {
    // Takes the borrowed card out before the old box is destroyed. The parent check covers a card
    // its owner has already removed or placed elsewhere.
    if (rating_ && rating_->get_parent() == content_.get()) content_->remove(*rating_);
    column_->remove();
  }
  // These are plain pointers to widgets managed by the old box, so they're dropped before that box
  // goes.
  separators_.clear();
  bubbles_.clear();
  rating_ = ratingCard;
  auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  content->set_margin_start(20);
  content->set_margin_end(20);
  content->set_margin_top(16);
  content->set_margin_bottom(16);
  // Day labels and groups depend on `now` and the local time zone, so they're worked out afresh
  // with each call.
  items_ = supportTranscript(messages, now, TimeZone::local());
  for (const SupportTranscriptItem& item : items_) {
    if (item.dayLabel) {
      auto* separator = Gtk::manage(new SupportDaySeparator(*item.dayLabel));
      separators_.push_back(separator);
      content->pack_start(*separator, false, false);
    }
    auto* bubble = Gtk::manage(new SupportBubble(ticketId, item.message, item.startsGroup, item.endsGroup));
    bubbles_.push_back(bubble);
    content->pack_start(*bubble, false, false);
  }
  if (rating_) {
    rating_->set_margin_top(bubbles_.empty() ? 0 : 10);
    content->pack_start(*rating_, false, false);
  }
  // Destroys the previous box together with its managed separators and bubbles; the column let go
  // of it above.
  content_ = std::move(content);
  column_->add(*content_);
  content_->show_all();
}

// Counts as at the end while there is nothing to measure or the transcript isn't mapped. Otherwise
// the farthest scroll value is upper minus page size: 1000 high with 400 visible gives 600, and
// supportAtEnd() compares the current value with that.
bool SupportTranscript::atEnd() const {
  auto adjustment = const_cast<SupportTranscript*>(this)->get_vadjustment();
  if (!adjustment || adjustment->get_upper() <= 0 || !get_mapped()) return true;
  return supportAtEnd(adjustment->get_value(), adjustment->get_upper() - adjustment->get_page_size());
}

void SupportTranscript::jumpToEnd() {
  auto adjustment = get_vadjustment();
  if (!adjustment) return;
  // Uses the height from the last layout, so bubbles added by show() count only once GTK has laid
  // them out. The clamp keeps the target at 0 when the content is shorter than the page.
  adjustment->set_value(std::max(0.0, adjustment->get_upper() - adjustment->get_page_size()));
}

// ---- SupportEnded

SupportEnded::SupportEnded() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16) {
  message_.set_xalign(0);
  message_.set_line_wrap(true);
  message_.set_valign(Gtk::ALIGN_CENTER);
  pack_start(message_, true, true);
  show_all();
  set(" ", " ", false, nullptr);
}

SupportEnded::~SupportEnded() = default;

// Can be called repeatedly. The text style is applied again to pick up the current palette, and
// the button is replaced because its label and action are given at construction.
void SupportEnded::set(std::string message, std::string actionLabel, bool busy, std::function<void()> action) {
  applyTextStyle(message_, AppText::bodyFace(400, 11.5, 11.5 * 1.45).withColor(AppColors::textMuted()));
  message_.set_text(message);
  // Copied before the text is moved into the button's options.
  label_ = actionLabel;
  // The old button leaves the box before the assignment below destroys it.
  if (button_) remove(*button_);
  button_ = std::make_unique<SecondaryButton>(
      SecondaryButton::Options{.label = std::move(actionLabel), .onPressed = std::move(action), .height = 36});
  button_->set_valign(Gtk::ALIGN_CENTER);
  button_->set_sensitive(!busy);
  pack_start(*button_, false, false);
  button_->show_all();
}

// ---- SupportComposer

SupportComposer::SupportComposer(TextController& reply, SupportFooterActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), reply_(reply), actions_(std::move(actions)) {
  // Keeps show_all() from revealing the empty holder; refresh() shows it when there is an
  // attachment.
  cardHolder_.set_no_show_all(true);
  cardHolder_.set_margin_bottom(8);
  pack_start(cardHolder_, false, false);
  attach_ = std::make_unique<AppIconButton>(AppIconButton::Options{
      .icon = &icons::plusSign,
      .onTap = [this] { if (actions_.pick) actions_.pick(*attach_); },
      .size = 40,
      .radius = 20,
      .tooltip = "Attach"});
  attach_->set_valign(Gtk::ALIGN_CENTER);
  attachBox_.pack_start(*attach_, true, false);
  // Bottom alignment keeps both buttons beside the last line while the field grows up to 8 lines.
  attachBox_.set_valign(Gtk::ALIGN_END);
  field_ = std::make_unique<AppTextField>(reply_, AppTextField::Options{
                                                      .hint = "Write a reply. Shift+Enter for a new line",
                                                      .label = "Reply",
                                                      .textCapitalization = TextCapitalization::sentences,
                                                      .minLines = 1,
                                                      .maxLines = 8,
                                                      .maxRunes = 5000,
                                                  });
  field_->set_valign(Gtk::ALIGN_END);
  sendBox_.set_valign(Gtk::ALIGN_END);
  row_.pack_start(attachBox_, false, false);
  row_.pack_start(*field_, true, true);
  row_.pack_start(sendBox_, false, false);
  pack_start(row_, false, false);
  // Runs from 0 to 1 and is turned into a width of 0 to 40, so the field gives way gradually as
  // the send area appears.
  areaWidth_ = makeAnimation(sendBox_, {.duration = std::chrono::milliseconds(120)});
  areaTick_ = areaWidth_->onValue([this] {
    const double width = 40 * areaWidth_->curved(animation::Curves::easeOutCubic());
    sendBox_.set_size_request(static_cast<int>(std::round(width)), static_cast<int>(line_.height()));
  });
  // Connected ahead of the text view's default handler, which would otherwise put in the line
  // break before onKey() could decide.
  if (auto* view = dynamic_cast<Gtk::TextView*>(&field_->editor())) {
    keyPress_ = view->signal_key_press_event().connect([this](GdkEventKey* event) { return onKey(event); }, false);
  }
  // The listener remembers the last text, so notifications that leave the text alone cause no
  // refresh.
  replyWatch_ = reply_.addListener([this, last = reply_.text()]() mutable {
    if (reply_.text() == last) return;
    last = reply_.text();
    afterTap(alive_, [this] { refresh(); });
  });
  show_all();
  refresh();
}

// The key handler and a pending tick both hold `this`, so they're cut off before the members go.
SupportComposer::~SupportComposer() {
  keyPress_.disconnect();
  if (measureTick_ && field_) field_->remove_tick_callback(measureTick_);
}

// scheduleMeasure() does nothing until the field is realized, so a request made earlier is
// repeated here.
void SupportComposer::on_map() {
  Gtk::Box::on_map();
  scheduleMeasure();
}

void SupportComposer::set(const SupportFooterState& state) {
  state_ = state;
  refresh();
}

// Returning false leaves the key to the text view; true consumes it. A plain Enter is consumed
// even when nothing can be sent, so it doesn't add an empty line.
bool SupportComposer::onKey(GdkEventKey* event) {
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter && event->keyval != GDK_KEY_ISO_Enter)
    return false;
  // Picks out these four modifiers, so Caps Lock or Num Lock doesn't stop Enter from sending.
  const auto modifiers = event->state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK);
  if (modifiers != 0) return false;  // Shift+Enter breaks the line as usual
  // The input method first: an Enter that commits a pre-edit never sends.
  if (auto* view = dynamic_cast<Gtk::TextView*>(&field_->editor());
      view && gtk_text_view_im_context_filter_keypress(view->gobj(), event))
    return true;
  if (!state_.busy && supportCanSend(reply_.text(), state_.attachment != nullptr) && actions_.send) {
    afterTap(alive_, [this] { if (actions_.send) actions_.send(); });
  }
  return true;
}

// Brings the widgets in line with `state_` and the reply text. Called for new state, changed text
// and a new line height, so each step first checks whether anything changed or is harmless to
// repeat.
void SupportComposer::refresh() {
  // The attachment card, rebuilt only when another attachment is held.
  if (state_.attachment != cardFor_ || (state_.attachment && !card_)) {
    // The card leaves its holder before it's destroyed.
    if (card_) {
      cardHolder_.remove(*card_);
      card_.reset();
    }
    cardFor_ = state_.attachment;
    if (state_.attachment) {
      card_ = std::make_unique<AttachmentPicker>(state_.attachment->bytes, state_.attachment->name, [this] {
        afterTap(alive_, [this] { if (actions_.clearAttachment) actions_.clearAttachment(); });
      });
      cardHolder_.pack_start(*card_, false, false);
      card_->show_all();
    }
  }
  cardHolder_.set_visible(state_.attachment != nullptr);
  attach_->set_sensitive(!state_.busy);
  AppTextField::Options options = field_->options();
  // Options are set again only for a different error, so typing doesn't reconfigure the field at
  // every key.
  if (options.error != state_.error) {
    options.error = state_.error;
    field_->setOptions(std::move(options));
  }
  placeSendArea();
  // The field shows its one-line height only while empty and without an error line below.
  // Measuring in another state would make the buttons as tall as a long reply.
  const bool measure = reply_.text().empty() && !state_.error;
  if (measure != measuring_) {
    measuring_ = measure;
    if (measuring_) scheduleMeasure();
  }
  // Both side boxes get the height of a single line, which centres their buttons on the field's
  // last line.
  const int height = static_cast<int>(std::round(line_.height()));
  attachBox_.set_size_request(40, height);
  sendBox_.set_size_request(static_cast<int>(std::round(40 * areaWidth_->curved(animation::Curves::easeOutCubic()))),
                            height);
}

// Swaps the content of the send area between nothing, the send button and the spinner. It returns
// early when the right content is already there, so typing more text keeps the same button.
void SupportComposer::placeSendArea() {
  const SupportSendArea area = supportSendArea(state_.busy, supportCanSend(reply_.text(), state_.attachment != nullptr));
  if (area == area_ && (area == SupportSendArea::none || sendBox_.get_children().size() == 1)) return;
  // Read before `area_` is overwritten; it tells whether the area has to grow.
  const bool wasEmpty = area_ == SupportSendArea::none;
  area_ = area;
  // Children are taken out of the box first, then destroyed by the resets below.
  for (Gtk::Widget* child : sendBox_.get_children()) sendBox_.remove(*child);
  sendButton_.reset();
  spinner_.reset();
  if (area == SupportSendArea::spinner) {
    auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 16});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner_ = std::move(spinner);
    sendBox_.pack_start(*spinner_, true, false);
  } else if (area == SupportSendArea::send) {
    sendButton_ = std::make_unique<AppIconButton>(AppIconButton::Options{
        .icon = &icons::send,
        .onTap = [this] { afterTap(alive_, [this] { if (actions_.send) actions_.send(); }); },
        .size = 40,
        .radius = 20,
        .backgroundColor = AppColors::accent(),
        .outlineColor = std::nullopt,
        .iconColor = AppColors::onAccent(),
        .tooltip = "Send"});
    sendButton_->set_halign(Gtk::ALIGN_CENTER);
    sendBox_.pack_start(*sendButton_, true, false);
  }
  sendBox_.show_all();
  // The area grows out of nothing and shrinks back into it.
  if (area == SupportSendArea::none) {
    // The box is already empty at this point, so what shrinks is blank space. Going from send to
    // spinner starts no animation, since the width stays at 40.
    areaWidth_->reverse();
  } else if (wasEmpty) {
    areaWidth_->forward();
  }
}

// Queues at most one measurement, and just while the field is in its one-line state. The field
// must be realized, as tick callbacks run on the frame clock of its window.
void SupportComposer::scheduleMeasure() {
  if (!measuring_ || measureTick_ || !field_->get_realized()) return;
  measureTick_ = field_->add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) {
    // Returning false ends the callback, so the id is cleared; a leftover id would block later
    // requests and be removed a second time in the destructor.
    measureTick_ = 0;
    // After the frame: the field's box is laid out by now.
    afterTap(alive_, [this] { measure(); });
    return false;
  });
}

void SupportComposer::measure() {
  if (!get_mapped()) return;
  const int height = field_->get_allocated_height();
  // GTK reports 1 for a widget without a layout, which is passed on as no value. While measured()
  // returns true the buttons are resized and another look is scheduled; the cycle stops at the
  // first false.
  if (line_.measured(height > 1 ? std::optional<double>(height) : std::nullopt, measuring_)) {
    refresh();
    scheduleMeasure();
  }
}

// ---- SupportFooter

SupportFooter::SupportFooter(TextController& reply, SupportFooterActions actions)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      actions_(std::move(actions)),
      column_(std::make_unique<ContentColumn>(kConversationColumn)) {
  set_name("support-footer");
  set_app_paintable(true);
  inner_.set_margin_start(16);
  inner_.set_margin_end(16);
  inner_.set_margin_top(12);
  inner_.set_margin_bottom(12);
  // The composer gets a copy of the callbacks; the footer keeps its own for the notice's reopen
  // and new conversation buttons.
  composer_ = std::make_unique<SupportComposer>(reply, actions_);
  notice_ = std::make_unique<SupportEnded>();
  // Both have already shown their children in their constructors. From here on show_all() on the
  // footer reveals neither, and set() picks the one to show.
  composer_->set_no_show_all(true);
  notice_->set_no_show_all(true);
  inner_.pack_start(*composer_, false, false);
  inner_.pack_start(*notice_, false, false);
  column_->add(inner_);
  pack_start(*column_, false, false);
  show_all();
}

SupportFooter::~SupportFooter() = default;

// Status and `ended` select the footer. The composer isn't updated while the notice is up; it gets
// the full state when it's next shown.
void SupportFooter::set(const SupportFooterState& state) {
  kind_ = supportFooterKind(state.status, state.ended);
  if (kind_ == SupportFooterKind::composer) {
    composer_->set(state);
    composer_->show();
    composer_->show_all();
    notice_->hide();
    return;
  }
  if (kind_ == SupportFooterKind::closed) {
    // The notice has no field to carry an error, so the error goes into its text.
    notice_->set(supportNoticeText(kind_, state.error), "New conversation", state.busy, actions_.newTicket);
  } else {
    notice_->set(supportNoticeText(kind_, state.error), state.busy ? "Reopening\xE2\x80\xA6" : "Reopen", state.busy,
                 actions_.reopen);
  }
  composer_->hide();
  notice_->show();
  notice_->show_all();
}

// Fills the background, draws a 1 pixel line along the top edge and then lets the base class draw
// the children over both.
bool SupportFooter::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  setSourceColor(cr, AppColors::surface1());
  cairo_paint(cr);
  setSourceColor(cr, AppColors::divider());
  cairo_rectangle(cr, 0, 0, get_allocated_width(), 1);
  cairo_fill(cr);
  return Gtk::Box::on_draw(canvas);
}

// ---- SupportCsatRow

SupportCsatRow::SupportCsatRow(std::function<void(int)> rate, std::optional<int> picked)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), rate_(std::move(rate)), picked_(picked) {
  set_name("support-rating");
  set_app_paintable(true);
  set_margin_bottom(4);
  check_ = std::make_unique<PaintedBox>(
      [](int& width, int& height) { width = height = 15; },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double) {
        paintIconAt(canvas, icons::checkMark, AppColors::online(), 0, 0, width);
      });
  // restyle() decides when the check mark shows, so show_all() must leave it alone.
  check_->set_no_show_all(true);
  check_->set_valign(Gtk::ALIGN_CENTER);
  headingRow_.pack_start(*check_, false, false);
  heading_.set_xalign(0);
  heading_.set_line_wrap(true);
  headingRow_.pack_start(heading_, true, true);
  headingRow_.set_margin_start(16);
  headingRow_.set_margin_end(16);
  headingRow_.set_margin_top(14);
  pack_start(headingRow_, false, false);

  tileRow_.set_homogeneous(true);
  tileRow_.set_margin_start(16);
  tileRow_.set_margin_end(16);
  tileRow_.set_margin_top(10);
  for (int score = 1; score <= 5; ++score) {
    auto face = std::make_unique<PaintedBox>(
        [](int& width, int& height) {
          width = 40;
          height = 42;
        },
        [this, score](const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height) {
          paintTile(canvas, score, width, height);
        });
    // A tap just reports the score and leaves `picked_` as it is; the card changes once the owner
    // calls setPicked(). Taps after that are ignored.
    auto tile = std::make_unique<PressScale>(PressScale::Options{
        .onTap = [this, score] { if (rate_ && !picked_) rate_(score); },
        .pressedScale = 0.94,
        .semanticLabel = std::to_string(score) + " out of 5",
        .focusRadius = 10});
    tile->add(*face);
    // Plain pointers in score order, so the tile for score 4 is at index 3; `owned_` keeps the
    // tiles and their faces alive.
    tiles_.push_back(tile.get());
    tileRow_.pack_start(*tile, true, true);
    owned_.push_back(std::move(face));
    owned_.push_back(std::move(tile));
  }
  pack_start(tileRow_, false, false);
  low_.set_text("Not great");
  high_.set_text("Great");
  ends_.pack_start(low_, false, false);
  ends_.pack_end(high_, false, false);
  ends_.set_margin_start(16);
  ends_.set_margin_end(16);
  ends_.set_margin_top(8);
  ends_.set_margin_bottom(14);
  pack_start(ends_, false, false);

  // Three clocks start together at a rating: the colours settle in 200 ms, the chosen tile springs
  // for 650 and the ring spreads for 750.
  fade_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(200)});
  pop_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(650)});
  burst_ = makeAnimation(*this, {.duration = std::chrono::milliseconds(750)});
  for (auto* controller : {fade_.get(), pop_.get(), burst_.get()})
    ticks_.push_back(controller->onValue([this] { queue_draw(); for (auto* tile : tiles_) tile->queue_draw(); }));
  // A rating that was there from the start appears finished, without playing the animations.
  if (picked_) {
    fade_->setValue(1);
    pop_->setValue(1);
    burst_->setValue(1);
  }
  paletteWatch_ = onPaletteChanged([this] { restyle(); });
  restyle();
  show_all();
}

SupportCsatRow::~SupportCsatRow() {
  // Faces and tiles are both owned by `owned_`, so each face is detached before either is
  // destroyed.
  for (auto* tile : tiles_) tile->remove();
}

std::string SupportCsatRow::heading() const { return heading_.get_text(); }

// The same score again changes nothing. A different score replays the animations from 0, and
// clearing it jumps back to the unrated look without any.
void SupportCsatRow::setPicked(std::optional<int> picked) {
  if (picked == picked_) return;
  picked_ = picked;
  if (picked_) {
    fade_->forward(0);
    pop_->forward(0);
    burst_->forward(0);
  } else {
    fade_->setValue(0);
    pop_->setValue(0);
    burst_->setValue(0);
  }
  restyle();
}

// Sets the texts, colours and tile state that follow from `picked_`; also run when the palette
// changes, as the label styles hold fixed colours.
void SupportCsatRow::restyle() {
  const bool thanked = picked_.has_value();
  heading_.set_text(thanked ? "Thank you. Every rating is read by the team." : "How did we do?");
  applyTextStyle(heading_, AppText::bodyFace(600, 13, 18).withColor(thanked ? AppColors::online()
                                                                             : AppColors::textPrimary()));
  check_->set_visible(thanked);
  applyTextStyle(low_, AppText::bodyFace(400, 11, 14).withColor(AppColors::textMuted()));
  applyTextStyle(high_, AppText::bodyFace(400, 11, 14).withColor(AppColors::textMuted()));
  for (auto* tile : tiles_) {
    PressScale::Options options = tile->options();
    options.enabled = !thanked;
    tile->setOptions(std::move(options));
  }
  queue_draw();
}

// The card's colours follow the fade, from the neutral surface to the soft green-room tone chosen
// by the palette's online colours.
bool SupportCsatRow::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  cairo_t* cr = canvas->cobj();
  const double t = fade_->curved(animation::Curves::easeOutCubic());
  const theme::Color fill = ratingColorBetween(AppColors::surface1(), AppColors::onlineSoft(), t);
  const theme::Color edge = ratingColorBetween(AppColors::divider(), AppColors::online().withAlpha(0.28), t);
  roundedRectangle(cr, 0.5, 0.5, get_allocated_width() - 1, get_allocated_height() - 1, 16);
  setSourceColor(cr, fill);
  cairo_fill_preserve(cr);
  setSourceColor(cr, edge);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  // The burst lies behind the tiles and is not clipped by its tile.
  paintBurst(canvas);
  return Gtk::Box::on_draw(canvas);
}

void SupportCsatRow::paintBurst(const Cairo::RefPtr<Cairo::Context>& canvas) {
  // The range check guards the index into `tiles_` below; a finished burst draws nothing.
  if (!picked_ || *picked_ < 1 || *picked_ > 5 || burst_->value() >= 1) return;
  PressScale* tile = tiles_[static_cast<std::size_t>(*picked_ - 1)];
  int x = 0, y = 0;
  // Finds the tile's corner in the card's coordinates, since the ring is drawn on the card. It
  // fails when the two positions can't be related yet, and the ring is skipped.
  if (!tile->translate_coordinates(*this, 0, 0, x, y)) return;
  const double t = burst_->curved(animation::Curves::easeOutCubic());
  // The ring widens from 44 to 88 while its line thins from 2 to 1 and its opacity drops from 0.55
  // to 0.
  const double diameter = 44 + 44 * t;
  cairo_t* cr = canvas->cobj();
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_arc(cr, x + tile->get_allocated_width() / 2.0, y + tile->get_allocated_height() / 2.0, diameter / 2, 0, 2 * M_PI);
  setSourceColor(cr, AppColors::online().withAlpha(0.55 * (1 - t)));
  cairo_set_line_width(cr, 2 - t);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void SupportCsatRow::paintTile(const Cairo::RefPtr<Cairo::Context>& canvas, int score, double width, double height) {
  cairo_t* cr = canvas->cobj();
  const bool chosen = picked_ && *picked_ == score;
  const double t = fade_->curved(animation::Curves::easeOutCubic());
  cairo_save(cr);
  if (chosen) {
    // Starts at 0.55 and ends at 1. The elastic curve passes 1 on the way, so a curve value of 1.2
    // gives 1.09 and the tile briefly overshoots. The translations around the scale keep it
    // centred.
    const double scale = 0.55 + 0.45 * pop_->curved(animation::Curves::elasticOut());
    cairo_translate(cr, width / 2, height / 2);
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, -width / 2, -height / 2);
  }
  // Tiles that weren't chosen fade to 0.45 as the fade completes; the chosen one stays opaque.
  const double opacity = picked_ && !chosen ? 1 - 0.55 * t : 1;
  // Fill, outline and number are drawn as a group and faded once, so the overlapping parts don't
  // show through each other.
  cairo_push_group(cr);
  roundedRectangle(cr, 0.5, 0.5, width - 1, height - 1, 10);
  setSourceColor(cr, chosen ? AppColors::online() : AppColors::surface2());
  cairo_fill_preserve(cr);
  setSourceColor(cr, chosen ? AppColors::online() : AppColors::divider());
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  auto layout = styledLayout(*tiles_[static_cast<std::size_t>(score - 1)], std::to_string(score),
                             AppText::bodyFace(600, 12, 16, {.tabular = true})
                                 .withColor(chosen ? AppColors::bg() : AppColors::textPrimary()));
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  canvas->move_to(std::round((width - w) / 2), std::round((height - h) / 2));
  layout->show_in_cairo_context(canvas);
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, opacity);
  cairo_restore(cr);
}

}  // namespace zelvo::ui
