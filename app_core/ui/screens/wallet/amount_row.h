#pragma once

#include <gtkmm/grid.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/models/wallet_words.h"

namespace zelvo::ui {

class PressScale;

// The preset amounts of the add-money sheet in two rows of three; the chip of the chosen amount is drawn selected.
// A press hands that chip's cents to `onPicked`; the owner then passes the new choice back with `setChosen`.
class AmountRow : public Gtk::Grid {
 public:
  AmountRow(std::optional<std::int64_t> chosenCents, std::function<void(std::int64_t)> onPicked);
  ~AmountRow() override;

  void setChosen(std::optional<std::int64_t> cents);
  // The place of the chip drawn selected; none when the chosen amount is none of the presets.
  std::optional<std::size_t> selectedIndex() const;
  PressScale& chip(std::size_t index);

 private:
  class Chip;

  std::optional<std::int64_t> chosen_;
  std::array<std::unique_ptr<Chip>, models::kTopUpPresetCents.size()> chips_;
};

}  // namespace zelvo::ui
