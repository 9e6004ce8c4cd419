#include "core/platform/desktop_clock_format.h"

#include <gio/gio.h>
#include <langinfo.h>

#include <string>

#include "core/util/gptr.h"

namespace zelvo {
namespace {

constexpr const char* kSchema = "org.gnome.desktop.interface";
constexpr const char* kKey = "clock-format";

// The desktop's interface settings, made once; null when the schema or its key is not installed (GSettings aborts
// on a schema it does not know, so it is looked up first).
GSettings* interfaceSettings() {
  static GSettings* const settings = []() -> GSettings* {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return nullptr;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (!schema) return nullptr;
    const bool hasKey = g_settings_schema_has_key(schema, kKey);
    g_settings_schema_unref(schema);
    return hasKey ? g_settings_new(kSchema) : nullptr;
  }();
  return settings;
}

}  // namespace

std::optional<ClockFormat> clockFormatOfSetting(std::string_view value) {
  if (value == "12h") return ClockFormat::twelveHour;
  if (value == "24h") return ClockFormat::twentyFourHour;
  return std::nullopt;
}

ClockFormat clockFormatOfPattern(std::string_view pattern) {
  for (std::size_t at = pattern.find('%'); at != std::string_view::npos && at + 1 < pattern.size();
       at = pattern.find('%', at + 2)) {
    std::size_t letter = at + 1;
    // Flags and the E/O modifiers before the conversion letter.
    while (letter < pattern.size() && std::string_view("_-0^#EO").find(pattern[letter]) != std::string_view::npos) {
      ++letter;
    }
    if (letter >= pattern.size()) break;
    switch (pattern[letter]) {
      case 'I': case 'l': case 'r': case 'p': case 'P': return ClockFormat::twelveHour;
      default: break;
    }
  }
  return ClockFormat::twentyFourHour;
}

ClockFormat desktopClockFormat() {
  if (GSettings* settings = interfaceSettings()) {
    const GPtr<char> value(g_settings_get_string(settings, kKey));
    if (auto format = clockFormatOfSetting(value ? value.get() : "")) return *format;
  }
  return clockFormatOfPattern(nl_langinfo(T_FMT));
}

}  // namespace zelvo
