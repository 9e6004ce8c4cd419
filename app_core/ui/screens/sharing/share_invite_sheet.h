#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>

#include "core/api/dto/sharing_views.h"
#include "core/util/async/task.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/painted_box.h"

namespace Gtk {
class Widget;
}

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

// Reads the invite behind a code from an invite link and shows the sheet that accepts it; a code that cannot be
// read gives a toast instead. Completes when the sheet closes.
[[nodiscard]] Task<void> showShareInviteSheet(Gtk::Widget& context, std::string code);

// The sheet's content: what was shared, until when, and Accept while the invite is open.
class ShareInviteSheet : public Gtk::Box {
 public:
  ShareInviteSheet(AppState& state, std::string code, api::ApiShareInvite invite);
  ~ShareInviteSheet() override;

  bool busy() const { return busy_; }
  const Gtk::Label& errorLabel() const { return error_; }
  PrimaryButton* acceptButton() { return accept_.get(); }

 private:
  void accept();
  void refresh();

  AppState& state_;
  std::string code_;
  api::ApiShareInvite invite_;
  bool busy_ = false;
  Gtk::Box titleRow_{Gtk::ORIENTATION_HORIZONTAL, 10};
  PaintedBox icon_;
  Gtk::Label title_;
  Gtk::Label until_;
  Gtk::Label error_;
  Gtk::Label statusLine_;
  std::unique_ptr<PrimaryButton> accept_;
  std::unique_ptr<AppTextButton> notNow_;
};

}  // namespace zelvo::ui
