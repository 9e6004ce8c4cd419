/*
 * Supplies the phone list's toolbar with its texts, filter choices and layout. The option builders
 * scan the phones and also keep the filter in force, so that it stays in the menu when no phone
 * matches it. The layout adds up button widths for a full and a folded set, compares both sums
 * with the pane and picks the form from that. Everything is computed from the arguments, with no
 * state kept between calls.
 */
#include "core/devices/list_toolbar.h"

#include <algorithm>
#include <unordered_set>

#include "core/models/phone_filters.h"

namespace zelvo::devices {

int filterCount(const DeviceListView& view) {
  return int(view.status().has_value()) + int(view.region().has_value()) + int(view.share().has_value()) +
         int(view.renew().has_value());
}

std::string filterLabel(const DeviceListView& view) {
  const int count = filterCount(view);
  return count == 0 ? "Filters" : "Filters · " + std::to_string(count);
}

std::string sortLongLabel(DeviceSort sort) {
  switch (sort) {
    case DeviceSort::name:
      return "Name";
    case DeviceSort::expiring:
      return "Expiring soon";
    // This case shares the return after the switch, which also gives a value outside the enum a
    // label.
    case DeviceSort::recent:
      break;
  }
  return "Recently used";
}

std::string sortLabel(DeviceSort sort) {
  switch (sort) {
    case DeviceSort::name:
      return "Sort: Name";
    case DeviceSort::expiring:
      return "Sort: Expiring";
    case DeviceSort::recent:
      break;
  }
  return "Sort: Recent";
}

// Chosen ids whose phone has left the list count in neither number. With a, b and c chosen, a and
// b in the list and only a visible, the result is 2 listed and 1 hidden. The sets keep this linear
// for long lists, but an id that occurs twice in `chosen` counts twice.
ChosenCount chosenCount(const std::vector<std::string>& chosen, const std::vector<models::CloudPhone>& phones,
                        const std::vector<std::string>& visibleIds) {
  const std::unordered_set<std::string> listed = [&] {
    std::unordered_set<std::string> ids;
    for (const models::CloudPhone& phone : phones) ids.insert(phone.id);
    return ids;
  }();
  const std::unordered_set<std::string> visible(visibleIds.begin(), visibleIds.end());
  ChosenCount count;
  for (const std::string& id : chosen) {
    if (!listed.count(id)) continue;
    ++count.listed;
    if (!visible.count(id)) ++count.hidden;
  }
  return count;
}

std::string chosenCountText(ChosenCount count, bool phonesNamed) {
  std::string text = std::to_string(count.listed) + (phonesNamed ? " phones selected" : " selected");
  if (count.hidden > 0) text += ", " + std::to_string(count.hidden) + " hidden";
  return text;
}

// The options follow the order of kDeviceFilters, not that of the phones, and each appears once
// however many phones share it.
std::vector<models::DeviceFilter> statusOptions(const std::vector<models::CloudPhone>& phones,
                                                std::optional<models::DeviceFilter> current) {
  std::vector<models::DeviceFilter> options;
  for (const auto& entry : models::kDeviceFilters.values) {
    const models::DeviceFilter filter = entry.value;
    const bool offered = current == filter || std::any_of(phones.begin(), phones.end(), [&](const auto& phone) {
                           return models::deviceFilterOf(phone.status) == filter;
                         });
    if (offered) options.push_back(filter);
  }
  return options;
}

namespace {
// Shared by the sharing and auto-renew menus: `order` fixes both which values can appear and their
// sequence.
template <class Filter>
std::vector<Filter> matchedOptions(const std::vector<models::CloudPhone>& phones, std::optional<Filter> current,
                                   std::initializer_list<Filter> order) {
  std::vector<Filter> options;
  for (Filter filter : order) {
    const bool offered = current == filter || std::any_of(phones.begin(), phones.end(), [&](const auto& phone) {
                           return models::matches(filter, phone);
                         });
    if (offered) options.push_back(filter);
  }
  return options;
}
}  // namespace

std::vector<models::ShareFilter> shareOptions(const std::vector<models::CloudPhone>& phones,
                                              std::optional<models::ShareFilter> current) {
  return matchedOptions(phones, current, {models::ShareFilter::sharedWithMe, models::ShareFilter::sharedByMe});
}

std::vector<models::RenewFilter> renewOptions(const std::vector<models::CloudPhone>& phones,
                                              std::optional<models::RenewFilter> current) {
  return matchedOptions(phones, current, {models::RenewFilter::on, models::RenewFilter::off});
}

std::vector<models::Region> regionOptions(const std::vector<models::Region>& catalogue,
                                          const std::vector<models::CloudPhone>& phones,
                                          const std::optional<std::string>& current) {
  std::vector<models::Region> options = catalogue;
  // Holds `options` by reference and so sees the regions appended below; two phones with the same
  // code outside the catalogue add it only once.
  auto offered = [&options](const std::string& code) {
    return std::any_of(options.begin(), options.end(), [&](const models::Region& r) { return r.code == code; });
  };
  for (const models::CloudPhone& phone : phones) {
    if (!phone.region.code.empty() && !offered(phone.region.code)) options.push_back(phone.region);
  }
  // Runs last, so a region known from the catalogue or a phone keeps that entry, and one is made
  // from the code alone only when neither has it.
  if (current && !offered(*current)) options.push_back(models::Region::named(*current));
  return options;
}

namespace {
constexpr double kGap = 8;
constexpr double kIcon = 30;
constexpr double kViewSwitch = 64;
constexpr double kGroupExtra = 18;

// Adds a gap after each item, the last one included: widths 200 and 64 give 280. An empty list
// gives 0.
double sumWithGaps(const std::vector<double>& widths) {
  double sum = 0;
  for (double width : widths) sum += width + kGap;
  return sum;
}
}  // namespace

ToolbarLayout toolbarLayout(const ToolbarFacts& facts, const ToolbarMeasure& measure) {
  auto m = [&](const std::string& label) { return measure(label, kToolbarExtra); };
  const std::string count = chosenCountText({facts.chosen, facts.chosenHidden});
  const bool countShows = facts.chosen > 0;

  // The full set, with every button labelled. The items and their conditions must stay in step
  // with the folded set below and with the buttons drawn, or the form changes at the wrong width.
  std::vector<double> leading;
  if (facts.groupsShow) leading.push_back(measure(facts.groupLabel, kGroupExtra));
  if (facts.searchShows) leading.push_back(200);
  leading.push_back(m(facts.filterLabel));
  leading.push_back(m(facts.sortLabel));
  leading.push_back(kViewSwitch);
  std::vector<double> trailing;
  if (!facts.choosing) {
    trailing.push_back(m("Select"));
    if (facts.editGroupShows) trailing.push_back(m("Edit group"));
    trailing.push_back(m("Refresh"));
    trailing.push_back(m("Add phone"));
  } else {
    // The count's text is measured as it stands, so a growing selection or a hidden part can by
    // itself push the toolbar into a smaller form.
    if (countShows) trailing.push_back(m(count));
    trailing.push_back(m("Actions"));
    trailing.push_back(m("Select all"));
    trailing.push_back(m("Done"));
  }
  ToolbarLayout layout;
  // If each label measures 80, with search, no groups and nothing being chosen, this is 456 + 40 +
  // 264 = 760.
  layout.fullWidth = sumWithGaps(leading) + 40 + sumWithGaps(trailing);

  // The folded set: search shrinks to 150, and filter, sort, edit group, refresh and select all
  // become icons, while the other buttons keep their labels. With the same 80 per label it comes
  // to 306 + 40 + 214 = 560.
  std::vector<double> foldedLeading;
  if (facts.groupsShow) foldedLeading.push_back(measure(facts.groupLabel, kGroupExtra));
  if (facts.searchShows) foldedLeading.push_back(150);
  foldedLeading.insert(foldedLeading.end(), {kIcon, kIcon, kViewSwitch});
  std::vector<double> foldedTrailing;
  if (!facts.choosing) {
    foldedTrailing.push_back(m("Select"));
    if (facts.editGroupShows) foldedTrailing.push_back(kIcon);
    foldedTrailing.push_back(kIcon);
    foldedTrailing.push_back(m("Add phone"));
  } else {
    if (countShows) foldedTrailing.push_back(m(count));
    foldedTrailing.push_back(m("Actions"));
    foldedTrailing.push_back(kIcon);
    foldedTrailing.push_back(m("Done"));
  }
  layout.foldedWidth = sumWithGaps(foldedLeading) + 40 + sumWithGaps(foldedTrailing);

  const double width = facts.paneWidth;
  // A sum equal to the pane still fits. In the example the toolbar is wide from 760, folded from
  // 560 up to that, and narrow below 560.
  const bool folded = layout.fullWidth > width;
  const bool narrow = folded && layout.foldedWidth > width;
  layout.form = narrow ? ToolbarForm::narrow : folded ? ToolbarForm::folded : ToolbarForm::wide;

  if (narrow) {
    std::vector<double> rest;
    // Outside choosing, the add button is left out of the narrow sum; while choosing, the whole
    // folded trailing set stays.
    if (!facts.choosing) {
      rest.push_back(m("Select"));
      if (facts.editGroupShows) rest.push_back(kIcon);
      rest.push_back(kIcon);
    } else {
      rest = std::vector<double>(foldedTrailing.begin(), foldedTrailing.end());
    }
    // Search takes what the other items leave. With labels of 80 and a pane of 400, `rest` is 80
    // and 30 plus two gaps, 126, which leaves 400 - 56 - 76 - 8 - 126 = 134. The clamp keeps it at
    // 72 or more even when the items then exceed the pane.
    layout.searchWidth = std::clamp(width - 56 - 76 - kGap - sumWithGaps(rest), 72.0, 150.0);
  } else {
    layout.searchWidth = folded ? 150 : 200;
  }
  // In the narrow form the group choice gives up its place unless a group is chosen, so a group in
  // force stays visible.
  layout.groupChoiceShows = facts.groupsShow && (!narrow || facts.groupChosen);
  // The title shows only where it fits beside the chosen form, and counts for at most 248 however
  // long it is. In the narrow form the folded width alone exceeds the pane, so it never shows
  // there.
  layout.titleShows =
      !facts.groupsShow && std::min(facts.titleWidth, 248.0) + (folded ? layout.foldedWidth : layout.fullWidth) + 16 <=
                               width;
  layout.viewSwitchShows = !narrow;
  layout.refreshShows = !narrow;
  return layout;
}

}  // namespace zelvo::devices
