#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/device_login_views.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

class ContentColumn;
class ScreenHeader;

// Another computer asks to be signed in to this account through a sign-in link: which computer, from where and
// when, and the code it shows; the person approves or refuses once.
class ApproveSignInScreen : public Gtk::Bin {
 public:
  explicit ApproveSignInScreen(std::string requestId);
  ~ApproveSignInScreen() override;

  // Approve (true) or refuse (false); nothing while the request is not loaded or an answer is on its way.
  [[nodiscard]] Task<void> answer(bool approve);

  const std::string& requestId() const { return requestId_; }
  const std::optional<api::ApiDeviceLoginRequest>& request() const { return request_; }
  const std::optional<std::string>& errorText() const { return errorText_; }
  const std::optional<bool>& answering() const { return answering_; }
  // The texts of the page's body as drawn, in order (tests).
  const std::vector<std::string>& linesShown() const { return lines_; }
  bool showsAnswerButtons() const { return approve_ != nullptr; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  [[nodiscard]] Task<void> load();
  void render();
  void requestView();
  void problemView(const std::string& text);
  void close();
  void answerSoon(bool approve);

  std::string requestId_;
  std::optional<api::ApiDeviceLoginRequest> request_;
  std::optional<std::string> errorText_;
  std::optional<bool> answering_;
  bool started_ = false;

  Gtk::ScrolledWindow scroller_;
  std::unique_ptr<ContentColumn> column_;
  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL};
  std::unique_ptr<ScreenHeader> header_;
  Gtk::Box body_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<std::string> lines_;
  Gtk::Widget* approve_ = nullptr;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
