#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/local_store.h"
#include "core/api/video_codec.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"

namespace zelvo::api {

// Where the decision is kept: the local store's read, write and remove. A write may throw; the others should not
// (their failures count as nothing stored).
struct CodecChoiceStore {
  std::function<Task<std::optional<std::string>>(std::string key)> read;
  std::function<Task<void>(std::string key, std::string value)> write;
  std::function<Task<void>(std::string key)> remove;

  // The operations of `store`.
  static CodecChoiceStore in(LocalStore store);
};

// The once-per-machine decision of the video codec to ask the gateway for, shared by every media session of one
// service client. The store, probe and receiver capabilities are the host's unless replaced (tests).
class VideoCodecChoice {
 public:
  static constexpr const char* kStoreKey = "video_codec_choice";

  using Probe = std::function<Task<CodecProbe>()>;
  using ReceiverCapabilities = std::function<std::vector<CodecCapability>(std::string_view kind)>;

  // The decision kept in `store`, dated by `clock` (not owned).
  VideoCodecChoice(CodecChoiceStore store, Clock& clock);
  VideoCodecChoice(const VideoCodecChoice&) = delete;
  VideoCodecChoice& operator=(const VideoCodecChoice&) = delete;

  // The decision: the stored one when its rule is current, else a new one from a probe, stored. One decision at a
  // time: callers while one is in flight share it. None when probing fails.
  Task<std::optional<VideoCodec>> current();
  // The stored decision, none when absent or unreadable.
  Task<std::optional<StoredCodecChoice>> stored();
  Task<void> forget();
  Task<std::optional<VideoCodec>> recheck();

  // The default probe: the codecs the receiver lists; fails with "the receiver lists no video codecs".
  Task<CodecProbe> probeHost();

  // Waits for `decision`, then hands the preference list to `setPreferences`, which sets them on the video
  // transceiver (it may throw) and gives the entries the offer really carries, for the log. Gives the codec whose
  // list was set, none when nothing was set.
  using PreferenceSetter = std::function<std::vector<CodecCapability>(const std::vector<CodecCapability>& preferences)>;
  Task<std::optional<VideoCodec>> applyTo(PreferenceSetter setPreferences, Task<std::optional<VideoCodec>> decision);

  // Set before the first decision; an empty function restores the default.
  void setProbe(Probe probe);
  void setReceiverCapabilities(ReceiverCapabilities capabilities);

 private:
  using Decision = std::optional<VideoCodec>;

  Task<Decision> decide();
  Task<void> settle(Completer<Decision> completer);

  CodecChoiceStore store_;
  Clock& clock_;
  Probe probe_;
  ReceiverCapabilities receiverCapabilities_;
  std::optional<Future<Decision>> inFlight_;
  AliveGuard alive_;
};

}  // namespace zelvo::api
