/*
 * Builds the wording and pill proportions of the picture picker and holds the fold state its
 * pickers share. The text functions work from their arguments alone, while PickerFold keeps one
 * process-wide flag and announces its changes on a stream.
 */
#include "core/viewer/picture_picker.h"

#include <glib.h>

namespace zelvo::viewer {

std::string_view pickerLabel(StreamQualityChoice choice) {
  return choice == StreamQualityChoice::automatic ? "Auto" : labelOf(choice);
}

namespace {

bool foldOpen = false;

std::optional<std::string> presetLabel(const std::vector<StreamSizePreset>& sizes, std::int64_t width) {
  for (const StreamSizePreset& preset : sizes) {
    if (preset.size.width == width) return preset.label;
  }
  return std::nullopt;
}

}  // namespace

std::string sizeLabel(const std::vector<StreamSizePreset>& sizes, std::optional<std::int64_t> width) {
  if (!width) return "Default";
  // A width that matches no preset exactly is "Custom", even when it is one pixel off.
  return presetLabel(sizes, *width).value_or("Custom");
}

std::string qualityExplanation(StreamQualityChoice mode, std::optional<StreamQualityChoice> current) {
  if (mode != StreamQualityChoice::automatic) return "Stays " + std::string(labelOf(mode)) + " until you change it.";
  // An automatic `current` names no concrete quality, so it reads the same as none.
  if (!current || *current == StreamQualityChoice::automatic) return "Adjusts to your connection.";
  return "Adjusts to your connection. " + std::string(labelOf(*current)) + " now.";
}

std::string sizesLine(const std::vector<StreamSizePreset>& sizes, std::optional<std::int64_t> width) {
  if (!width) return "Default leaves the size to the phone.";
  if (auto label = presetLabel(sizes, *width)) {
    return "The picture is capped at " + *label + ", whichever preset is on.";
  }
  return "A size of its own is set in Phone settings.";
}

std::string foldLabel(bool compact, const std::string& size, bool open) {
  return std::string(compact ? "Picture size " : "Advanced, picture size ") + size +
         (open ? ". Hide sizes" : ". Show sizes");
}

std::vector<double> pillShares(const std::vector<std::string>& labels, int extra) {
  std::vector<double> shares;
  shares.reserve(labels.size());
  for (const std::string& label : labels) {
    // Counts characters, not bytes, so an accented letter weighs the same as a plain one: "Sharp"
    // with an extra of 2 gives 7.
    shares.push_back(static_cast<double>(g_utf8_strlen(label.c_str(), static_cast<gssize>(label.size())) + extra));
  }
  return shares;
}

bool PickerFold::open() { return foldOpen; }

void PickerFold::set(bool open) {
  // Setting the same value again emits nothing; otherwise the flag changes before the event, so a
  // listener that calls open() reads the new state.
  if (open == foldOpen) return;
  foldOpen = open;
  changes().emit(open);
}

EventStream<bool>& PickerFold::changes() {
  static EventStream<bool> stream;
  return stream;
}

}  // namespace zelvo::viewer
