#pragma once

#include <gtkmm/bin.h>

#include <functional>
#include <string>

namespace zelvo::ui {

// Where announcements go. ATK (2.46 here) has no announcement call, so by default the platform reports no support
// and `announce` does nothing; live content (toasts, field errors) then presents itself as a notification. A sink
// stands for a platform that does announce (tests install one).
using AnnouncementSink = std::function<void(Gtk::Widget& view, const std::string& message)>;
void setAnnouncementSink(AnnouncementSink sink);
bool announcementsSupported();

// Reads `message` out to the user through assistive technology, from the view that holds `context`, when the
// platform supports announcements; else nothing.
void announce(Gtk::Widget& context, const std::string& message);

// Shows its child unchanged and announces `message` when loading ends (loading true, then false).
class LoadingAnnouncer : public Gtk::Bin {
 public:
  LoadingAnnouncer(bool loading, std::string message);
  // A rebuild with new options.
  void update(bool loading, std::string message);

 private:
  bool loading_;
  std::string message_;
};

}  // namespace zelvo::ui
