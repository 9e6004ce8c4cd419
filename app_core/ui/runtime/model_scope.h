#pragma once

#include "core/util/listenable.h"
#include "ui/runtime/scope.h"

namespace zelvo::ui {

// Publishes one change-notifying model to the widgets below its host. Dependents that subscribed with `of` hear
// of every change of the model; `read` only looks the model up.
template <class Model>
class ModelScope : public Scope<ModelScope<Model>, Model*> {
  using Base = Scope<ModelScope<Model>, Model*>;

 public:
  using Watch = ScopeWatch<Base>;

  ModelScope(Gtk::Widget& host, Model& model)
      : Base(host, &model),
        modelChanged_(static_cast<Listenable&>(model).addListener([this] { this->notifyDependents(); })) {}

  // The nearest model above `from`, or null; `from` does not become a dependent.
  static Model* read(const Gtk::Widget& from) {
    Model* const* model = Base::read(from);
    return model ? *model : nullptr;
  }

  // Makes `dependent` a dependent of the nearest scope: `onChange` runs on each change of its model and when
  // another scope takes its place. The watch's value() is the model found now.
  [[nodiscard]] static Watch of(Gtk::Widget& dependent, std::function<void()> onChange) {
    return Watch(dependent, std::move(onChange));
  }

 private:
  ScopedConnection modelChanged_;
};

}  // namespace zelvo::ui
