#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/models/preferences.h"
#include "core/state/preferences_store.h"
#include "core/theme/icons/icon_spec.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"
#include "ui/widgets/press_scale.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AccountAvatar;
class AccountNumberGroup;
class AppTextButton;
class ContentColumn;
class MakerCredit;
class SettingsRow;
class Shimmer;
class VerifyEmailCard;

// The account page's header: avatar, name and address (or a shimmer while they load), and the "Switch" pill.
// Tapping it opens the personal details; the pill opens the account switcher instead.
class AccountHeader : public PressScale {
 public:
  AccountHeader();
  ~AccountHeader() override;

  void update(const AppState& state);
  PressScale& switchPill() { return *pill_; }
  std::string nameShown() const { return name_.get_text(); }
  std::string lineShown() const { return line_.get_text(); }
  bool loadingShown() const { return loading_; }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 14};
  std::unique_ptr<AccountAvatar> avatar_;
  Gtk::Box texts_{Gtk::ORIENTATION_VERTICAL, 3};
  Gtk::Label name_;
  Gtk::Label line_;
  Gtk::Box barColumn_{Gtk::ORIENTATION_VERTICAL, 8};
  std::vector<std::unique_ptr<Gtk::Widget>> bars_;  // after their column: they go first
  Gtk::Box pillRow_{Gtk::ORIENTATION_HORIZONTAL, 6};
  std::unique_ptr<Gtk::Widget> pillIcon_;
  Gtk::Label pillLabel_;
  std::unique_ptr<PressScale> pill_;
  bool loading_ = false;
};

// Everything about the signed-in account on one scrolling page: who is signed in, the account number, the e-mail
// reminder, the ways into settings and help, logging out, deleting the account, the version and the maker.
class AccountScreen : public Gtk::Bin {
 public:
  AccountScreen();
  ~AccountScreen() override;

  AccountHeader& header() { return *header_; }
  AccountNumberGroup& numberGroup() { return *number_; }
  // The e-mail reminder while it is shown, else null.
  VerifyEmailCard* reminder();
  // The row titled `title`, or null.
  SettingsRow* row(const std::string& title);
  std::optional<std::string> subtitleOf(const std::string& title) const;
  std::optional<std::string> valueOf(const std::string& title) const;
  bool supportDotShown() const { return supportDot_; }
  AppTextButton& logOutButton() { return *logOut_; }
  MakerCredit& makerCredit() { return *maker_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  struct RowFacts {
    std::string title;
    std::optional<std::string> subtitle;
    std::optional<std::string> value;
  };
  void refresh();
  void rebuildSections(AppState& state);
  SettingsRow& addRow(std::vector<Gtk::Widget*>& group, RowFacts facts, const IconSpec* icon,
                      std::function<void()> onTap, Gtk::Widget* accessory = nullptr);
  void openSettings(std::string section);
  void openSupport();

  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<ContentColumn> column_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<AccountHeader> header_;
  std::unique_ptr<AccountNumberGroup> number_;
  std::unique_ptr<VerifyEmailCard> card_;
  Gtk::Box sections_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> sectionParts_;
  std::vector<std::pair<RowFacts, SettingsRow*>> rows_;
  bool supportDot_ = false;
  std::unique_ptr<AppTextButton> logOut_;
  std::unique_ptr<MakerCredit> maker_;
  std::optional<AccountWatch> watch_;
  using PreferenceFacts = std::tuple<models::ThemeChoice, models::ControlStyle, models::BackAction, bool>;
  std::optional<AppScope::Selected<PreferencesChanged, PreferenceFacts>> preferencesWatch_;
};

}  // namespace zelvo::ui
