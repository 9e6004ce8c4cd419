#pragma once

#include <functional>
#include <memory>
#include <string>

#include "ui/runtime/scope.h"

namespace zelvo::ui {

// Where a view stands: inside the shell's pane, whose stage opens phones (DeviceStageScope); on the stage page
// (StagePageScope); or inside the own window of one phone (PhoneWindowScope). Each lives as long as its host.

// The shell's stage around the page stack of its pane, carrying its open-phone callback.
class DeviceStageScope {
 public:
  using OpenPhone = std::function<void(const std::string& phoneId)>;

  DeviceStageScope(Gtk::Widget& host, OpenPhone openPhone);
  // A new callback is a different one: dependants hear of it.
  void setOpenPhone(OpenPhone openPhone);

  // A view's dependency on the stage above it: told when the callback changes or another stage (or none) takes
  // the place of the one found before.
  class Dependency {
   public:
    Dependency(Gtk::Widget& dependent, std::function<void()> onChange);
    // The stage's callback, or none outside the pane.
    OpenPhone openPhone() const;

   private:
    struct Opener {
      std::shared_ptr<const OpenPhone> call;
      bool operator==(const Opener& other) const { return call == other.call; }
    };
    friend class DeviceStageScope;
    ScopeWatch<Scope<DeviceStageScope, Opener>> watch_;
  };

  // Makes `dependent` a dependant of the nearest stage.
  [[nodiscard]] static std::unique_ptr<Dependency> of(Gtk::Widget& dependent, std::function<void()> onChange);
  // The callback of the nearest stage above `context`, or none; `context` does not become a dependant.
  static OpenPhone read(const Gtk::Widget& context);

 private:
  Scope<DeviceStageScope, Dependency::Opener> scope_;
};

// Around the viewer of a phone's own window: the phone it shows and the window's close callback.
class PhoneWindowScope {
 public:
  PhoneWindowScope(Gtk::Widget& host, std::string phoneId, std::function<void()> close);

  const std::string& phoneId() const { return phoneId_; }
  // Closes the window (the phone page does this for a phone the user has left).
  void close() const;
  // Dependants hear only when the phone differs; a new close callback alone tells nobody.
  void update(std::string phoneId, std::function<void()> close);

  // The nearest scope above `context`, or null; `context` does not become a dependant.
  static const PhoneWindowScope* of(const Gtk::Widget& context);

  using Publication = Scope<PhoneWindowScope, const PhoneWindowScope*>;
  [[nodiscard]] static ScopeWatch<Publication> watch(Gtk::Widget& dependent, std::function<void()> onChange) {
    return ScopeWatch<Publication>(dependent, std::move(onChange));
  }

 private:
  struct Telling : Publication {
    using Publication::Publication;
    void tell() { notifyDependents(); }
  };
  std::string phoneId_;
  std::function<void()> close_;
  Telling publication_;
};

// Around the viewer on the stage page. Carries nothing and never changes.
class StagePageScope {
 public:
  explicit StagePageScope(Gtk::Widget& host);

  // Neither makes `context` a dependant.
  static const StagePageScope* of(const Gtk::Widget& context);
  static bool present(const Gtk::Widget& context) { return of(context) != nullptr; }

 private:
  Scope<StagePageScope, const StagePageScope*> scope_;
};

}  // namespace zelvo::ui
