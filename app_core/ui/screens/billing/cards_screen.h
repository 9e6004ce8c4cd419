#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/wallet_views.h"
#include "core/state/wallet_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::ui {

class ScreenHeader;
class SettingsRow;

// The cards the account saved with the payment provider: add one on the provider's page, remove one, or make one
// the default. It follows the wallet's list as it changes.
class CardsScreen : public AccountPageFrame {
 public:
  CardsScreen();
  ~CardsScreen() override;

  [[nodiscard]] Task<void> _add();
  [[nodiscard]] Task<void> _remove(api::ApiPaymentMethod card);
  [[nodiscard]] Task<void> _makeDefault(api::ApiPaymentMethod card);

  enum class Body { spinner, list };
  Body bodyShown() const { return body_; }
  bool busy() const { return busy_; }
  const std::optional<std::string>& note() const { return note_; }
  bool showsEmpty() const { return empty_; }
  bool showsLate() const { return late_; }
  // The rows shown, keyed "card-<id>" and "add-a-card", in order.
  std::vector<std::string> rowKeys() const;
  SettingsRow* row(const std::string& key);
  // The text buttons of a card's row: "make-default" or "remove"; null when the row has none.
  Gtk::Widget* rowButton(const std::string& key, const std::string& which);

  struct Shown {
    std::optional<std::vector<std::string>> cards;  // each card as its JSON text, in order
    bool setupOffered = false;
    std::optional<CardSetupPhase> phase;
    bool operator==(const Shown&) const = default;
  };

 private:
  void rebuild();
  // Runs a change of the list; once it ends, while the page is shown, a toast says `done` or the refusal.
  [[nodiscard]] Task<void> change(Task<void> step, std::string done, AliveWatch alive);
  // Still in its navigator: not closed or left. Asked only while the watch says it is alive.
  bool inActiveRoute() const;
  std::vector<api::ApiPaymentMethod> cards() const;

  Body body_ = Body::spinner;
  bool busy_ = false;
  std::optional<std::string> note_;
  bool empty_ = false;
  bool late_ = false;
  bool started_ = false;

  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  struct Keyed {
    std::string key;
    SettingsRow* row = nullptr;
    Gtk::Widget* makeDefault = nullptr;
    Gtk::Widget* remove = nullptr;
  };
  std::vector<Keyed> rows_;
  std::optional<AppScope::Selected<WalletChanged, Shown>> walletWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
