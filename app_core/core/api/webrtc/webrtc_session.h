#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/api/video_codec.h"
#include "core/api/webrtc/frame_reassembler.h"
#include "core/api/webrtc/frame_sink.h"
#include "core/api/webrtc/input_sender.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/task.h"
#include "core/util/event_stream.h"
#include "core/util/gptr.h"

typedef struct _GstWebRTCDataChannel GstWebRTCDataChannel;
typedef struct _GstWebRTCRTPTransceiver GstWebRTCRTPTransceiver;

namespace zelvo::api {

class GatewayConnection;

struct WebRtcOptions {
  // Gather and accept only 127.0.0.1 candidates, no TCP, no STUN/TURN (tests on one machine).
  bool keepIceOnLoopback = false;
  // The element description the sound ends in.
  std::string audioSink = "autoaudiosink";
};

// The receive-only media session on webrtcbin: offers through the gateway link, shows the phone's picture on a
// FrameSink, plays its sound, sends input on "input" and joins "frames" pictures. Main thread only; every
// webrtcbin callback is handed to the main context before it touches the session.
class WebRtcSession {
 public:
  WebRtcSession(GatewayConnection& link, FrameSink& sink, WebRtcOptions options = {});
  ~WebRtcSession();
  WebRtcSession(const WebRtcSession&) = delete;
  WebRtcSession& operator=(const WebRtcSession&) = delete;

  // The GStreamer elements the session needs that this machine lacks (empty when all are there).
  static std::vector<std::string> missingElements(const WebRtcOptions& options = {});

  // Builds the pipeline, sends the offer with the chosen video codec and applies the answer. Throws when an element
  // is missing, webrtcbin refuses, or the link fails.
  Task<void> open();
  // Sends one input message on "input" (dropped while it is not open; moves shed while it is backed up).
  void sendInput(const nlohmann::ordered_json& message);
  void setMuted(bool muted);
  // Stops the pipeline and lets go of everything; idempotent.
  void dispose();

  bool isInputOpen() const;
  std::optional<VideoCodec> videoCodec() const { return videoCodec_; }
  int framesShown() const { return framesShown_; }
  int skippedFrames() const;
  const InputSender& inputSender() const { return inputSender_; }

  // Each picture the phone sent whole on "frames".
  EventStream<std::vector<std::uint8_t>> pictures;

 private:
  struct Shared;
  class ChannelInput;

  void build();
  void addReceivers();
  Task<std::string> createOffer();
  void applyAnswer(const std::string& sdp);
  void addRemoteCandidate(const nlohmann::json& candidate);
  void deliverFrame();
  void adoptFramesChannel(GPtr<GstWebRTCDataChannel> channel);
  void onFramesMessage(GBytes* bytes);

  static void onPadAdded(GstElement* webrtc, GstPad* pad, gpointer data);

  GatewayConnection& link_;
  FrameSink& sink_;
  WebRtcOptions options_;
  GPtr<GstElement> pipeline_;
  GstElement* webrtc_ = nullptr;
  GstWebRTCRTPTransceiver* videoTransceiver_ = nullptr;
  GPtr<GstWebRTCDataChannel> input_;
  GPtr<GstWebRTCDataChannel> frames_;
  std::unique_ptr<ChannelInput> inputChannel_;
  std::unique_ptr<Completer<std::string>> offerWait_;
  std::shared_ptr<Shared> shared_;
  InputSender inputSender_;
  FrameReassembler reassembler_;
  std::optional<VideoCodec> videoCodec_;
  int framesShown_ = 0;
  bool disposed_ = false;
  AliveGuard alive_;
};

}  // namespace zelvo::api
