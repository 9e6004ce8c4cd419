/*
 * Passes messages to one process-wide sink, and drops them while none is installed.
 */
#include "ui/widgets/announce.h"

namespace zelvo::ui {

namespace {

AnnouncementSink& sink() {
  static AnnouncementSink current;
  return current;
}

}  // namespace

void setAnnouncementSink(AnnouncementSink next) { sink() = std::move(next); }

bool announcementsSupported() { return static_cast<bool>(sink()); }

void announce(Gtk::Widget& context, const std::string& message) {
  if (!announcementsSupported()) return;
  Gtk::Widget* view = context.get_toplevel();
  // GTK returns the topmost ancestor even when that is no window, as for a widget not yet placed
  // in one.
  if (!view || !view->get_is_toplevel()) return;
  sink()(*view, message);
}

LoadingAnnouncer::LoadingAnnouncer(bool loading, std::string message)
    : loading_(loading), message_(std::move(message)) {}

void LoadingAnnouncer::update(bool loading, std::string message) {
  const bool ended = loading_ && !loading;
  loading_ = loading;
  message_ = std::move(message);
  // The new message is stored first, so it is the one announced.
  if (ended) announce(*this, message_);
}

}  // namespace zelvo::ui
