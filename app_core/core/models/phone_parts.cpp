/*
 * Reads and combines the smaller parts of a phone's record: its maintenance window, suspension
 * reason and stream settings. A window is built only when both of its times can be read, after
 * which `activeAt` decides from the stored fields alone. The suspension reasons go through one
 * table in both directions, so the wire texts are kept in a single place.
 */
#include "core/models/phone_parts.h"

#include "core/api/dto/instant_text.h"
#include "core/api/dto/json_view.h"
#include "core/api/dto/wire_enum.h"
#include "core/util/trim.h"

namespace zelvo::models {
namespace {

constexpr api::WireEnum<SuspensionReason, 2> kSuspensionReasons{
    "SuspensionReason",
    {{
        {SuspensionReason::dunningExhausted, "dunningExhausted", "dunning_exhausted"},
        {SuspensionReason::walletOwing, "walletOwing", "wallet_owing"},
    }}};

std::optional<Instant> instantAt(const nlohmann::json& map, const char* key) {
  const auto found = map.find(key);
  // A missing key and a value that is not a text both count as no time, so `fromJson` gives up the
  // window instead of throwing.
  if (found == map.end() || !found->is_string()) return std::nullopt;
  return api::parseInstant(found->get_ref<const std::string&>());
}

}  // namespace

std::optional<MaintenanceWindow> MaintenanceWindow::fromJson(const nlohmann::json* map) {
  if (map == nullptr || !map->is_object()) return std::nullopt;
  const std::optional<Instant> startsAt = instantAt(*map, "starts_at");
  const std::optional<Instant> endsAt = instantAt(*map, "ends_at");
  if (!startsAt || !endsAt) return std::nullopt;

  MaintenanceWindow window{.startsAt = *startsAt, .endsAt = *endsAt};
  // A null message is treated like a missing one and leaves the text empty; any other type that is
  // not a text throws.
  if (const auto message = map->find("message"); message != map->end() && !message->is_null()) {
    if (!message->is_string()) throw api::JsonTypeError("\"message\"", "text", &*message);
    window.message = std::string(trimWhitespace(message->get_ref<const std::string&>()));
  }
  if (const auto active = map->find("active"); active != map->end() && active->is_boolean()) {
    window.active = active->get<bool>();
  }
  return window;
}

bool MaintenanceWindow::activeAt(Instant moment) const {
  if (active) return *active;
  return moment >= startsAt && moment < endsAt;
}

std::string_view wireOf(SuspensionReason reason) { return kSuspensionReasons.wireOf(reason); }

std::optional<SuspensionReason> suspensionReasonFromApiId(std::string_view id) {
  return kSuspensionReasons.parse(id);
}

StreamPreference StreamPreference::copyWith(std::optional<StreamQualityChoice> newQuality,
                                            std::optional<std::int64_t> newWidth,
                                            std::optional<std::int64_t> newHeight, bool clearQuality,
                                            bool clearResolution) const {
  StreamPreference next;
  // An empty argument means "keep the current value", so clearing needs its own flag, and that
  // flag wins over a new value.
  next.quality = clearQuality ? std::nullopt : (newQuality ? newQuality : quality);
  // `next` starts with no width or height, so skipping this block clears both together, even when
  // new ones were passed.
  if (!clearResolution) {
    next.width = newWidth ? newWidth : width;
    next.height = newHeight ? newHeight : height;
  }
  return next;
}

}  // namespace zelvo::models

std::size_t std::hash<zelvo::models::StreamPreference>::operator()(
    const zelvo::models::StreamPreference& preference) const noexcept {
  std::size_t seed = 0;
  // Each step also folds in the shifted seed, so the order of the values counts and a swapped
  // width and height normally hash apart. The same three members must be mixed here as
  // `operator==` compares.
  const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  mix(std::hash<std::optional<zelvo::StreamQualityChoice>>{}(preference.quality));
  mix(std::hash<std::optional<std::int64_t>>{}(preference.width));
  mix(std::hash<std::optional<std::int64_t>>{}(preference.height));
  return seed;
}
