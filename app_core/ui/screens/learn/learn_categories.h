#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/state/learn_store.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"
#include "ui/screens/learn/learn_screen.h"

namespace zelvo::ui {

class ScreenHeader;

// The column beside the sidebar that picks what the Learn page shows in a wide window: every topic and news kind
// with its count once known. Picks go through the learn store, then `onPicked`.
class LearnCategories : public AccountPageFrame {
 public:
  LearnCategories(std::function<void()> onBack, std::function<void()> onPicked);
  ~LearnCategories() override;

  struct RowView {
    std::string label;
    std::optional<std::size_t> count;
    bool selected = false;
  };
  std::vector<RowView> rows() const { return views_; }
  // Taps a row by its label (tests and keyboard users reach the same action).
  Gtk::Widget* row(const std::string& label);

 private:
  void rebuild();
  void pickTopic(const std::optional<std::string>& slug);
  void pickKind(const std::optional<std::string>& kind);

  std::function<void()> onBack_;
  std::function<void()> onPicked_;
  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::vector<RowView> views_;
  std::vector<std::pair<std::string, Gtk::Widget*>> rowWidgets_;
  std::optional<AppScope::Selected<LearnChanged, LearnScreen::Shown>> watch_;
};

}  // namespace zelvo::ui
