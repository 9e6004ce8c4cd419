#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/checkout/checkout_kind.h"

namespace zelvo::ui {

class ScreenHeader;
class SidebarPhoneRow;

// The phones beside a renew or upgrade page in a wide window: "Phones", what choosing does, and every phone in list
// order with the one being paid for selected. A tap on another phone asks `onSwitch` for it; a tap on the current
// one does nothing. Follows the phone list.
class CheckoutPhoneList : public Gtk::Box {
 public:
  CheckoutPhoneList(checkout::CheckoutKind kind, std::string phoneId, std::function<void(const std::string&)> onSwitch);
  ~CheckoutPhoneList() override;

  std::string subtitle() const { return subtitle_; }
  const std::vector<std::unique_ptr<SidebarPhoneRow>>& rows() const { return rows_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  struct Watch;
  void rebuild();
  void tapped(const std::string& id);

  std::string phoneId_;
  std::function<void(const std::string&)> onSwitch_;
  std::string subtitle_;
  std::unique_ptr<ScreenHeader> header_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_{Gtk::ORIENTATION_VERTICAL, 2};
  std::vector<std::unique_ptr<SidebarPhoneRow>> rows_;
  std::unique_ptr<Watch> watch_;
};

// Fills the table with the phone list beside the checkout seat.
void defineCheckoutPages();

}  // namespace zelvo::ui
