#include "ui/screens/devices/phone_list_of.h"

#include "core/state/app_state.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {
namespace {

class AppStatePhones final : public models::PhoneListSource {
 public:
  explicit AppStatePhones(AppState& state) : state_(state) {}

  const std::vector<models::CloudPhone>& phones() const override { return state_.devices(); }
  bool phoneSettled(const models::CloudPhone& phone) const override { return state_.phoneSettled(phone); }
  bool firstLoadFailed() const override { return state_.devicesFailed(); }
  ScopedConnection onChange(std::function<void()> listener) override { return state_.addListener(std::move(listener)); }

 private:
  AppState& state_;
};

}  // namespace

std::unique_ptr<models::PhoneListSource> phoneListOf(const Gtk::Widget& context) {
  AppState* state = AppScope::read(context);
  if (!state) return nullptr;
  return std::make_unique<AppStatePhones>(*state);
}

}  // namespace zelvo::ui
