#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/phone_list_source.h"
#include "core/util/async/completer.h"
#include "core/util/scoped_connection.h"

namespace zelvo::ui {

class PressScale;

// Asks which other phone to switch to: opens the "Switch phone" sheet listing every phone of the list but
// `currentPhoneId`, following the list while it is open, and gives the id of the phone tapped, or none when the
// sheet is dismissed. The first form reads the phone list above `context`.
Future<std::optional<std::string>> pickOtherPhone(Gtk::Widget& context, std::string currentPhoneId);
Future<std::optional<std::string>> pickOtherPhone(Gtk::Widget& context, std::string currentPhoneId,
                                                  std::unique_ptr<models::PhoneListSource> phones);

// The content of the sheet.
class PhonePicker : public Gtk::Box {
 public:
  PhonePicker(std::string currentPhoneId, std::unique_ptr<models::PhoneListSource> phones);
  ~PhonePicker() override;

  struct Row;
  std::size_t rowCount() const { return rows_.size(); }
  // The row of a phone, or null.
  PressScale* rowOf(const std::string& phoneId);
  // The status label of a phone's row, or null.
  Gtk::Label* statusLabelOf(const std::string& phoneId);

 private:
  void follow();

  std::string currentPhoneId_;
  std::unique_ptr<models::PhoneListSource> phones_;
  Gtk::Label title_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 2};
  std::vector<std::unique_ptr<Row>> rows_;
  ScopedConnection changes_;
};

}  // namespace zelvo::ui
