/*
 * Decides once which video codec this device should use, remembers the answer in a key-value store
 * and applies it to a transceiver through a callback. A request first tries the stored decision;
 * if that is missing or made under another rule, the host is probed, the rule applied and the
 * result written back. Callers that arrive while a decision is running share its future and do not
 * start a second probe. Probe and storage failures are logged or treated as no value, so a caller
 * that gets none can carry on with its existing offer.
 */
#include "core/api/video_codec_choice.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

#include "core/api/video_codec_receiver.h"
#include "core/app_info.h"
#include "core/util/async/completer.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"

namespace zelvo::api {

namespace {

std::vector<CodecCapability> defaultReceiverCapabilities(std::string_view kind) { return receiverCodecs(kind); }

void logLine(const std::string& text) { debugLog("webrtc", text); }

// Turns the shared future into a task of the caller's own. The future is passed by value so that
// the coroutine frame holds it for as long as it waits.
Task<std::optional<VideoCodec>> awaitShared(Future<std::optional<VideoCodec>> decision) { co_return co_await decision; }

}  // namespace

// The default probe captures this, so the object must stay at its address. It looks up
// receiverCapabilities_ when it runs, and thus sees a source replaced later.
VideoCodecChoice::VideoCodecChoice(CodecChoiceStore store, Clock& clock)
    : store_(std::move(store)),
      clock_(clock),
      probe_([this] { return probeHost(); }),
      receiverCapabilities_(defaultReceiverCapabilities) {}

Task<VideoCodecChoice::Decision> VideoCodecChoice::decide() {
  // The object may be destroyed while this coroutine is suspended. The watch lives in the frame,
  // so it can be asked after a resume, before members are used again.
  const AliveWatch alive = alive_.watch();
  // A decision stored under rule 1 does not match the current rule 2, so it is made anew and
  // overwritten below.
  if (auto kept = co_await stored(); kept && kept->rule == StoredCodecChoice::kCurrentRule) {
    co_return kept->codec;
  }
  if (!alive) co_return std::nullopt;

  std::optional<CodecProbe> probe;
  std::string failure;
  try {
    probe = co_await probe_();
  } catch (const std::exception& error) {
    // The text is copied because the exception is gone once the handler ends, and it is logged
    // only after the alive check.
    failure = error.what();
  }
  if (!alive) co_return std::nullopt;
  if (!probe) {
    logLine("video codec not decided (" + failure + ")");
    co_return std::nullopt;
  }

  StoredCodecChoice choice;
  choice.codec = decideVideoCodec(*probe);
  choice.rule = StoredCodecChoice::kCurrentRule;
  choice.app = std::string(kAppVersion);
  choice.at = clock_.now();
  choice.probe = probe->toJson();

  // A failed write does not lose the decision: the codec is still returned, and a later request
  // finds nothing current in the store and probes again. After this await only locals are used, so
  // no further alive check is needed.
  std::string notStored;
  try {
    co_await store_.write(kStoreKey, choice.toJson().dump());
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
Task<void> VideoCodecChoice::settle(Completer<Decision> completer) {
  const AliveWatch alive = alive_.watch();
  Decision decision;
  // Held as a pointer so that success and failure both pass through the reset below before any
  // waiter is told. Exceptions not derived from std::exception are carried to the waiters too.
  std::exception_ptr error;
  try {
    decision = co_await decide();
  } catch (...) {
    error = std::current_exception();
  }
  // Only the member access depends on the object being alive. The completer belongs to this frame,
  // so waiters are settled either way.
  if (alive) inFlight_.reset();
  if (error) {
    completer.fail(error);
  } else {
    completer.complete(decision);
  }
}

Task<std::optional<VideoCodec>> VideoCodecChoice::current() {
  if (!inFlight_) {
    Completer<Decision> completer;
    // Set before the job is spawned, so that calls made from then on join it. The local copy is
    // taken because settle may already have emptied inFlight_ by the time spawn returns.
    inFlight_ = completer.future();
    auto decision = completer.future();
    spawn("webrtc", "video codec decision", settle(std::move(completer)), alive_.token());
    return awaitShared(std::move(decision));
  }
  return awaitShared(*inFlight_);
}

// A failed read counts as nothing stored, which makes decide probe and not fail.
Task<std::optional<StoredCodecChoice>> VideoCodecChoice::stored() {
  std::optional<std::string> text;
  try {
    text = co_await store_.read(kStoreKey);
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
  co_return StoredCodecChoice::tryParse(text);
}

Task<void> VideoCodecChoice::forget() {
  try {
    co_await store_.remove(kStoreKey);
  } catch (const std::exception&) {
    // A decision that cannot be removed is re-made when it reads as unusable; nothing else to do.
  }
}

Task<std::optional<VideoCodec>> VideoCodecChoice::recheck() {
  // Removal has to finish first; otherwise current() could find the old decision under the current
  // rule and return it without probing.
  co_await forget();
  co_return co_await current();
}

// Fills in just the listed codecs; hardware stays empty and cores unknown. With the host set to
// other, decideVideoCodec answers H.264 whatever the list holds.
Task<CodecProbe> VideoCodecChoice::probeHost() {
  CodecProbe probe;
  for (const auto& capability : receiverCapabilities_("video")) {
    if (auto codec = videoCodecFromMime(capability.mimeType)) probe.listed.insert(*codec);
  }
  // Throwing, not returning an empty probe, makes decide report no decision and store nothing, so
  // the next request tries again.
  if (probe.listed.empty()) throw std::runtime_error("the receiver lists no video codecs");
  probe.host = CodecHost::other;
  co_return probe;
}

Task<std::optional<VideoCodec>> VideoCodecChoice::applyTo(PreferenceSetter setPreferences,
                                                          Task<std::optional<VideoCodec>> decision) {
  const Decision codec = co_await std::move(decision);
  // No decision means the setter is not called, leaving the transceiver's preferences untouched.
  if (!codec) co_return std::nullopt;
  const std::string label(codecLabel(*codec));
  try {
    const auto preferences = orderVideoCodecs(receiverCapabilities_("video"), *codec);
    if (!preferences) {
      logLine("no " + label + " or H.264 among the receiver codecs; offering as before");
      co_return std::nullopt;
    }
    const std::vector<CodecCapability> offered = setPreferences(*preferences);
    // Named as the offer carries them: entries the transceiver could not take are said to be left out.
    std::string mimeTypes;
    std::string leftOut;
    // Walks both lists together, relying on offered being a subsequence of the preferences in the
    // same order. With AV1, H264, rtx preferred and AV1, H264 offered, next reaches 2, and rtx
    // finds no partner and lands in leftOut.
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
  // Each callback holds its own copy of the store handle, so the result does not refer to the
  // parameter after this returns.
  return {[store](std::string key) { return store.read(std::move(key)); },
          [store](std::string key, std::string value) { return store.write(std::move(key), std::move(value)); },
          [store](std::string key) { return store.remove(std::move(key)); }};
}

void VideoCodecChoice::setProbe(Probe probe) {
  // An empty function restores the built-in probe, so probe_ is always callable.
  probe_ = probe ? std::move(probe) : Probe([this] { return probeHost(); });
}

// Affects both the default probe and applyTo, which read the same source; an empty function brings
// back the default one.
void VideoCodecChoice::setReceiverCapabilities(ReceiverCapabilities capabilities) {
  receiverCapabilities_ = capabilities ? std::move(capabilities) : ReceiverCapabilities(defaultReceiverCapabilities);
}

}  // namespace zelvo::api
