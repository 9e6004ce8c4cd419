#pragma once

#include <gtkmm/eventbox.h>

#include <functional>
#include <memory>
#include <optional>

#include "core/entry/entry_layout.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"

namespace zelvo::api {
struct PendingPrompt;
}

namespace zelvo::ui {

class Navigator;

// The signed-out entry. Every time it is laid out it chooses by its width: from 1080 the two halves (the welcome
// slides left, the sign-in page right in a navigator of its own), narrower the sign-in page alone once the slides
// were seen, else the slides alone. The pages come from the page table.
class EntryScreen : public Gtk::EventBox {
 public:
  EntryScreen(std::shared_ptr<const api::PendingPrompt> prompt, bool onboardingSeen);
  ~EntryScreen() override;

  // The layout shown now; none before the first layout.
  std::optional<EntryLayout> layout() const { return layout_; }
  // The right half's navigator while the two halves show.
  Navigator* innerNavigator() const;
  AliveWatch watch() const { return alive_.watch(); }

  // The welcome slides' two actions in the halves: registration pushed on the right, or back to its sign-in page.
  void showSignUp();
  void showSignIn();
  // A back request in the halves: the right half's page, else the page under the entry, else leaving the app.
  void back();
  // Leaving the app (closes the window); tests replace it.
  std::function<void()> onLeaveApp;

 protected:
  void on_parent_changed(Gtk::Widget* previousParent) override;
  void on_map() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  class Split;
  void show(EntryLayout layout);
  void guardRoute();

  std::shared_ptr<const api::PendingPrompt> prompt_;
  bool onboardingSeen_;
  std::optional<EntryLayout> layout_;
  std::optional<EntryLayout> wanted_;
  std::unique_ptr<Gtk::Widget> content_;
  Split* split_ = nullptr;
  ScopedConnection relayout_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
