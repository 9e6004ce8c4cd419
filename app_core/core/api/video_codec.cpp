/*
 * Turns what a receiver can decode into one chosen video codec, and that choice into an ordered
 * preference list. MIME types go through one lowercasing helper before they are matched, so codec
 * entries and repair entries are recognised by the same spelling rules. The decision reads just
 * the probe it is given, and H.264 is its answer whenever no better case applies. The JSON half
 * writes probes and decisions in a fixed key order and reads a stored decision back, refusing it
 * when the codec or rule is unusable but tolerating damage in the time and the probe. Nothing here
 * keeps state between calls.
 */
#include "core/api/video_codec.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include "core/api/dto/json_view.h"
#include "core/util/bounded_json.h"

namespace zelvo::api {

namespace {

// Reduces "video/H264" to "h264"; a text without a slash is lowered whole. ASCII lowering keeps
// the result independent of the process locale, which matters because callers compare it with
// literals.
std::string lowerSubtype(std::string_view mimeType) {
  const auto slash = mimeType.find('/');
  const std::string_view subtype = slash == std::string_view::npos ? mimeType : mimeType.substr(slash + 1);
  std::string lower(subtype);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return g_ascii_tolower(c); });
  return lower;
}

// Walks the fixed codec array instead of the set, so the order follows that array. An empty set
// gives [] and not null, because the value starts out as an array.
nlohmann::ordered_json wireNames(const std::set<VideoCodec>& codecs) {
  auto names = nlohmann::ordered_json::array();
  for (VideoCodec codec : kAllVideoCodecs) {
    if (codecs.contains(codec)) names.push_back(codecWireName(codec));
  }
  return names;
}

// UTC with milliseconds, and microseconds when there are any: "2026-01-01T09:00:00.000Z".
std::string utcText(Instant at) {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps the time of day non-negative before 1970: one second
  // before the epoch becomes 1969-12-31 plus 23:59:59.
  const auto day = floor<days>(at);
  const year_month_day date(day);
  const hh_mm_ss time(at - day);
  const auto micros = time.subseconds().count();
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  char fraction[16];
  // 250000 microseconds print as ".250Z", while 250001 need all six digits and print as
  // ".250001Z".
  if (micros % 1000 == 0) {
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(micros / 1000));
  } else {
    std::snprintf(fraction, sizeof fraction, ".%06dZ", static_cast<int>(micros));
  }
  return std::string(text) + fraction;
}

// An ISO-8601 instant; a text without a zone is local time. None when GLib cannot read it.
std::optional<Instant> parseUtc(const std::string& text) {
  // The local zone counts only for a text that names none. Both GLib objects are held by smart
  // pointers, so the early return below releases them too.
  std::unique_ptr<GTimeZone, decltype(&g_time_zone_unref)> local(g_time_zone_new_local(), &g_time_zone_unref);
  std::unique_ptr<GDateTime, decltype(&g_date_time_unref)> parsed(
      g_date_time_new_from_iso8601(text.c_str(), local.get()), &g_date_time_unref);
  if (!parsed) return std::nullopt;
  // The Unix time holds whole seconds only, so the microseconds are added back separately; without
  // them a stored ".250Z" would be read as ".000Z".
  const std::chrono::seconds seconds(g_date_time_to_unix(parsed.get()));
  return Instant(seconds + std::chrono::microseconds(g_date_time_get_microsecond(parsed.get())));
}

}  // namespace

std::string_view codecWireName(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::av1:
      return "av1";
    case VideoCodec::h265:
      return "h265";
    case VideoCodec::h264:
      return "h264";
  }
  // Reached only by a value outside the enumerators, for instance one cast from an integer. The
  // switch has no default, which lets a compiler warn when a new codec is not handled.
  return "h264";
}

std::string_view codecLabel(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::av1:
      return "AV1";
    case VideoCodec::h265:
      return "H.265";
    case VideoCodec::h264:
      return "H.264";
  }
  return "H.264";
}

std::optional<VideoCodec> videoCodecFromMime(std::string_view mimeType) {
  const std::string subtype = lowerSubtype(mimeType);
  if (subtype == "av1" || subtype == "av1x") return VideoCodec::av1;
  if (subtype == "h265" || subtype == "hevc") return VideoCodec::h265;
  if (subtype == "h264") return VideoCodec::h264;
  return std::nullopt;
}

// Compares against the names codecWireName produces, so writing and reading cannot drift apart.
// The match is case-sensitive: "h264" is found, "H264" is not.
std::optional<VideoCodec> parseVideoCodec(std::optional<std::string_view> wireName) {
  if (!wireName) return std::nullopt;
  for (VideoCodec codec : kAllVideoCodecs) {
    if (codecWireName(codec) == *wireName) return codec;
  }
  return std::nullopt;
}

std::string_view codecHostName(CodecHost host) {
  switch (host) {
    case CodecHost::kind0:
      return "kind0";
    case CodecHost::kind1:
      return "kind1";
    case CodecHost::kind2:
      return "kind2";
    case CodecHost::other:
      return "other";
  }
  return "other";
}

nlohmann::ordered_json CodecProbe::toJson() const {
  nlohmann::ordered_json json;
  json["host"] = codecHostName(host);
  json["listed"] = wireNames(listed);
  json["hardware"] = wireNames(hardware);
  // An unknown core count leaves the key out, so a reader can tell it from a count of zero.
  if (cores) json["cores"] = *cores;
  if (!details.empty()) json["details"] = details;
  return json;
}

nlohmann::ordered_json StoredCodecChoice::toJson() const {
  nlohmann::ordered_json json;
  json["codec"] = codecWireName(codec);
  json["rule"] = rule;
  json["app"] = app;
  json["at"] = utcText(at);
  json["probe"] = probe.is_object() ? probe : nlohmann::ordered_json::object();
  return json;
}

// Codec and rule are required, and one bad value there discards the whole record. The rule is not
// compared with kCurrentRule here; VideoCodecChoice::decide does that, so records of older rules
// still parse.
std::optional<StoredCodecChoice> StoredCodecChoice::tryParse(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  const auto json = parseBoundedJson<nlohmann::ordered_json>(*text);
  if (!json.is_object()) return std::nullopt;

  const auto codecValue = json.find("codec");
  const auto ruleValue = json.find("rule");
  if (codecValue == json.end() || !codecValue->is_string()) return std::nullopt;
  if (ruleValue == json.end() || !ruleValue->is_number()) return std::nullopt;
  const auto codec = parseVideoCodec(codecValue->get_ref<const std::string&>());
  if (!codec) return std::nullopt;

  StoredCodecChoice choice;
  choice.codec = *codec;
  // Truncated and clamped to 64 bits first; a rule beyond an int is not one we wrote.
  const Json number(*ruleValue);
  const std::int64_t rule = _int(&number);
  // Checked before the narrowing cast: 3000000000 fits 64 bits but exceeds 2147483647, and casting
  // it first could turn it into some other rule number.
  if (rule < std::numeric_limits<int>::min() || rule > std::numeric_limits<int>::max()) return std::nullopt;
  choice.rule = static_cast<int>(rule);
  // A missing or null app leaves the empty string, but an app of another type rejects the record.
  if (const auto app = json.find("app"); app != json.end() && !app->is_null()) {
    if (!app->is_string()) return std::nullopt;
    choice.app = app->get<std::string>();
  }
  // The time is informative only as far as parsing goes: a missing, non-string or unreadable value
  // leaves the default Instant and keeps the decision.
  if (const auto at = json.find("at"); at != json.end() && at->is_string()) {
    choice.at = parseUtc(at->get<std::string>()).value_or(Instant{});
  }
  if (const auto probe = json.find("probe"); probe != json.end() && probe->is_object()) {
    choice.probe = *probe;
  }
  return choice;
}

VideoCodec decideVideoCodec(const CodecProbe& probe) {
  const auto listed = [&](VideoCodec codec) { return probe.listed.contains(codec); };
  // Hardware support counts only for a codec the receiver also lists, so an entry in the hardware
  // set alone never wins.
  const auto inHardware = [&](VideoCodec codec) { return listed(codec) && probe.hardware.contains(codec); };
  switch (probe.host) {
    // These two hosts demand hardware decoding and try H.265 before AV1. A codec that is merely
    // listed falls through to H.264.
    case CodecHost::kind0:
    case CodecHost::kind2:
      if (inHardware(VideoCodec::h265)) return VideoCodec::h265;
      if (inHardware(VideoCodec::av1)) return VideoCodec::av1;
      return VideoCodec::h264;
    case CodecHost::kind1:
      if (listed(VideoCodec::h265)) return VideoCodec::h265;
      // Here listing is enough for H.265, while AV1 also needs four cores. With av1 and h264
      // listed, 4 cores give AV1; 3 cores, or an unknown count taken as 0, give H.264.
      if (listed(VideoCodec::av1) && probe.cores.value_or(0) >= 4) return VideoCodec::av1;
      return VideoCodec::h264;
    case CodecHost::other:
      // The listed and hardware sets are not consulted for this host, even when they contain
      // H.265.
      return VideoCodec::h264;
  }
  return VideoCodec::h264;
}

bool isRepairOrFec(std::string_view mimeType) {
  const std::string subtype = lowerSubtype(mimeType);
  // The prefix test also accepts suffixed names such as "flexfec-03"; the other three must match
  // exactly.
  return subtype == "rtx" || subtype == "red" || subtype == "ulpfec" || subtype.starts_with("flexfec");
}

// With AV1 chosen, the input H264-a, AV1, rtx, H264-b becomes AV1, H264-a, H264-b, rtx. Entries of
// one codec keep their relative order, and codecs that are neither chosen, H.264 nor repair are
// dropped.
std::optional<std::vector<CodecCapability>> orderVideoCodecs(const std::vector<CodecCapability>& capabilities,
                                                             VideoCodec chosen) {
  std::vector<CodecCapability> ordered;
  const auto takeAll = [&](VideoCodec codec) {
    for (const auto& capability : capabilities) {
      if (videoCodecFromMime(capability.mimeType) == codec) ordered.push_back(capability);
    }
  };
  takeAll(chosen);
  // Without this test a choice of H.264 would add each H.264 entry twice.
  if (chosen != VideoCodec::h264) takeAll(VideoCodec::h264);
  // Tested before repair entries are added, since a list of nothing but rtx or FEC carries no
  // video of its own.
  if (ordered.empty()) return std::nullopt;

  for (const auto& capability : capabilities) {
    if (!isRepairOrFec(capability.mimeType)) continue;
    // Built from a fresh entry so that channels and feedback stay unset; an empty fmtp line is
    // likewise turned into none.
    CodecCapability repair;
    repair.mimeType = capability.mimeType;
    repair.clockRate = capability.clockRate;
    if (capability.sdpFmtpLine && !capability.sdpFmtpLine->empty()) repair.sdpFmtpLine = capability.sdpFmtpLine;
    ordered.push_back(std::move(repair));
  }
  return ordered;
}

}  // namespace zelvo::api
