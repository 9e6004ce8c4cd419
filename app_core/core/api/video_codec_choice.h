#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/local_store.h"
#include "core/api/video_codec.h"
#include "core/util/async/task.h"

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

// The once-per-machine decision of the video codec to ask the gateway for, shared by every media session of the
// process. Static; its process-wide hooks are replaceable for tests and wired once at start-up.
class VideoCodecChoice {
 public:
  VideoCodecChoice() = delete;

  static constexpr const char* kStoreKey = "video_codec_choice";

  // The decision: the stored one when its rule is current, else a new one from a probe, stored. One decision at a
  // time: callers while one is in flight share it. None when probing fails.
  static Task<std::optional<VideoCodec>> current();
  // The stored decision, none when absent or unreadable.
  static Task<std::optional<StoredCodecChoice>> stored();
  static Task<void> forget();
  static Task<std::optional<VideoCodec>> recheck();

  // The default probe: the codecs the receiver lists; fails with "the receiver lists no video codecs".
  static Task<CodecProbe> probeHost();

  // Waits for `decision`, then hands the preference list to `setPreferences`, which sets them on the video
  // transceiver (it may throw) and gives the entries the offer really carries, for the log. Gives the codec whose
  // list was set, none when nothing was set.
  using PreferenceSetter = std::function<std::vector<CodecCapability>(const std::vector<CodecCapability>& preferences)>;
  static Task<std::optional<VideoCodec>> applyTo(PreferenceSetter setPreferences,
                                                 Task<std::optional<VideoCodec>> decision);

  // Process-wide hooks. setStore before the first decision (by default the app's local store);
  // setProbe/setReceiverCapabilities with an empty function restore the defaults.
  using Probe = std::function<Task<CodecProbe>()>;
  using ReceiverCapabilities = std::function<std::vector<CodecCapability>(std::string_view kind)>;
  static void setStore(CodecChoiceStore store);
  static void setProbe(Probe probe);
  static void setReceiverCapabilities(ReceiverCapabilities capabilities);
  // Back to every default and no decision in flight (tests).
  static void resetForTest();
};

}  // namespace zelvo::api
