#pragma once

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/api/dto/stream_session_views.h"
#include "core/api/video_codec.h"
#include "core/api/webrtc/frame_reassembler.h"
#include "core/api/webrtc/frame_sink.h"
#include "core/api/webrtc/host_capture.h"
#include "core/api/webrtc/ice_diagnostics.h"
#include "core/api/webrtc/input_sender.h"
#include "core/api/webrtc/opening_window.h"
#include "core/api/webrtc/stream_timing.h"
#include "core/api/webrtc/webrtc_stats.h"
#include "core/api/webrtc/webrtc_states.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/completer.h"
#include "core/util/async/serial_chain.h"
#include "core/util/async/task.h"
#include "core/util/clock.h"
#include "core/util/event_stream.h"
#include "core/util/gptr.h"
#include "core/util/scoped_connection.h"

typedef struct _GstWebRTCDataChannel GstWebRTCDataChannel;
typedef struct _GstWebRTCRTPTransceiver GstWebRTCRTPTransceiver;

namespace zelvo::api {

class GatewayConnection;

struct WebRtcOptions {
  // Gather and accept only 127.0.0.1 candidates, no TCP (tests on one machine).
  bool keepIceOnLoopback = false;
  // The same on this one address instead (a private network of tests).
  std::string keepIceOnAddress;
  // The base address of the client the phone is reached through: a service on this machine (the local double) keeps
  // the ICE on loopback.
  std::string serviceUrl;
  // The element description the sound ends in.
  std::string audioSink = "autoaudiosink";
  // The viewer's low-latency audio preference (the audio configuration has no effect on this platform).
  bool lowLatencyAudio = false;
  // Where the host microphone and camera are captured from (the machine's devices unless set).
  CaptureSources capture;
};

// The gateway sent no answer in time.
class WebRtcTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The receive-only media session on webrtcbin: offers through the gateway link, shows the phone's picture on a
// FrameSink, plays its sound, sends input on "input" and joins "frames" pictures. The warm-up parks it before
// `start`: the offer then waits for `releaseOffer`, and picture and sound stay held back until `unpark`. A disposed
// session's connection is closed `retireAfter` later, once no session of the process is opening. The ICE servers
// and the codec decision are those of the link's client (its streaming memory). Main thread only; every webrtcbin
// callback is handed to the main context before it touches the session.
class WebRtcSession {
 public:
  static constexpr std::chrono::seconds retireAfter{2};
  static constexpr std::chrono::seconds kAnswerLimit{15};
  static constexpr std::chrono::milliseconds kAudioWarmUp{250};

  // On its link's clock unless handed another.
  WebRtcSession(GatewayConnection& link, FrameSink& sink, WebRtcOptions options = {});
  WebRtcSession(GatewayConnection& link, FrameSink& sink, WebRtcOptions options, Clock& clock);
  ~WebRtcSession();
  WebRtcSession(const WebRtcSession&) = delete;
  WebRtcSession& operator=(const WebRtcSession&) = delete;

  // The GStreamer elements the session needs that this machine lacks (empty when all are there).
  static std::vector<std::string> missingElements(const WebRtcOptions& options = {});
  // Makes the process's DTLS certificate (a few hundred ms of work, once per process) so that the first `start`
  // does not pay for it. Called at start-up; later calls do nothing.
  static void prepareCertificate();
  // Loads and builds once the decoding elements of every stream the session can receive (the first use of the
  // decoder library in a process takes tens of ms), so that the first picture's branch is made without that wait.
  // Called at start-up; later calls do nothing.
  static void prepareDecoders();

  // Negotiates the whole connection with the stream session's ICE servers (unless `updateIceServers` gave some):
  // the offer with the chosen video codec goes through the link and the answer is applied. Fails when an element
  // is missing, webrtcbin refuses, the link fails, no answer comes within kAnswerLimit (WebRtcTimeout), or the
  // session is disposed meanwhile.
  Task<void> start(ApiStreamSession session);
  // `start` with a stream session whose only content is the client's seeded ICE servers.
  Task<void> open();

  // Warm-up: hold the offer, the picture and the sound (before `start`).
  void park();
  // The viewer takes a parked session over: offer released, picture and sound on.
  void unpark();
  // Lets a parked session's offer go to the gateway without unparking it.
  void releaseOffer();

  // Makes `servers` this session's and its client's default; a live connection built with another list is
  // reconfigured.
  void updateIceServers(const nlohmann::json& servers);
  static nlohmann::json configuration(const nlohmann::json& servers);

  // Sends one input message on "input" (dropped while it is not open or the session is parked; moves shed while
  // it is backed up).
  void sendInput(const nlohmann::ordered_json& message);
  int takeSentMoves() { return inputSender_.takeSentMoves(); }
  int staleMoves() const { return inputSender_.staleMoves(); }

  void setAudioMuted(bool muted);
  bool audioMuted() const { return audioMuted_; }
  void setInCall(bool inCall);
  // A still of the picture; this platform has none.
  std::optional<std::vector<std::uint8_t>> captureFrame() const { return std::nullopt; }

  // One reading of the media statistics; none without a connection, once disposed, or when the reading fails.
  Task<std::optional<StreamTiming>> readTiming();
  // "ice" or "ice avg" when the last reading's round trip came from the pair statistics; otherwise none, and any
  // round trip in the reading is the gateway link's own ping.
  const std::optional<std::string>& rttSource() const { return timingCounters_.rttSource; }

  // The host microphone and camera sent upstream. A start gives true when the device is live, false when a stop or a
  // newer start overtook it or the session ended; it fails with "no connection", a capture error, or the gateway not
  // answering the first offer that adds the device. Stops never fail.
  Task<bool> startMic();
  Task<void> stopMic();
  Task<bool> startCamera(CameraRequest request);
  Task<void> stopCamera();
  bool isMicOn() const { return micStream_ != nullptr; }
  bool isCameraOn() const { return cameraStream_ != nullptr; }

  // Ends the session: nothing more is shown, played or fired, the event streams close, and the connection retires.
  Task<void> dispose();
  // Connections of disposed sessions of the process not closed yet.
  static int retiringCount();

  bool isInputOpen() const;
  bool isParked() const { return parked_; }
  bool isVideoHeld() const { return videoHeld_; }
  bool isDisposed() const { return disposed_; }
  std::optional<PeerConnectionState> lastConnectionState() const { return lastConnectionState_; }
  std::optional<IceConnectionState> lastIceState() const { return lastIceState_; }
  // The first time each opening step was reached: "answer", "applied", "ice", "track", "frame".
  const std::map<std::string, MonotonicTime>& openSteps() const { return openSteps_; }
  const std::optional<nlohmann::json>& serversInUse() const { return serversInUse_; }
  std::optional<VideoCodec> videoCodec() const { return videoCodec_; }
  // Pictures out of the video decoder, shown or not.
  int framesDecoded() const;
  // When the first picture left the decoder, and when the peer connection first reported connected (ICE and DTLS
  // done); for the benchmark's account of an open.
  std::optional<MonotonicTime> firstDecodedAt() const;
  // When the video stream's first packet came out of webrtcbin (its library thread, before its decode branch is
  // built and before the "track" step).
  std::optional<MonotonicTime> firstVideoPacketAt() const;
  std::optional<MonotonicTime> connectedAt() const { return connectedAt_; }
  int framesShown() const { return framesShown_; }
  // Pictures replaced by a newer one before the main loop took them.
  int skippedFrames() const;
  int framesJoined() const { return framesJoined_; }
  const InputSender& inputSender() const { return inputSender_; }

  // Each picture the phone sent whole on "frames".
  EventStream<std::vector<std::uint8_t>> frames;
  EventStream<PeerConnectionState> connectionState;
  // The picture is on the sink: at the first frame and at every later size change.
  EventStream<> videoTrackReady;
  EventStream<> inputOpened;
  EventStream<bool> audioTrackReady;
  EventStream<IceConnectionState> iceConnectionState;

 private:
  struct Shared;
  struct Retiring;
  class ChannelInput;

  // Pipeline and library callbacks (webrtc_media.cpp).
  void build(const nlohmann::json& servers);
  void applyIceUris(const nlohmann::json& servers);
  void connectHandlers();
  void addReceivers();
  void createInputChannel();
  Task<std::string> createOffer();
  std::optional<std::string> currentLocalDescription();
  void applyAnswer(const std::string& sdp);
  void addRemoteCandidate(const nlohmann::json& payload);
  void onLocalCandidate(unsigned mline, const std::string& candidate);
  void onConnectionState(PeerConnectionState state);
  void onIceState(IceConnectionState state);
  void onDataChannel(const std::string& label);
  void onFramesMessage(GBytes* bytes);
  void onAudioTrack();
  void onVideoTrack();
  void deliverFrame();
  void announce(const std::string& via);
  void warmAudioUp();
  void setAudioEnabled(bool enabled);
  static void onPadAdded(GstElement* webrtc, GstPad* pad, gpointer data);
  static std::string branchFor(const std::string& encoding, const std::string& audioSink);
  static void noteStream(Shared* shared, GstPad* pad, const std::string& encoding);

  // Statistics and the ICE account (webrtc_session_stats.cpp).
  Task<StatsReports> readStats();
  void onStatsReply(int request, std::optional<StatsReports> reports);
  Task<void> watchFirstChecks();
  Task<void> logPairs();

  // Host microphone and camera (webrtc_session_host.cpp).
  struct HostSender;
  Task<std::unique_ptr<CapturedStream>> capture(CaptureConstraints constraints);
  Task<void> sendTrack(CaptureKind kind);
  Task<void> renegotiate(CaptureKind kind, Completer<void> done);
  Task<void> addSenderAndOffer(CaptureKind kind);
  Task<void> offerSender(CaptureKind kind);
  // Until the sending chain's caps reached webrtcbin's sink pad, the device stopped, or kOfferLimit passed.
  Task<void> sendingCaps(CaptureKind kind, GstPad* sink);
  void endCapsWait(int ticket);
  void endCapsWait(CaptureKind kind);
  void discardSender(HostSender& sender);
  void attach(HostSender& sender, CapturedStream& stream);
  void emptySender(HostSender* sender);
  void releaseHostMedia();

  // Negotiation and lifecycle (webrtc_session.cpp).
  Task<std::string> awaitAnswer(std::string offer);
  void logOffer(const std::string& offer);
  void logAnswer(const std::string& answer);
  void recordStep(const std::string& step);
  void iceLog(const std::string& text);
  void disposeNow();
  static Task<void> retire(std::unique_ptr<Retiring> retiring);

  GatewayConnection& link_;
  FrameSink& sink_;
  WebRtcOptions options_;
  Clock& clock_;
  GPtr<GstElement> pipeline_;
  GstElement* webrtc_ = nullptr;
  GstWebRTCRTPTransceiver* videoTransceiver_ = nullptr;
  GPtr<GstWebRTCDataChannel> input_;
  GPtr<GstWebRTCDataChannel> framesChannel_;
  std::unique_ptr<ChannelInput> inputChannel_;
  std::unique_ptr<Completer<std::string>> offerWait_;
  std::shared_ptr<Shared> shared_;
  InputSender inputSender_;
  FrameReassembler reassembler_;
  std::optional<VideoCodec> videoCodec_;
  std::optional<nlohmann::json> ownIceServers_;
  std::optional<nlohmann::json> serversInUse_;
  bool videoHeld_ = false;
  bool parked_ = false;
  std::optional<Completer<void>> offerHold_;
  bool audioTrack_ = false;
  Timer audioWarmTimer_;
  bool audioLive_ = false;
  bool audioMuted_ = false;
  bool inCall_ = false;
  std::optional<PeerConnectionState> lastConnectionState_;
  std::optional<IceConnectionState> lastIceState_;
  bool disposed_ = false;
  OpeningWindow openingWindow_;
  std::optional<MonotonicTime> startedAt_;
  std::optional<MonotonicTime> connectedAt_;
  std::map<std::string, MonotonicTime> openSteps_;
  std::set<std::string> localCandidateTypes_;
  bool remoteCandidateSeen_ = false;
  bool iceConnectedOnce_ = false;
  std::optional<std::pair<int, int>> shownSize_;
  int framesShown_ = 0;
  int framesJoined_ = 0;
  IceDiagnostics diagnostics_{clock_};
  StreamFacts streamFacts_;
  TimingCounters timingCounters_;
  std::optional<std::chrono::microseconds> gatewayRoundTrip_;
  ScopedConnection roundTripWatch_;
  std::map<int, Completer<StatsReports>> statsWaits_;
  int nextStatsRequest_ = 0;
  std::unique_ptr<HostSender> micSender_;
  std::unique_ptr<HostSender> cameraSender_;
  std::unique_ptr<CapturedStream> micStream_;
  std::unique_ptr<CapturedStream> cameraStream_;
  int micGeneration_ = 0;
  int cameraGeneration_ = 0;
  std::optional<Completer<void>> capsWait_;
  std::optional<CaptureKind> capsWaitKind_;
  int capsTicket_ = 0;
  SerialChain renegotiations_{"webrtc"};
  AliveGuard alive_;
};

}  // namespace zelvo::api
