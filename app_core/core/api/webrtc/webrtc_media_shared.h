#pragma once

// Internal to the media session's files: what webrtcbin's threads may reach, and the adapters over its objects.

#ifndef GST_USE_UNSTABLE_API
#define GST_USE_UNSTABLE_API
#endif
#include <gst/webrtc/webrtc.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/api/webrtc/webrtc_session.h"
#include "core/util/async/main_context.h"
#include "core/util/debug_log.h"

namespace zelvo::api {

// The log area of the media session and its host.
inline constexpr std::string_view kWebRtcArea = "webrtc";

// Reached from library threads: the session behind a watch, and the picture hand-off counters.
struct WebRtcSession::Shared {
  AliveWatch watch;
  WebRtcSession* session = nullptr;
  std::atomic<bool> framePending{false};
  std::atomic<int> skipped{0};
  std::atomic<int> decoded{0};
  std::atomic<std::int64_t> firstDecodedMicros{0};  // monotonic; 0 until the first picture is decoded
  std::atomic<std::int64_t> firstVideoMicros{0};    // monotonic; 0 until the video stream's first packet
  std::atomic<GstElement*> pictureSink{nullptr};
  std::string audioSink;

  // Hands `work` to the main context; dropped once the session is disposed or gone.
  void post(std::function<void(WebRtcSession&)> work) {
    postToMain(watch, [session = session, work = std::move(work)] {
      if (!session->disposed_) work(*session);
    });
  }
  // The same, but also run on a disposed session that still exists.
  void postAlways(std::function<void(WebRtcSession&)> work) {
    postToMain(watch, [session = session, work = std::move(work)] { work(*session); });
  }
};

// An upstream sender of the host microphone or camera: the encoding chain linked to webrtcbin, and the captured
// source feeding it (none while the device is off). Both live in the session's pipeline.
struct WebRtcSession::HostSender {
  GstElement* chain = nullptr;
  GPtr<GstElement> track;
};

// "input" as the sender sees it. The channel's properties are safe to read from the main thread.
class WebRtcSession::ChannelInput : public InputChannel {
 public:
  explicit ChannelInput(GstWebRTCDataChannel* channel) : channel_(channel) {}
  bool isOpen() const override {
    GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CLOSED;
    g_object_get(channel_, "ready-state", &state, nullptr);
    return state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN;
  }
  std::uint64_t bufferedAmount() const override {
    guint64 amount = 0;
    g_object_get(channel_, "buffered-amount", &amount, nullptr);
    return amount;
  }
  void sendText(const std::string& text) override {
    GError* error = nullptr;
    if (!gst_webrtc_data_channel_send_string_full(channel_, text.c_str(), &error)) {
      debugLog("webrtc", std::string("input not sent: ") + (error != nullptr ? error->message : "unknown error"));
      g_clear_error(&error);
    }
  }

 private:
  GstWebRTCDataChannel* channel_;
};

}  // namespace zelvo::api
