#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/sign_in_views.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_shown.h"

namespace zelvo::ui {

class ContentColumn;
class Navigator;
class ScreenHeader;

// Deleting the account: what goes and what stays, the typed e-mail confirmation, the identity sheet when the
// account has a password or an authenticator, then the signed-out entry with the "Account deleted" sheet.
class DeleteAccountScreen : public Gtk::Bin {
 public:
  DeleteAccountScreen();
  ~DeleteAccountScreen() override;

  // "Delete my account".
  void confirm();
  bool deleting() const { return deleting_; }
  // The "What goes" lines as shown (tests).
  const std::vector<std::string>& goneLines() const { return goneShown_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void refresh();
  void rebuildButton();
  [[nodiscard]] Task<void> runConfirm();
  [[nodiscard]] Task<void> runOpenHelp();
  // True once the identity sheet deleted the account and the person has left.
  [[nodiscard]] Task<bool> deleteWithIdentity(AppState& state, Navigator* root, bool forceCode);

  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<ContentColumn> column_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  Gtk::Box gone_{Gtk::ORIENTATION_VERTICAL, 9};
  std::vector<std::string> goneShown_;
  std::vector<std::unique_ptr<Gtk::Widget>> goneParts_;
  Gtk::Box buttonSlot_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<Gtk::Widget> button_;
  bool deleting_ = false;
  std::optional<AccountWatch> watch_;
  AliveGuard alive_;
};

// Leaves the signed-in app after a deletion: the root navigator shows the signed-out entry at sign-in, and the
// "Account deleted" sheet opens over it on the next frame.
void leaveAfterDeletion(Navigator& root, const api::ApiAccountDeletion& deletion);

}  // namespace zelvo::ui
