#pragma once

#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <string>

namespace zelvo::ui {

// A refusal on a proxy page: the message in the error colour in a box tinted with it, read out as it changes.
class ProxyErrorBox : public Gtk::EventBox {
 public:
  explicit ProxyErrorBox(std::string message = {});

  void setMessage(std::string message);
  const std::string& message() const { return message_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_map() override;

 private:
  void announceOnce();

  std::string message_;
  bool announced_ = false;
  Gtk::Label label_;
};

}  // namespace zelvo::ui
