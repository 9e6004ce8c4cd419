/*
 * Runs one media session from start to teardown on the main thread. `start` builds the pipeline,
 * settles the video codec, makes the input channel and trades an offer for the gateway's answer,
 * checking after each wait that the session still exists. Library events then arrive as posted
 * work and drive the logs, sound, pictures and signals. A session parked early gets as far as its
 * offer and holds it back until `unpark`. Disposal silences the session at once but hands the
 * pipeline to a Retiring object, which closes it later so as not to disturb another session that
 * is opening.
 */
#include "core/api/webrtc/webrtc_session.h"

#include <mutex>

#include "core/api/api_config.h"
#include "core/api/gateway/gateway_connection.h"
#include "core/api/video_codec_caps.h"
#include "core/api/video_codec_choice.h"
#include "core/api/webrtc/nice_agent.h"
#include "core/api/webrtc/sdp_facts.h"
#include "core/api/webrtc/streaming_memory.h"
#include "core/api/webrtc/webrtc_media_shared.h"
#include "core/platform/inert_adapters.h"
#include "core/util/async/spawn.h"
#include "core/util/async/timer.h"
#include "core/util/async/with_timeout.h"
#include "core/util/debug_log.h"

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;


// Counts connections not yet closed: raised by Retiring's constructor and lowered once in its
// close. It is a plain int, so both must stay on one thread.
int& retiringConnections() {
  static int count = 0;
  return count;
}

nlohmann::json iceServersOf(const ApiStreamSession& session) {
  nlohmann::json servers = nlohmann::json::array();
  for (const auto& server : session.iceServers()) servers.push_back(*server);
  return servers;
}

Task<std::string> answerOf(Future<std::string> answer) { co_return co_await answer; }

}  // namespace

// A disposed session's connection on its way out: closed by `retire`, or at the latest when this is dropped.
struct WebRtcSession::Retiring {
  Clock* clock = nullptr;
  // Used only as a key for AudioMode; the session may be gone by the time of closing, so it must
  // never be dereferenced.
  const void* owner = nullptr;
  GPtr<GstElement> pipeline;
  GstElement* webrtc = nullptr;
  GPtr<GstWebRTCDataChannel> input;
  GPtr<GstWebRTCDataChannel> frames;
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  // Kept until the pipeline has stopped: the library's handlers point at it.
  std::shared_ptr<Shared> shared;
  bool closed = false;

  Retiring() { ++retiringConnections(); }
  ~Retiring() { close(); }
  Retiring(const Retiring&) = delete;
  Retiring& operator=(const Retiring&) = delete;

  // Takes effect once, whether through retire or the destructor. The order matters: the input
  // channel is closed while the pipeline still runs, the pipeline is stopped, and only then are
  // handlers disconnected and references dropped, so no streaming thread can use what is being
  // released.
  void close() {
    if (std::exchange(closed, true)) return;
    --retiringConnections();
    if (input) gst_webrtc_data_channel_close(input.get());
    if (pipeline && gst_element_set_state(pipeline.get(), GST_STATE_NULL) == GST_STATE_CHANGE_FAILURE) {
      debugLog(kWebRtcArea, "closing a retired connection failed (the pipeline did not stop)");
    }
    // Stopped: the streaming threads are joined, so no handler runs after this.
    if (webrtc != nullptr) g_signal_handlers_disconnect_by_data(webrtc, shared.get());
    for (GstWebRTCDataChannel* channel : {input.get(), frames.get()}) {
      if (channel != nullptr) g_signal_handlers_disconnect_by_data(channel, shared.get());
    }
    if (shared) shared->pictureSink.store(nullptr);
    if (transceiver != nullptr) gst_object_unref(transceiver);
    input.reset();
    frames.reset();
    pipeline.reset();
    AudioMode::letSessionGo(owner);
  }
};

WebRtcSession::WebRtcSession(GatewayConnection& link, FrameSink& sink, WebRtcOptions options)
    : WebRtcSession(link, sink, std::move(options), link.memory().clock()) {}

WebRtcSession::WebRtcSession(GatewayConnection& link, FrameSink& sink, WebRtcOptions options, Clock& clock)
    : link_(link), sink_(sink), options_(std::move(options)), clock_(clock), shared_(std::make_shared<Shared>()) {
  // A service on this machine (the local double) has its phones on loopback: other candidates would only reach
  // out of the machine for nothing.
  if (ApiConfig::onThisMachine(options_.serviceUrl)) options_.keepIceOnLoopback = true;
  if (options_.keepIceOnLoopback && options_.keepIceOnAddress.empty()) options_.keepIceOnAddress = "127.0.0.1";
  // Filled in before start connects any handler, so library threads find these fields complete and
  // can read them without a lock.
  shared_->watch = alive_.watch();
  shared_->session = this;
  shared_->audioSink = options_.audioSink;
  roundTripWatch_ = link_.quality.listen([this](std::chrono::microseconds roundTrip, StreamQuality) {
    gatewayRoundTrip_ = roundTrip;
  });
}

WebRtcSession::~WebRtcSession() { disposeNow(); }

std::vector<std::string> WebRtcSession::missingElements(const WebRtcOptions& options) {
  gst_init(nullptr, nullptr);
  // The H.265 elements are not listed, so a machine without them can still start a session.
  std::vector<std::string> names = {"webrtcbin",     "nicesrc",    "nicesink",     "dtlsdec", "sctpdec",
                                    "rtph264depay",  "avdec_h264", "rtpopusdepay", "opusdec", "audioconvert",
                                    "audioresample", "volume",     "videoconvert", "appsink"};
  // Keeps only the element name: "fakesink sync=false" gives "fakesink". Without a space find
  // returns npos and the whole text is taken.
  const std::string sink = options.audioSink.substr(0, options.audioSink.find(' '));
  if (!sink.empty()) names.push_back(sink);
  std::vector<std::string> missing;
  for (const auto& name : names) {
    GstElementFactory* factory = gst_element_factory_find(name.c_str());
    if (factory == nullptr) {
      missing.push_back(name);
    } else {
      gst_object_unref(factory);
    }
  }
  return missing;
}

void WebRtcSession::prepareCertificate() {
  static std::once_flag made;
  std::call_once(made, [] {
    gst_init(nullptr, nullptr);
    // The first DTLS element of the process generates the certificate every later connection shares.
    if (GstElement* dtls = gst_element_factory_make("dtlsdec", nullptr)) gst_object_unref(gst_object_ref_sink(dtls));
  });
}

// Starts with the servers remembered for this client instead of waiting for a stream session; the
// session's own list can follow through updateIceServers.
Task<void> WebRtcSession::open() {
  nlohmann::json session = nlohmann::json::object();
  const nlohmann::json& servers = link_.memory().iceServers.seeded();
  if (!servers.is_null()) session["ice_servers"] = servers;
  ApiStreamSession seeded(std::move(session));  // named: GCC 12 copies temporaries in co_await bitwise
  co_await start(std::move(seeded));
}

Task<void> WebRtcSession::start(ApiStreamSession session) {
  // Taken before the first wait, because `this` may be destroyed during any of them.
  auto alive = alive_.watch();
  if (disposed_) throw std::runtime_error("webrtc session disposed while starting");
  if (pipeline_) throw std::logic_error("webrtc session started twice");
  if (auto missing = missingElements(options_); !missing.empty()) {
    std::string names;
    for (const auto& name : missing) names += (names.empty() ? "" : ", ") + name;
    throw std::runtime_error("missing GStreamer elements: " + names);
  }
  // Ended by the first shown picture, a failed or closed connection, or disposal; until then
  // retired connections wait with their teardown.
  openingWindow_.begin(clock_);
  startedAt_ = clock_.monotonicNow();
  diagnostics_.start();
  if (!parked_) AudioMode::letSessionGo();
  prepareCertificate();

  // Servers given through updateIceServers before the start win over those in the stream session.
  nlohmann::json servers = ownIceServers_ ? *ownIceServers_ : iceServersOf(session);
  serversInUse_ = servers;
  build(servers);
  link_.onRemoteCandidate = [this](const nlohmann::json& payload) { addRemoteCandidate(payload); };
  link_.holdIceForOffer();
  addReceivers();
  VideoCodecChoice& codecs = link_.memory().codecChoice;
  videoCodec_ = co_await codecs.applyTo(
      [this](const std::vector<CodecCapability>& preferences) {
        return setCodecPreferences(videoTransceiver_, preferences);
      },
      codecs.current());
  // `alive` is tested first: if the session is gone, reading disposed_ would touch freed memory.
  if (!alive || disposed_) throw std::runtime_error("webrtc session disposed while starting");
  // Made before the offer so that it carries the data section.
  createInputChannel();

  const std::string offer = co_await createOffer();
  if (!alive || disposed_) throw std::runtime_error("webrtc session disposed while starting");
  // Set while the session is parked. Disposal completes the hold as well, hence the check after
  // the wait. Gathering goes on meanwhile, so an offer held back can carry more candidates.
  if (offerHold_) {
    Future<void> hold = offerHold_->future();
    co_await hold;
    if (!alive || disposed_) throw std::runtime_error("webrtc session disposed while parked");
  }
  // The applied description carries the candidates gathered meanwhile.
  std::string text = offer;
  try {
    if (auto current = currentLocalDescription()) text = std::move(*current);
  } catch (const std::exception& error) {
    debugLog(kWebRtcArea, std::string("local description unavailable (") + error.what() + ")");
  }
  logOffer(text);
  const std::string answer = co_await awaitAnswer(std::move(text));
  if (!alive || disposed_) throw std::runtime_error("webrtc session disposed while starting");
  recordStep("answer");
  iceLog("answer received, " + std::to_string(candidateLines(answer)) + " candidates in it");
  applyAnswer(answer);
  recordStep("applied");
  iceLog("answer applied");
  spawn(std::string(kWebRtcArea), "watching the first checks", watchFirstChecks(), alive_.token());
  logAnswer(answer);
}

Task<std::string> WebRtcSession::awaitAnswer(std::string offer) {
  std::optional<std::string> codec;
  if (videoCodec_) codec = std::string(codecWireName(*videoCodec_));
  Future<std::string> answer = link_.negotiate(std::move(offer), std::move(codec));
  try {
    co_return co_await withTimeout(kAnswerLimit, answerOf(answer), clock_);
  } catch (const Cancelled& cancelled) {
    // Only the expired limit becomes a WebRtcTimeout; a cancellation from outside is passed on
    // unchanged. The 15s in the message is fixed text, not taken from kAnswerLimit.
    if (!cancelled.timedOut()) throw;
  }
  throw WebRtcTimeout("gateway did not answer the offer within 15s");
}

void WebRtcSession::logOffer(const std::string& offer) {
  debugLog(kWebRtcArea, std::string("playout-delay extension ") + (mentionsPlayoutDelay(offer) ? "offered" : "NOT offered"));
  debugLog(kWebRtcArea, "congestion feedback offered " + congestionFeedbackSummary(offer));
  iceLog("offer handed to the gateway, " + std::to_string(candidateLines(offer)) + " candidates in it");
}

void WebRtcSession::logAnswer(const std::string& answer) {
  debugLog(kWebRtcArea, std::string("audio in the answer: ") + (hasAudio(answer) ? "yes" : "no"));
  debugLog(kWebRtcArea, "answer congestion feedback " + congestionFeedbackSummary(answer) + ", playout-delay " +
                      (mentionsPlayoutDelay(answer) ? "yes" : "NO"));
  const bool video = GatewayConnection::mediaForAnswer(answer) == StreamMedia::videoTrack;
  debugLog(kWebRtcArea, std::string("answer applied (") + (video ? "videoTrack" : "pngFrames") + ")");
}

void WebRtcSession::recordStep(const std::string& step) { openSteps_.emplace(step, clock_.monotonicNow()); }

void WebRtcSession::iceLog(const std::string& text) { diagnostics_.log(text); }

// Parking.

void WebRtcSession::park() {
  if (parked_) return;
  parked_ = true;
  videoHeld_ = true;
  // start waits on this once its offer is made; parking after that point no longer delays the
  // offer.
  offerHold_.emplace();
  AudioMode::holdSession(this);
}

// The offer is released first so that start can continue. A sound track that came while parked was
// left muted, so its warm-up begins now. videoHeld_ must be false before deliverFrame, which
// otherwise returns without a picture; the call shows the picture kept in the sink even when no
// new one is coming.
void WebRtcSession::unpark() {
  if (!parked_ || disposed_) return;
  parked_ = false;
  releaseOffer();
  AudioMode::letSessionGo(this, audioTrack_);
  if (audioTrack_) warmAudioUp();
  videoHeld_ = false;
  debugLog(kWebRtcArea, "taken over, picture and sound on");
  deliverFrame();
}

void WebRtcSession::releaseOffer() {
  if (!offerHold_) return;
  auto hold = std::move(*offerHold_);
  offerHold_.reset();
  hold.complete();
}

// ICE servers.

void IceServerMemory::seed(const nlohmann::json& servers) {
  if (updated_ || !servers.is_array() || servers.empty()) return;
  seeded_ = servers;
}

// Takes any list, even an empty one, unlike seed: after an empty update, open passes on that empty
// list rather than the earlier seed.
void IceServerMemory::update(const nlohmann::json& servers) {
  seeded_ = servers;
  updated_ = true;
}

void WebRtcSession::updateIceServers(const nlohmann::json& servers) {
  ownIceServers_ = servers;
  link_.memory().iceServers.update(servers);
  // Compared as text: nlohmann::json sorts object keys, so only the content and the order of the
  // list count. Before start there is nothing to reconfigure, and start picks up ownIceServers_.
  if (!pipeline_ || disposed_ || !serversInUse_ || serversInUse_->dump() == servers.dump()) return;
  const nlohmann::json previous = *serversInUse_;
  serversInUse_ = servers;
  try {
    applyIceUris(servers);
    debugLog(kWebRtcArea, "ICE servers changed since the last session; reconfigured");
  } catch (const std::exception& error) {
    debugLog(kWebRtcArea, std::string("could not reconfigure ICE servers (") + error.what() + ")");
    // Put back so that the same list is tried again at the next update instead of passing as
    // already in use.
    serversInUse_ = previous;
    try {
      applyIceUris(previous);
    } catch (const std::exception&) {
      // The previous list was taken before; nothing more to put back.
    }
  }
}

nlohmann::json WebRtcSession::configuration(const nlohmann::json& servers) {
  return {{"iceServers", servers},
          {"sdpSemantics", "unified-plan"},
          {"iceCandidatePoolSize", 1},
          {"bundlePolicy", "max-bundle"}};
}

// Input and sound.

void WebRtcSession::sendInput(const nlohmann::ordered_json& message) {
  if (disposed_) return;
  inputSender_.send(message, inputChannel_.get(), parked_ || link_.isParked());
}

bool WebRtcSession::isInputOpen() const { return inputChannel_ && inputChannel_->isOpen(); }

void WebRtcSession::setAudioMuted(bool muted) {
  // Remembered even when there is no live sound yet; the warm-up timer then applies it.
  audioMuted_ = muted;
  if (!audioTrack_ || !audioLive_) return;
  setAudioEnabled(!muted);
  debugLog(kWebRtcArea, std::string("audio ") + (muted ? "muted" : "unmuted"));
}

void WebRtcSession::setInCall(bool inCall) {
  if (inCall == inCall_) return;
  inCall_ = inCall;
  debugLog(kWebRtcArea, std::string("phone ") + (inCall ? "on a call" : "off the call"));
}

// Keeps new sound muted for kAudioWarmUp and then applies the latest mute setting, so muting
// during the warm-up is honoured. The old timer is cancelled first, so a repeated call starts the
// wait anew.
void WebRtcSession::warmAudioUp() {
  setAudioEnabled(false);
  audioWarmTimer_.cancel();
  audioWarmTimer_ = clock_.startTimer(kAudioWarmUp, [this] {
    audioLive_ = true;
    if (disposed_) return;
    setAudioEnabled(!audioMuted_);
    debugLog(kWebRtcArea, std::string("audio live") + (audioMuted_ ? " (muted)" : ""));
  });
}

// Library events, on the main thread.

void WebRtcSession::onConnectionState(PeerConnectionState state) {
  // Can also run after disposal, because it is posted with postAlways, so the signal is emitted
  // only while the session is not disposed.
  debugLog(kWebRtcArea, stateName(state));
  lastConnectionState_ = state;
  if (state == PeerConnectionState::connected && !connectedAt_) connectedAt_ = clock_.monotonicNow();
  if (state == PeerConnectionState::failed || state == PeerConnectionState::closed) openingWindow_.end();
  if (!disposed_) connectionState.emit(state);
}

void WebRtcSession::onIceState(IceConnectionState state) {
  iceLog(std::string(stateName(state)));
  lastIceState_ = state;
  // webrtcbin may go from checking straight to completed, which is connected as well.
  const bool connected = state == IceConnectionState::connected || state == IceConnectionState::completed;
  // Once per session: a later drop and reconnect neither relaxes the checks nor logs the pairs
  // again.
  if (connected && !iceConnectedOnce_) {
    iceConnectedOnce_ = true;
    recordStep("ice");
    relaxIceChecks(webrtc_);
    spawn(std::string(kWebRtcArea), "logging the candidate pairs", logPairs(), alive_.token());
  }
  if (!disposed_) iceConnectionState.emit(state);
}

void WebRtcSession::onDataChannel(const std::string& label) { debugLog(kWebRtcArea, "data channel \"" + label + "\""); }

void WebRtcSession::onFramesMessage(GBytes* bytes) {
  if (disposed_ || parked_) return;
  GPtr<GBytes> whole = reassembler_.add(bytes);
  if (!whole) return;
  gsize size = 0;
  const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(whole.get(), &size));
  if (++framesJoined_ == 1) debugLog(kWebRtcArea, "first frame (" + std::to_string(size) + " bytes)");
  frames.emit(std::vector<std::uint8_t>(data, data + size));
}

void WebRtcSession::onAudioTrack() {
  audioTrack_ = true;
  if (parked_) {
    setAudioEnabled(false);
  } else {
    warmAudioUp();
  }
  debugLog(kWebRtcArea, "audio track attached");
  audioTrackReady.emit(true);
}

void WebRtcSession::onVideoTrack() {
  recordStep("track");
  debugLog(kWebRtcArea, "video track attached, waiting for first frame");
}

void WebRtcSession::announce(const std::string& via) {
  if (disposed_ || videoTrackReady.isClosed()) return;
  recordStep("frame");
  debugLog(kWebRtcArea, "video is rendering (via " + via + ")");
  // The picture is up, so retired connections waiting for this window may close. Size changes come
  // here too, and each emits videoTrackReady again.
  openingWindow_.end();
  videoTrackReady.emit();
}

// Disposing and retiring.

Task<void> WebRtcSession::dispose() {
  disposeNow();
  co_return;
}

void WebRtcSession::disposeNow() {
  if (disposed_) return;
  // Set first: work already handed to post is dropped from here on, and a nested call returns at
  // once.
  disposed_ = true;
  releaseHostMedia();
  statsWaits_.clear();
  releaseOffer();
  openingWindow_.end();
  audioWarmTimer_.cancel();
  link_.onRemoteCandidate = nullptr;
  // The reply's posted work will not run any more, so a waiting createOffer has to be failed here
  // or it would never resume.
  if (offerWait_ && !offerWait_->isCompleted()) {
    offerWait_->fail(std::make_exception_ptr(std::runtime_error("webrtc session disposed while starting")));
  }

  // Done before the pipeline is moved out, since setAudioEnabled needs it: the pipeline runs on
  // until it is retired, but must fall silent now.
  setAudioEnabled(false);
  audioTrack_ = false;

  auto retiring = std::make_unique<Retiring>();
  retiring->clock = &clock_;
  retiring->owner = this;
  retiring->pipeline = std::move(pipeline_);
  retiring->webrtc = std::exchange(webrtc_, nullptr);
  retiring->input = std::move(input_);
  retiring->frames = std::move(framesChannel_);
  retiring->transceiver = std::exchange(videoTransceiver_, nullptr);
  retiring->shared = shared_;
  inputChannel_.reset();
  if (!retiring->pipeline) {
    // Never started: dropping it runs close at once, which restores the count and lets the audio
    // mode go.
    retiring.reset();
  } else {
    // Spawned without the session's token, so the retirement can outlive the session.
    spawn(std::string(kWebRtcArea), "retiring a connection", retire(std::move(retiring)));
  }

  if (!audioTrackReady.isClosed()) audioTrackReady.close();
  frames.close();
  connectionState.close();
  iceConnectionState.close();
  videoTrackReady.close();
  inputOpened.close();
  debugLog(kWebRtcArea, "disposed");
}

int WebRtcSession::retiringCount() { return retiringConnections(); }

Task<void> WebRtcSession::retire(std::unique_ptr<Retiring> retiring) {
  // Uses the clock and the connection it was given, not the session, which may be gone. If the
  // wait is abandoned, destroying the coroutine drops `retiring`, and its destructor closes the
  // connection.
  co_await sleepFor(retireAfter, *retiring->clock);
  // Never while another session is opening: its first moments must not share the machine with a teardown.
  co_await OpeningWindow::allClosed();
  retiring->close();
}

}  // namespace zelvo::api
