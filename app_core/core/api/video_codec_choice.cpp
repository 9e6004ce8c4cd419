#include "core/api/video_codec_choice.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/api/local_store.h"
#include "core/api/video_codec_receiver.h"
#include "core/app_info.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "core/util/debug_log.h"

namespace zelvo::api {

namespace {

using Decision = std::optional<VideoCodec>;

std::vector<CodecCapability> defaultReceiverCapabilities(std::string_view kind) { return receiverCodecs(kind); }

struct Hooks {
  // Kept per machine, so that a decision made once holds for every later start.
  CodecChoiceStore store = CodecChoiceStore::in(LocalStore::forHost());
  VideoCodecChoice::Probe probe = VideoCodecChoice::probeHost;
  VideoCodecChoice::ReceiverCapabilities receiverCapabilities = defaultReceiverCapabilities;
  std::optional<Future<Decision>> inFlight;
};
Hooks& hooks() {
  static Hooks instance;
  return instance;
}

void logLine(const std::string& text) { debugLog("webrtc", text); }

Task<Decision> decide() {
  if (auto stored = co_await VideoCodecChoice::stored(); stored && stored->rule == StoredCodecChoice::kCurrentRule) {
    co_return stored->codec;
  }

  std::optional<CodecProbe> probe;
  std::string failure;
  try {
    probe = co_await hooks().probe();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!probe) {
    logLine("video codec not decided (" + failure + ")");
    co_return std::nullopt;
  }

  StoredCodecChoice choice;
  choice.codec = decideVideoCodec(*probe);
  choice.rule = StoredCodecChoice::kCurrentRule;
  choice.app = std::string(kAppVersion);
  choice.at = appClock().now();
  choice.probe = probe->toJson();

  std::string notStored;
  try {
    co_await hooks().store.write(VideoCodecChoice::kStoreKey, choice.toJson().dump());
  } catch (const std::exception& error) {
    notStored = error.what();
  }
  if (!notStored.empty()) logLine("video codec choice not stored (" + notStored + ")");

  logLine("video codec chosen for this device: " + std::string(codecLabel(choice.codec)) + " " +
          probe->toJson().dump());
  co_return choice.codec;
}

// Runs one decision and settles everyone waiting for it; the in-flight slot is cleared first so that a caller woken
// by the result starts afresh next time.
Task<void> settle(Completer<Decision> completer) {
  Decision decision;
  std::exception_ptr error;
  try {
    decision = co_await decide();
  } catch (...) {
    error = std::current_exception();
  }
  hooks().inFlight.reset();
  if (error) {
    completer.fail(error);
  } else {
    completer.complete(decision);
  }
}

Task<Decision> awaitShared(Future<Decision> decision) { co_return co_await decision; }

}  // namespace

Task<std::optional<VideoCodec>> VideoCodecChoice::current() {
  if (!hooks().inFlight) {
    Completer<Decision> completer;
    hooks().inFlight = completer.future();
    auto decision = completer.future();
    spawn("webrtc", "video codec decision", settle(std::move(completer)));
    return awaitShared(std::move(decision));
  }
  return awaitShared(*hooks().inFlight);
}

Task<std::optional<StoredCodecChoice>> VideoCodecChoice::stored() {
  std::optional<std::string> text;
  try {
    text = co_await hooks().store.read(kStoreKey);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  co_return StoredCodecChoice::tryParse(text);
}

Task<void> VideoCodecChoice::forget() {
  try {
    co_await hooks().store.remove(kStoreKey);
  } catch (const std::exception&) {
    // A decision that cannot be removed is re-made when it reads as unusable; nothing else to do.
  }
}

Task<std::optional<VideoCodec>> VideoCodecChoice::recheck() {
  co_await forget();
  co_return co_await current();
}

Task<CodecProbe> VideoCodecChoice::probeHost() {
  CodecProbe probe;
  for (const auto& capability : hooks().receiverCapabilities("video")) {
    if (auto codec = videoCodecFromMime(capability.mimeType)) probe.listed.insert(*codec);
  }
  if (probe.listed.empty()) throw std::runtime_error("the receiver lists no video codecs");
  probe.host = CodecHost::other;
  co_return probe;
}

Task<std::optional<VideoCodec>> VideoCodecChoice::applyTo(PreferenceSetter setPreferences,
                                                          Task<std::optional<VideoCodec>> decision) {
  const Decision codec = co_await std::move(decision);
  if (!codec) co_return std::nullopt;
  const std::string label(codecLabel(*codec));
  try {
    const auto preferences = orderVideoCodecs(hooks().receiverCapabilities("video"), *codec);
    if (!preferences) {
      logLine("no " + label + " or H.264 among the receiver codecs; offering as before");
      co_return std::nullopt;
    }
    const std::vector<CodecCapability> offered = setPreferences(*preferences);
    // Named as the offer carries them: entries the transceiver could not take are said to be left out.
    std::string mimeTypes;
    std::string leftOut;
    std::size_t next = 0;
    for (const auto& preference : *preferences) {
      const bool kept = next < offered.size() && offered[next] == preference;
      std::string& list = kept ? mimeTypes : leftOut;
      if (kept) ++next;
      list += (list.empty() ? "" : ", ") + preference.mimeType;
    }
    logLine("offering " + label + " first (" + mimeTypes + ")" + (leftOut.empty() ? "" : "; left out: " + leftOut));
    co_return codec;
  } catch (const std::exception& error) {
    logLine(std::string("codec preferences not set (") + error.what() + "); offering as before");
    co_return std::nullopt;
  }
}

CodecChoiceStore CodecChoiceStore::in(LocalStore store) {
  return {[store](std::string key) { return store.read(std::move(key)); },
          [store](std::string key, std::string value) { return store.write(std::move(key), std::move(value)); },
          [store](std::string key) { return store.remove(std::move(key)); }};
}

void VideoCodecChoice::setStore(CodecChoiceStore store) { hooks().store = std::move(store); }

void VideoCodecChoice::setProbe(Probe probe) { hooks().probe = probe ? std::move(probe) : Probe(probeHost); }

void VideoCodecChoice::setReceiverCapabilities(ReceiverCapabilities capabilities) {
  hooks().receiverCapabilities =
      capabilities ? std::move(capabilities) : ReceiverCapabilities(defaultReceiverCapabilities);
}

void VideoCodecChoice::resetForTest() { hooks() = Hooks{}; }

}  // namespace zelvo::api
