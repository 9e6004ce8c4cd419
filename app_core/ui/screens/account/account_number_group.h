#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"

namespace zelvo::ui {

class SettingsGroup;
class SettingsRow;

// The signed-in account's number in groups of four, copied as plain digits on a tap, with the note about the
// public top-up page. Takes no space until the account number is known.
class AccountNumberGroup : public Gtk::Box {
 public:
  AccountNumberGroup();
  ~AccountNumberGroup() override;

  const std::optional<std::int64_t>& shownNumber() const { return shown_; }
  SettingsRow* row() { return row_.get(); }

 private:
  void update();

  std::optional<std::int64_t> shown_;
  std::unique_ptr<Gtk::Widget> copyMark_;
  std::unique_ptr<SettingsRow> row_;
  std::unique_ptr<SettingsGroup> group_;
  Gtk::Label note_;
  std::optional<AccountWatch> watch_;
};

}  // namespace zelvo::ui
