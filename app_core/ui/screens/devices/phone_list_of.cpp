#include "ui/screens/devices/phone_list_of.h"

#include "core/state/app_state.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {
namespace {

// The phone list as the phones store holds it; told of every change to the list or to one of its phones.
class StorePhones final : public models::PhoneListSource {
 public:
  explicit StorePhones(PhonesStore& store) : store_(store) {}

  const std::vector<models::CloudPhone>& phones() const override { return store_.devices(); }
  bool phoneSettled(const models::CloudPhone& phone) const override { return store_.phoneSettled(phone); }
  bool firstLoadFailed() const override { return store_.devicesFailed(); }
  ScopedConnection onChange(std::function<void()> listener) override {
    return store_.changes().listen([listener = std::move(listener)](const PhonesChanged&) { listener(); });
  }

 private:
  PhonesStore& store_;
};

}  // namespace

std::unique_ptr<models::PhoneListSource> phoneListOf(const Gtk::Widget& context) {
  AppState* state = AppScope::read(context);
  if (!state) return nullptr;
  return std::make_unique<StorePhones>(state->phones());
}

}  // namespace zelvo::ui
