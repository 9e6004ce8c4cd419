#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/models/stream_quality_choice.h"
#include "core/util/event_stream.h"
#include "core/viewer/stream_sizes.h"

namespace zelvo::viewer {

// The picker's quality pills, in order.
inline constexpr std::array<StreamQualityChoice, 4> kPickerQualities = {
    StreamQualityChoice::automatic, StreamQualityChoice::high, StreamQualityChoice::balanced,
    StreamQualityChoice::dataSaver};

// A quality pill's label: "Auto", "Sharp", "Balanced", "Data saver".
std::string_view pickerLabel(StreamQualityChoice choice);
// "Default" without a width; a preset's label for its width; else "Custom".
std::string sizeLabel(const std::vector<StreamSizePreset>& sizes, std::optional<std::int64_t> width);
// The full form's line under the quality pills.
std::string qualityExplanation(StreamQualityChoice mode, std::optional<StreamQualityChoice> current);
// The line under the size pills.
std::string sizesLine(const std::vector<StreamSizePreset>& sizes, std::optional<std::int64_t> width);
// The fold's accessibility label: "Advanced, picture size …" in the full form, "Picture size …" in the compact one.
std::string foldLabel(bool compact, const std::string& size, bool open);
// Shares of a row of pills by their labels: (length + extra) each.
std::vector<double> pillShares(const std::vector<std::string>& labels, int extra);

// Whether the size pills are unfolded: one value for every picker of the process, off at start, never stored.
class PickerFold {
 public:
  static bool open();
  static void set(bool open);
  static void flip() { set(!open()); }
  static EventStream<bool>& changes();
};

}  // namespace zelvo::viewer
