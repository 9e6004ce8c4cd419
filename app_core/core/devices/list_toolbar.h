#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/list_filters.h"
#include "core/models/sharing.h"
#include "core/state/device_list_view.h"

namespace zelvo::devices {

// ---- Labels

// How many of status, region, sharing and auto-renew are set.
int filterCount(const DeviceListView& view);
// "Filters", or "Filters · " and the count.
std::string filterLabel(const DeviceListView& view);
// "Recently used", "Name", "Expiring soon".
std::string sortLongLabel(DeviceSort sort);
// "Sort: " and the short label ("Recent", "Name", "Expiring").
std::string sortLabel(DeviceSort sort);
// The chosen phones still in the phone list, and how many of those the list hides now (by its search, filters or
// group).
struct ChosenCount {
  std::size_t listed = 0;
  std::size_t hidden = 0;
  bool operator==(const ChosenCount&) const = default;
};
ChosenCount chosenCount(const std::vector<std::string>& chosen, const std::vector<models::CloudPhone>& phones,
                        const std::vector<std::string>& visibleIds);
// "<n> selected" (with `phonesNamed`, "<n> phones selected"), followed by ", <k> hidden" when some are hidden.
std::string chosenCountText(ChosenCount count, bool phonesNamed = false);

// ---- Filter options, from the whole phone list so that no option vanishes because another filter hides its phones

std::vector<models::DeviceFilter> statusOptions(const std::vector<models::CloudPhone>& phones,
                                                std::optional<models::DeviceFilter> current);
std::vector<models::ShareFilter> shareOptions(const std::vector<models::CloudPhone>& phones,
                                              std::optional<models::ShareFilter> current);
std::vector<models::RenewFilter> renewOptions(const std::vector<models::CloudPhone>& phones,
                                              std::optional<models::RenewFilter> current);
// Every region of the catalogue in its order, then the regions of phones that the catalogue does not name (as the
// phones carry them) and the region filter when it is set to none of these: a phone's region can always be
// chosen, and a set filter cleared.
std::vector<models::Region> regionOptions(const std::vector<models::Region>& catalogue,
                                          const std::vector<models::CloudPhone>& phones,
                                          const std::optional<std::string>& current);

// ---- The toolbar's three forms

// The width of a button with this label at the current text scale: label, padding and `extra`.
using ToolbarMeasure = std::function<double(const std::string& label, double extra)>;
inline constexpr double kToolbarExtra = 20;

struct ToolbarFacts {
  double paneWidth = 0;
  bool groupsShow = false;
  bool searchShows = true;
  bool groupChosen = false;
  std::string groupLabel;
  std::string filterLabel = "Filters";
  std::string sortLabel = "Sort: Recent";
  bool choosing = false;       // choosing mode or anything chosen
  std::size_t chosen = 0;      // how many chosen phones are in the list
  std::size_t chosenHidden = 0;  // how many of those the list hides
  bool editGroupShows = false;
  double titleWidth = 0;       // title and count as drawn, with their gaps
};

enum class ToolbarForm { wide, folded, narrow };

struct ToolbarLayout {
  ToolbarForm form = ToolbarForm::wide;
  double fullWidth = 0;
  double foldedWidth = 0;
  double searchWidth = 200;
  bool titleShows = false;
  bool groupChoiceShows = false;
  bool viewSwitchShows = true;
  bool refreshShows = true;

  // Whether a button of these options shows only its icon in this form.
  bool iconOnly(bool fold, bool foldNarrow) const {
    return (form == ToolbarForm::folded && fold) || (form == ToolbarForm::narrow && (fold || foldNarrow));
  }
};

ToolbarLayout toolbarLayout(const ToolbarFacts& facts, const ToolbarMeasure& measure);

}  // namespace zelvo::devices
