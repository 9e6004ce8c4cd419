#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/util/listenable.h"
#include "core/util/selection.h"
#include "ui/runtime/scope.h"

namespace zelvo::ui {

// Publishes one model to the widgets below its host. A widget reads the model (`read`), or watches one value it
// selects from one of the model's notice streams (`select`) and is woken only when that value changes. A model that
// is itself change-notifying (Listenable) also wakes every dependent that subscribed with `of` on each change.
template <class Model>
class ModelScope : public Scope<ModelScope<Model>, Model*> {
  using Base = Scope<ModelScope<Model>, Model*>;

 public:
  using Watch = ScopeWatch<Base>;

  ModelScope(Gtk::Widget& host, Model& model) : Base(host, &model) {
    if constexpr (std::is_base_of_v<Listenable, Model>) {
      modelChanged_ = static_cast<Listenable&>(model).addListener([this] { this->notifyDependents(); });
    }
  }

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

  // A dependent's watch of one value of the nearest model: `notices` picks the stream that may change it (a store's
  // notices), `read` reads it, `concerns` (optional) skips notices that cannot concern it. `onChange` runs when the
  // value read after a notice differs from the one before, and when another model (or none) takes the place of the
  // one found before.
  template <class Notice, class T>
  class Selected {
   public:
    Selected(Gtk::Widget& dependent, std::function<EventStream<Notice>&(Model&)> notices,
             std::function<T(Model&)> read, std::function<void()> onChange,
             std::function<bool(const Notice&)> concerns)
        : state_(std::make_unique<State>(std::move(notices), std::move(read), std::move(onChange),
                                         std::move(concerns))) {
      State* state = state_.get();
      state->watch.emplace(dependent, [state] { state->resolve(true); });
      state->resolve(false);
    }

    // The model found now, or null.
    Model* model() const { return state_->model; }
    // The value as last read; null without a model.
    const T* value() const { return state_->model ? &state_->selection.value() : nullptr; }

   private:
    struct State {
      State(std::function<EventStream<Notice>&(Model&)> pick, std::function<T(Model&)> reader,
            std::function<void()> changed, std::function<bool(const Notice&)> filter)
          : notices(std::move(pick)), read(std::move(reader)), onChange(std::move(changed)),
            concerns(std::move(filter)) {}
      void resolve(bool tell) {
        Model* const* found = watch->value();
        Model* now = found ? *found : nullptr;
        if (now == model) return;
        model = now;
        selection = model ? Selection<Notice, T>(notices(*model), [this] { return read(*model); }, onChange, concerns)
                          : Selection<Notice, T>();
        if (tell) onChange();
      }
      std::function<EventStream<Notice>&(Model&)> notices;
      std::function<T(Model&)> read;
      std::function<void()> onChange;
      std::function<bool(const Notice&)> concerns;
      Model* model = nullptr;
      Selection<Notice, T> selection;
      std::optional<Watch> watch;
    };
    std::unique_ptr<State> state_;
  };

  template <class Notice, class Read>
  [[nodiscard]] static auto select(Gtk::Widget& dependent, std::function<EventStream<Notice>&(Model&)> notices,
                                   Read read, std::function<void()> onChange,
                                   std::type_identity_t<std::function<bool(const Notice&)>> concerns = {}) {
    using T = std::decay_t<std::invoke_result_t<Read, Model&>>;
    return Selected<Notice, T>(dependent, std::move(notices), std::function<T(Model&)>(std::move(read)),
                               std::move(onChange), std::move(concerns));
  }

 private:
  ScopedConnection modelChanged_;
};

}  // namespace zelvo::ui
