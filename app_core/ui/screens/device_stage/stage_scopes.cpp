/*
 * Publishes where a view stands through scopes on a host widget, for the views below it to find.
 * The stage scope publishes a shared callback, while the other two publish a pointer to
 * themselves. A plain read leaves the reader unsubscribed, and a Dependency or watch is what hears
 * of changes.
 */
#include "ui/screens/device_stage/stage_scopes.h"

#include <utility>

namespace zelvo::ui {

// ---- DeviceStageScope

DeviceStageScope::DeviceStageScope(Gtk::Widget& host, OpenPhone openPhone)
    : scope_(host, {std::make_shared<const OpenPhone>(std::move(openPhone))}) {}

void DeviceStageScope::setOpenPhone(OpenPhone openPhone) {
  // Callbacks cannot be compared, so Opener compares the shared pointers. A fresh one here counts
  // as a change even if the callback does the same.
  scope_.update({std::make_shared<const OpenPhone>(std::move(openPhone))});
}

DeviceStageScope::Dependency::Dependency(Gtk::Widget& dependent, std::function<void()> onChange)
    : watch_(dependent, std::move(onChange)) {}

DeviceStageScope::OpenPhone DeviceStageScope::Dependency::openPhone() const {
  const Opener* opener = watch_.value();
  // The caller gets its own copy, which stays callable if the scope's callback is replaced
  // meanwhile.
  return opener && opener->call ? *opener->call : OpenPhone{};
}

std::unique_ptr<DeviceStageScope::Dependency> DeviceStageScope::of(Gtk::Widget& dependent,
                                                                   std::function<void()> onChange) {
  return std::make_unique<Dependency>(dependent, std::move(onChange));
}

DeviceStageScope::OpenPhone DeviceStageScope::read(const Gtk::Widget& context) {
  const auto* opener = Scope<DeviceStageScope, Dependency::Opener>::read(context);
  return opener && opener->call ? *opener->call : OpenPhone{};
}

// ---- PhoneWindowScope

PhoneWindowScope::PhoneWindowScope(Gtk::Widget& host, std::string phoneId, std::function<void()> close)
    : phoneId_(std::move(phoneId)), close_(std::move(close)), publication_(host, this) {}

void PhoneWindowScope::close() const {
  if (close_) close_();
}

void PhoneWindowScope::update(std::string phoneId, std::function<void()> close) {
  close_ = std::move(close);
  if (phoneId == phoneId_) return;
  phoneId_ = std::move(phoneId);
  // The published value is still this same pointer, so dependants must be told by hand, after
  // phoneId_ holds the new id.
  publication_.tell();
}

const PhoneWindowScope* PhoneWindowScope::of(const Gtk::Widget& context) {
  const PhoneWindowScope* const* scope = Publication::read(context);
  return scope ? *scope : nullptr;
}

// ---- StagePageScope

StagePageScope::StagePageScope(Gtk::Widget& host) : scope_(host, this) {}

const StagePageScope* StagePageScope::of(const Gtk::Widget& context) {
  const StagePageScope* const* scope = Scope<StagePageScope, const StagePageScope*>::read(context);
  return scope ? *scope : nullptr;
}

}  // namespace zelvo::ui
