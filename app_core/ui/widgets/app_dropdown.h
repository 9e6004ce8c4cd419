#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/widgets/app_menu.h"
#include "ui/widgets/select_controls.h"

namespace zelvo::ui {

// A menu value for "this option or none": choosing the clearing entry is a value, unlike dismissing the menu.
template <class T>
struct Choice {
  std::optional<T> option;
  bool operator==(const Choice&) const = default;
};

// The compact one-of-many pill of toolbars. Choosing reports the option (none for the clearing entry), also when
// it is the current one; dismissing the menu reports nothing.
template <class T>
class AppDropdown : public detail::DropdownPill {
 public:
  struct Options {
    std::string label;  // accessible name and the menu's heading
    std::optional<T> value;
    std::vector<T> options;
    std::function<std::string(const T&)> labelFor;
    std::function<void(std::optional<T>)> onChanged;
    std::string allLabel;     // the clearing entry
    std::string placeholder;  // shown while no option is chosen
  };

  explicit AppDropdown(Options options) : DropdownPill(options.label, [this] { open(); }) {
    setOptions(std::move(options));
  }

  void setOptions(Options options) {
    options_ = std::move(options);
    setLook(options_.value ? options_.labelFor(*options_.value) : options_.placeholder, options_.value.has_value());
  }
  const Options& options() const { return options_; }

  std::vector<AppMenuEntry<Choice<T>>> menuEntries() const {
    std::vector<AppMenuEntry<Choice<T>>> entries;
    entries.push_back({.label = options_.label, .enabled = false});
    entries.push_back({.label = options_.allLabel, .value = Choice<T>{}});
    for (const T& option : options_.options) {
      entries.push_back({.label = options_.labelFor(option), .value = Choice<T>{option}});
    }
    return entries;
  }

 private:
  void open() {
    auto report = [onChanged = options_.onChanged](std::optional<Choice<T>> choice) {
      if (choice && onChanged) onChanged(choice->option);
    };
    showAppMenuUnder<Choice<T>>(*this, menuEntries(), Choice<T>{options_.value}, kMenuWidth, std::move(report));
  }

  static constexpr double kMenuWidth = 220;
  Options options_;
};

// The fixed-width select field of settings. Choosing an option other than the current one reports it; the same
// option or a dismissal changes nothing. A disabled box does not open.
template <class T>
class SelectBox : public detail::SelectField {
 public:
  struct Options {
    std::string label;
    T value;
    std::vector<T> options;
    std::function<std::string(const T&)> labelFor;
    std::function<void(T)> onChanged;
    bool enabled = true;
  };

  explicit SelectBox(Options options) : SelectField([this] { open(); }), options_(std::move(options)) { apply(); }

  void setOptions(Options options) {
    options_ = std::move(options);
    apply();
  }
  const Options& options() const { return options_; }

  std::vector<AppMenuEntry<T>> menuEntries() const {
    std::vector<AppMenuEntry<T>> entries;
    entries.push_back({.label = options_.label, .enabled = false});
    for (const T& option : options_.options) entries.push_back({.label = options_.labelFor(option), .value = option});
    return entries;
  }

 private:
  void apply() { setLook(options_.label, options_.labelFor(options_.value), options_.enabled); }

  void open() {
    if (!options_.enabled) return;
    auto report = [current = options_.value, onChanged = options_.onChanged](std::optional<T> chosen) {
      if (chosen && !(*chosen == current) && onChanged) onChanged(std::move(*chosen));
    };
    showAppMenuUnder<T>(*this, menuEntries(), options_.value, theme::kMenuWidth, std::move(report));
  }

  Options options_;
};

}  // namespace zelvo::ui
