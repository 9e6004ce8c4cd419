#pragma once

#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "core/models/app_release.h"
#include "core/state/releases_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"
#include "ui/screens/gates/gate_page.h"

namespace zelvo::ui {

class PrimaryButton;

// Shown in place of everything while the service says this build is too old: the update button (installed in place
// when this build can update itself, else the website), what went wrong, the address to copy, and signing out.
class UpdateRequiredScreen : public GatePage {
 public:
  UpdateRequiredScreen();
  ~UpdateRequiredScreen() override;

  // What the screen shows (tests).
  std::string message() const { return message_->get_text(); }
  std::string buttonLabel() const;
  bool buttonEnabled() const;
  bool failureShown() const { return failure_->get_visible(); }
  bool addressShown() const { return addressNote_->get_visible(); }
  std::string address() const { return address_->get_text(); }
  bool signOutShown() const { return signOut_->get_visible(); }
  TextButtonSlot& signOutButton() { return *signOut_; }
  std::string footer() const { return footer_->get_text(); }
  // The main button's and the website link's actions.
  void update();
  void openWebsite();

 private:
  using ReleaseFacts = std::tuple<bool, std::optional<models::AppRelease>, std::optional<double>, bool>;
  void refresh();
  std::string website() const;
  [[nodiscard]] Task<void> runUpdate();
  [[nodiscard]] Task<void> runOpenWebsite();
  [[nodiscard]] Task<void> runSignOut();

  Gtk::Label* message_ = nullptr;
  PrimaryButton* button_ = nullptr;
  Gtk::Box* failure_ = nullptr;
  Gtk::Box* addressNote_ = nullptr;
  Gtk::Label* address_ = nullptr;
  TextButtonSlot* signOut_ = nullptr;
  Gtk::Label* footer_ = nullptr;
  std::string buttonText_;
  bool buttonOn_ = true;
  bool cannotOpen_ = false;
  bool downloadFailed_ = false;
  bool signingOut_ = false;
  std::optional<SessionWatch<bool>> watch_;
  std::optional<AppScope::Selected<ReleasesChanged, ReleaseFacts>> releaseWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
