#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/animation/animation_controller.h"
#include "core/state/support_store.h"
#include "core/support/conversation_rules.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

class AppIconButton;
class AppTextField;
class AttachmentPicker;
class ContentColumn;
class PressScale;
class SecondaryButton;

// ---- The transcript ------------------------------------------------------------------------------------------------

// A hairline, the day's label, another hairline.
class SupportDaySeparator : public PaintedBox {
 public:
  explicit SupportDaySeparator(std::string label);
  const std::string& label() const { return label_; }

 private:
  std::string label_;
};

// One message: the user's own on the right, others on the left under the support header when they start a group; a
// bare picture or a framed bubble; the time under the last of a group.
class SupportBubble : public Gtk::Box {
 public:
  SupportBubble(const std::string& ticketId, const models::SupportMessage& message, bool startsGroup, bool endsGroup);
  ~SupportBubble() override;

  const models::SupportMessage& message() const { return message_; }
  bool framed() const { return framed_; }
  bool hasHeader() const { return header_ != nullptr; }
  // The time under the bubble, when it ends its group.
  std::optional<std::string> timeLine() const;
  Gtk::Widget& body() { return *frame_; }

 private:
  models::SupportMessage message_;
  bool framed_ = false;
  std::unique_ptr<Gtk::Label> header_;
  std::unique_ptr<Gtk::Widget> frame_;
  std::unique_ptr<Gtk::Label> time_;
};

// The messages of a conversation in one centred column at most 720 wide, built whole, scrolled as a whole; the rating
// card, when given, after the last bubble. The scroller stays across rebuilds: it is the page's scroll state.
class SupportTranscript : public Gtk::ScrolledWindow {
 public:
  SupportTranscript();
  ~SupportTranscript() override;

  // Rebuilds the column, days named as seen at `now`; `ratingCard` (may be null) is placed at the end.
  void show(const std::string& ticketId, const std::vector<models::SupportMessage>& messages, Gtk::Widget* ratingCard,
            Instant now);

  const std::vector<SupportTranscriptItem>& items() const { return items_; }
  const std::vector<SupportDaySeparator*>& separators() const { return separators_; }
  const std::vector<SupportBubble*>& bubbles() const { return bubbles_; }
  // Whether the reader stands within 80 of the end (or nothing is laid out yet).
  bool atEnd() const;
  // Jumps to the end, without animation.
  void jumpToEnd();

 private:
  std::unique_ptr<ContentColumn> column_;
  std::unique_ptr<Gtk::Box> content_;
  Gtk::Widget* rating_ = nullptr;
  std::vector<SupportTranscriptItem> items_;
  std::vector<SupportDaySeparator*> separators_;
  std::vector<SupportBubble*> bubbles_;
};

// ---- The bottom bar ------------------------------------------------------------------------------------------------

// What the bottom bar runs.
struct SupportFooterActions {
  std::function<void(Gtk::Widget&)> pick;  // the Attach button: the menu opens under it
  std::function<void()> clearAttachment;
  std::function<void()> send;
  std::function<void()> reopen;
  std::function<void()> newTicket;
};

// What the bottom bar shows.
struct SupportFooterState {
  models::SupportStatus status = models::SupportStatus::open;
  bool ended = false;
  const SupportFile* attachment = nullptr;
  bool busy = false;
  std::optional<std::string> error;
};

// The notice of a solved or ended conversation: its sentence and one button.
class SupportEnded : public Gtk::Box {
 public:
  SupportEnded();
  ~SupportEnded() override;
  void set(std::string message, std::string actionLabel, bool busy, std::function<void()> action);

  std::string message() const { return message_.get_text(); }
  SecondaryButton& button() { return *button_; }
  const std::string& actionLabel() const { return label_; }

 private:
  Gtk::Label message_;
  std::string label_;
  std::unique_ptr<SecondaryButton> button_;
};

// The reply composer: the attachment held, Attach, the reply field (1 to 8 lines, 5000 characters; Enter sends,
// Shift+Enter breaks the line) and the send area. Attach and the send area stand in boxes as tall as one line of the
// empty field, measured after a frame while the field is empty and shows no error.
class SupportComposer : public Gtk::Box {
 public:
  SupportComposer(TextController& reply, SupportFooterActions actions);
  ~SupportComposer() override;
  void set(const SupportFooterState& state);

  AppTextField& field() { return *field_; }
  AppIconButton& attachButton() { return *attach_; }
  SupportSendArea sendArea() const { return area_; }
  PressScale* sendButton() { return sendButton_.get(); }
  AttachmentPicker* attachmentCard() { return card_.get(); }
  double lineHeight() const { return line_.height(); }
  bool measuring() const { return measuring_; }

 protected:
  void on_map() override;

 private:
  bool onKey(GdkEventKey* event);
  void refresh();
  void placeSendArea();
  void scheduleMeasure();
  void measure();

  TextController& reply_;
  SupportFooterActions actions_;
  SupportFooterState state_;
  SupportFieldLine line_;
  bool measuring_ = false;
  guint measureTick_ = 0;
  SupportSendArea area_ = SupportSendArea::none;
  Gtk::Box cardHolder_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Box attachBox_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Box sendBox_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<AppIconButton> attach_;
  std::unique_ptr<AppTextField> field_;
  std::unique_ptr<AttachmentPicker> card_;
  const SupportFile* cardFor_ = nullptr;
  std::unique_ptr<PressScale> sendButton_;
  std::unique_ptr<Gtk::Widget> spinner_;
  std::unique_ptr<animation::AnimationController> areaWidth_;
  ScopedConnection areaTick_;
  ScopedConnection replyWatch_;
  sigc::connection keyPress_;
  AliveGuard alive_;
};

// The bar under the transcript: the composer, or the notice of a solved or closed conversation.
class SupportFooter : public Gtk::Box {
 public:
  SupportFooter(TextController& reply, SupportFooterActions actions);
  ~SupportFooter() override;
  void set(const SupportFooterState& state);

  SupportFooterKind kind() const { return kind_; }
  SupportComposer& composer() { return *composer_; }
  SupportEnded& notice() { return *notice_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  SupportFooterActions actions_;
  SupportFooterKind kind_ = SupportFooterKind::composer;
  std::unique_ptr<ContentColumn> column_;
  Gtk::Box inner_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<SupportComposer> composer_;
  std::unique_ptr<SupportEnded> notice_;
};

// ---- The rating card -----------------------------------------------------------------------------------------------

// "How did we do?" over five score tiles; after a pick the thanks heading, the picked tile popping with a burst
// behind it and the others faded. The tiles no longer react once a score is picked.
class SupportCsatRow : public Gtk::Box {
 public:
  SupportCsatRow(std::function<void(int)> rate, std::optional<int> picked);
  ~SupportCsatRow() override;
  void setPicked(std::optional<int> picked);

  std::optional<int> picked() const { return picked_; }
  std::string heading() const;
  const std::vector<PressScale*>& tiles() const { return tiles_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void paintTile(const Cairo::RefPtr<Cairo::Context>& canvas, int score, double width, double height);
  void paintBurst(const Cairo::RefPtr<Cairo::Context>& canvas);
  void restyle();

  std::function<void(int)> rate_;
  std::optional<int> picked_;
  Gtk::Box headingRow_{Gtk::ORIENTATION_HORIZONTAL, 7};
  std::unique_ptr<PaintedBox> check_;
  Gtk::Label heading_;
  Gtk::Box tileRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  std::vector<PressScale*> tiles_;
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;
  Gtk::Box ends_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label low_;
  Gtk::Label high_;
  std::unique_ptr<animation::AnimationController> fade_;
  std::unique_ptr<animation::AnimationController> pop_;
  std::unique_ptr<animation::AnimationController> burst_;
  std::vector<ScopedConnection> ticks_;
  ScopedConnection paletteWatch_;
};

}  // namespace zelvo::ui
