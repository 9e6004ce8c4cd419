/*
 * Translates a stream quality between its enum value, its wire name and its label. One table
 * serves both directions: by index from a value, by search from a text.
 */
#include "core/models/stream_quality_choice.h"

#include <array>
#include <cctype>
#include <string>

namespace zelvo {
namespace {

struct Entry {
  StreamQualityChoice value;
  std::string_view wire;
  std::string_view label;
};

constexpr std::array<Entry, 4> kEntries = {{
    {StreamQualityChoice::automatic, "auto", "Automatic"},
    {StreamQualityChoice::high, "high", "Sharp"},
    {StreamQualityChoice::balanced, "balanced", "Balanced"},
    {StreamQualityChoice::dataSaver, "data_saver", "Data saver"},
}};

// The value itself is the index, so the rows must stand in the order the enum declares; a swapped
// row would give wrong names.
const Entry& entryOf(StreamQualityChoice choice) { return kEntries[static_cast<std::size_t>(choice)]; }

}  // namespace

std::string_view wireOf(StreamQualityChoice choice) { return entryOf(choice).wire; }
std::string_view labelOf(StreamQualityChoice choice) { return entryOf(choice).label; }

std::optional<StreamQualityChoice> parseStreamQualityChoice(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  std::string key(*text);
  // The cast is needed because tolower is undefined for the negative values a plain char can hold.
  for (char& c : key) c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Entry& entry : kEntries) {
    if (entry.wire == key) return entry.value;
  }
  return std::nullopt;
}

}  // namespace zelvo
