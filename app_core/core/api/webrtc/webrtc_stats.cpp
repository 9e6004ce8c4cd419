/*
 * Converts the library's nested statistics structure into JSON-like reports and then repairs them
 * with what the session knows itself. The work has two stages: reportsFromStats translates field
 * by field without judging, and completeReports afterwards corrects stream kinds, codecs and
 * candidate pairs. The second stage looks reports up by id, because streams point to codecs and
 * pairs point to candidates that way. No state is kept between calls, so everything known from
 * elsewhere comes in through StreamFacts.
 */
#include "core/api/webrtc/webrtc_stats.h"

#include <cctype>

namespace zelvo::api {
namespace {

// "bytes-received" -> "bytesReceived".
std::string camelCase(std::string_view name) {
  std::string out;
  bool upper = false;
  for (const char c : name) {
    if (c == '-' || c == '_') {
      // A separator at the very start raises nothing, so "-bytes" gives "bytes"; several in a row
      // count as one.
      upper = !out.empty();
      continue;
    }
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

// A type not handled here gives null, as does a null string or an unknown enum number. reportOf
// leaves nulls out, so a missing field means there was no usable value.
StatsReports valueOf(const GValue* value) {
  const GType type = G_VALUE_TYPE(value);
  if (type == G_TYPE_STRING) {
    const gchar* text = g_value_get_string(value);
    return text != nullptr ? StatsReports(text) : StatsReports();
  }
  if (type == G_TYPE_BOOLEAN) return static_cast<bool>(g_value_get_boolean(value));
  if (type == G_TYPE_INT) return g_value_get_int(value);
  if (type == G_TYPE_UINT) return g_value_get_uint(value);
  if (type == G_TYPE_INT64) return g_value_get_int64(value);
  if (type == G_TYPE_UINT64) return g_value_get_uint64(value);
  if (type == G_TYPE_DOUBLE) return g_value_get_double(value);
  if (type == G_TYPE_FLOAT) return static_cast<double>(g_value_get_float(value));
  if (G_TYPE_IS_ENUM(type)) {
    // The enum's class must be held while its values are looked up, and the nick is taken into the
    // report before the class is released.
    GEnumClass* values = static_cast<GEnumClass*>(g_type_class_ref(type));
    const GEnumValue* found = g_enum_get_value(values, g_value_get_enum(value));
    StatsReports nick = found != nullptr ? StatsReports(found->value_nick) : StatsReports();
    g_type_class_unref(values);
    return nick;
  }
  return {};
}

StatsReports reportOf(const GstStructure* structure) {
  StatsReports report = StatsReports::object();
  const int fields = gst_structure_n_fields(structure);
  for (int index = 0; index < fields; ++index) {
    const gchar* name = gst_structure_nth_field_name(structure, static_cast<guint>(index));
    StatsReports value = valueOf(gst_structure_get_value(structure, name));
    if (!value.is_null()) report[camelCase(name)] = std::move(value);
  }
  return report;
}

// Gives none both for a missing field and for one that is not text. Comparing the result with a
// literal is then simply false, which the type checks below rely on.
std::optional<std::string> textOf(const StatsReports& report, const char* key) {
  const auto found = report.find(key);
  if (found == report.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// The ssrc is asked first because it comes from the session's own pads; the codec's clock rate is
// the second choice. A stream with an unmapped ssrc whose codec report says 90000 is thus "video".
std::optional<std::string> kindOf(const StatsReports& reports, const StatsReports& stream, const StreamFacts& facts) {
  if (const auto ssrc = statsNumber(stream, "ssrc")) {
    const auto found = facts.kindBySsrc.find(static_cast<std::uint32_t>(*ssrc));
    if (found != facts.kindBySsrc.end()) return found->second;
  }
  if (const auto codecId = textOf(stream, "codecId")) {
    if (const auto codec = reports.find(*codecId); codec != reports.end() && codec->is_object()) {
      if (const auto rate = statsNumber(*codec, "clockRate")) return kindForClockRate(static_cast<int>(*rate));
    }
  }
  return std::nullopt;
}

void completeStream(StatsReports& reports, StatsReports& stream, const std::string& kind, const StreamFacts& facts) {
  stream["kind"] = kind;
  stream["mediaType"] = kind;
  if (kind != "video") return;
  if (!stream.contains("framesDecoded") && facts.framesDecoded) stream["framesDecoded"] = *facts.framesDecoded;
  if (!facts.videoEncoding) return;
  const auto codecId = textOf(stream, "codecId");
  const auto codec = codecId ? reports.find(*codecId) : reports.end();
  // A codec report that already names its mimeType is kept; only a missing or nameless one is
  // replaced.
  if (codec != reports.end() && codec->is_object() && textOf(*codec, "mimeType")) return;
  // The id is fixed, so further video streams without a codec share this one entry. With the
  // encoding "H264" its mimeType becomes "video/H264".
  const std::string id = "codec-video-received";
  reports[id] = {{"type", "codec"}, {"id", id}, {"mimeType", "video/" + *facts.videoEncoding}};
  stream["codecId"] = id;
}

// Swaps the two ids only when both candidates' own reports prove them reversed. If either id or
// report is missing, the pair stays as it was.
void straightenPair(const StatsReports& reports, StatsReports& pair) {
  const auto local = textOf(pair, "localCandidateId");
  const auto remote = textOf(pair, "remoteCandidateId");
  if (!local || !remote) return;
  const auto typeOf = [&](const std::string& id) -> std::optional<std::string> {
    const auto found = reports.find(id);
    return found != reports.end() && found->is_object() ? textOf(*found, "type") : std::nullopt;
  };
  if (typeOf(*local) == "remote-candidate" && typeOf(*remote) == "local-candidate") {
    pair["localCandidateId"] = *remote;
    pair["remoteCandidateId"] = *local;
  }
}

}  // namespace

// Any other rate, such as 8000, gives none, and a stream judged by it alone loses its kind labels
// in completeReports.
std::optional<std::string> kindForClockRate(int clockRate) {
  if (clockRate == 48000) return "audio";
  if (clockRate == 90000) return "video";
  return std::nullopt;
}

StatsReports reportsFromStats(const GstStructure* stats) {
  StatsReports reports = StatsReports::object();
  if (stats == nullptr) return reports;
  const int fields = gst_structure_n_fields(stats);
  for (int index = 0; index < fields; ++index) {
    const gchar* name = gst_structure_nth_field_name(stats, static_cast<guint>(index));
    const GValue* value = gst_structure_get_value(stats, name);
    // Fields that are not structures hold no report and are passed over.
    if (!GST_VALUE_HOLDS_STRUCTURE(value)) continue;
    const GstStructure* inner = gst_value_get_structure(value);
    if (inner == nullptr) continue;
    StatsReports report = reportOf(inner);
    if (!report.contains("id")) report["id"] = name;
    reports[report["id"].is_string() ? report["id"].get<std::string>() : std::string(name)] = std::move(report);
  }
  return reports;
}

void completeReports(StatsReports& reports, const StreamFacts& facts) {
  if (!reports.is_object()) return;
  // Ids are gathered first because the repairs below add codec reports, which must not happen
  // while the collection is being iterated.
  std::vector<std::string> streams;
  std::vector<std::string> pairs;
  for (const auto& [id, report] : reports.items()) {
    if (!report.is_object()) continue;
    const auto type = textOf(report, "type");
    if (type == "inbound-rtp") streams.push_back(id);
    if (type == "candidate-pair") pairs.push_back(id);
  }
  for (const auto& id : streams) {
    // Worked on as a copy, since completeStream changes the stream and the collection together;
    // the result is put back at the end.
    StatsReports stream = reports[id];
    if (const auto kind = kindOf(reports, stream, facts)) {
      completeStream(reports, stream, *kind, facts);
    } else {
      // The library's own label is wrong under bundling: better unknown than misread.
      stream.erase("kind");
      stream.erase("mediaType");
    }
    reports[id] = std::move(stream);
  }
  for (const auto& id : pairs) straightenPair(reports, reports[id]);
}

}  // namespace zelvo::api
