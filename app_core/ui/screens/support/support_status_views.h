#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <memory>
#include <string>

#include "core/models/support_records.h"
#include "core/theme/app_palette.h"
#include "core/util/async/alive_guard.h"
#include "ui/widgets/painted_box.h"

namespace zelvo::ui {

class StatusLabel;
class SecondaryButton;

// The colour of a conversation's status dot.
theme::Color supportStatusColor(models::SupportStatus status, const theme::AppPalette& palette);

// A conversation in a list: its subject over its row line, the "Waiting on you" label of the line in the accent.
// The line follows the phone list and reads the time on the window's clock.
class SupportRowLabel : public PaintedBox {
 public:
  explicit SupportRowLabel(models::SupportTicket ticket);
  ~SupportRowLabel() override;
  void setTicket(models::SupportTicket ticket);

  const std::string& line() const { return line_; }
  // Leading bytes of the line drawn in the accent.
  std::size_t accentLength() const;

 protected:
  void on_map() override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;

 private:
  struct Watch;
  void readLine();
  void paint(const Cairo::RefPtr<Cairo::Context>& canvas, double width, double height);

  models::SupportTicket ticket_;
  std::string line_;
  std::unique_ptr<Watch> watch_;
};

// The 8 px accent dot of a conversation with an unread reply, 10 px after what precedes it.
class SupportUnreadDot : public PaintedBox {
 public:
  SupportUnreadDot();
};

// A conversation's status as a status label.
std::unique_ptr<StatusLabel> makeSupportStatusTag(models::SupportStatus status);

// A failed load: the message centred over an outlined "Try again" button.
class LoadFailed : public Gtk::Box {
 public:
  LoadFailed(std::string message, std::function<void()> retry);
  ~LoadFailed() override;

 private:
  Gtk::Label message_;
  std::unique_ptr<SecondaryButton> retry_;
};

}  // namespace zelvo::ui
