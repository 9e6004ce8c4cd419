#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/proxy_records.h"
#include "core/proxies/saved_proxy_words.h"
#include "core/state/proxies_store.h"
#include "core/util/async/alive_guard.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::ui {

class ScreenHeader;

// The account's saved proxies with the phones that use each; leads to adding, changing or deleting one and to
// pasting a whole list. `asPage`: a pushed page with a back control; else the shell's tab with a large heading.
class ProxiesScreen : public AccountPageFrame {
 public:
  explicit ProxiesScreen(bool asPage);
  ~ProxiesScreen() override;

  void addProxy();
  void pasteList();
  void openProxy(const std::string& id);
  void retry();

  bool asPage() const { return asPage_; }
  proxies::ProxiesBody bodyShown() const { return body_; }
  // The list's heading and each row as its title, value and second line joined by " | " (tests).
  const std::string& countShown() const { return count_; }
  const std::vector<std::string>& rowTexts() const { return rowTexts_; }

  // What the page shows of the state.
  struct Shown {
    std::optional<bool> kept;
    std::vector<models::SavedProxy> list;
    std::optional<std::string> error;
    std::vector<std::string> usedBy;  // per proxy of the list
    bool operator==(const Shown&) const = default;
  };

 private:
  void rebuild();

  bool asPage_;
  bool started_ = false;
  proxies::ProxiesBody body_ = proxies::ProxiesBody::spinner;
  std::string count_;
  std::vector<std::string> rowTexts_;
  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::optional<AppScope::Selected<ProxiesChanged, Shown>> watch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
