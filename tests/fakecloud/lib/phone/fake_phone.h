#pragma once

// The phone behind the gateway: a webrtcbin that answers the viewer's offer and sends a live test picture (H.264,
// stamped with the monotonic clock) and a tone (Opus). It records what arrives on the "input" channel, can open a
// "frames" channel for still pictures, and takes the host microphone or camera that re-offers add.

#include <gst/gst.h>
#include <gst/sdp/sdp.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/async/alive_guard.h"
#include "phone/glib_handles.h"
#include "phone/offered_codecs.h"
#include "phone/phone_screen.h"
#include "phone/webrtc_api.h"

namespace zelvo::fakecloud {

struct PhoneOptions {
  int width = 720;
  int height = 1280;
  int fps = 30;
  bool sound = true;
  // Answers every offer but never lets its picture or sound go: a phone that connects and shows nothing.
  bool mediaHeld = false;
  // Once an answer is applied, sends a plain PNG still of `stillSize` on "frames" this often, each in another
  // colour (with `mediaHeld`: a phone that shows itself only in stills).
  std::optional<std::chrono::milliseconds> stillsEvery;
  std::pair<int, int> stillSize{90, 160};
  // Bytes of picture per "frames" chunk (the 12-byte header comes on top).
  std::size_t frameChunkSize = 16 * 1024;
  // The phone's screen, already captured and encoded before the offer; none builds one at the first offer.
  std::shared_ptr<PhoneScreen> screen;
};

struct PhoneEvents {
  std::function<void(const std::string& sdp)> answer;
  // A local candidate as the gateway's "ice" payload: {"candidate", "sdpMid", "sdpMLineIndex"}.
  std::function<void(const nlohmann::json& candidate)> candidate;
  // The offer could not be answered; the text says why.
  std::function<void(const std::string& reason)> failed;
  // A text message arrived on "input".
  std::function<void(const std::string& message)> input;
  // A step of the first negotiation and when it happened (monotonic microseconds): "screen" (capture and encoder
  // running), "rtp" (the first picture's packets go to the viewer).
  std::function<void(std::string_view step, std::int64_t atMicros)> step;
};

// Every method runs on the main context; webrtcbin's threads only post to it.
class FakePhone {
 public:
  FakePhone(PhoneOptions options, PhoneEvents events);
  ~FakePhone();
  FakePhone(const FakePhone&) = delete;
  FakePhone& operator=(const FakePhone&) = delete;

  // Makes the process's DTLS certificate now instead of at the first offer.
  static void prepareCertificate();

  // The first offer builds the sending chain with the offer's payload types; later offers renegotiate.
  void handleOffer(const std::string& sdp);
  // A gateway "ice" payload from the viewer. Candidates off 127.0.0.1 are ignored.
  void addRemoteCandidate(const nlohmann::json& payload);

  // Opens the "frames" channel; pictures sent before it is open wait for it.
  void openFrames();
  // Cuts one picture into chunks with the 12-byte header (id, index, count, total size; big-endian).
  void sendPicture(std::span<const std::uint8_t> picture);

  const std::vector<std::string>& inputMessages() const { return inputMessages_; }
  // Media kinds ("audio", "video") of the sections re-offers added (the host microphone and camera), in order;
  // the phone answers them receive-only and takes their media off the wire.
  const std::vector<std::string>& hostSections() const { return hostSections_; }
  // RTP packets of the host's media that reached the phone, by media kind ("audio", "video"). Any thread.
  int hostPacketsReceived(std::string_view kind) const;
  int answersSent() const { return answersSent_; }
  bool isFramesOpen() const { return framesOpen_; }

 private:
  bool buildPipeline(const std::string& sdp);
  void sendOnly(const OfferedCodecs& codecs);
  // The media waits at webrtcbin's door until the first answer is applied: caps that reach webrtcbin between the
  // offer and the answer make it link a transceiver that has no transport yet, and GStreamer 1.22 aborts on that.
  void holdMedia();
  void releaseMedia();
  // Once answered and connected, the screen starts feeding the connection.
  void feedWhenConnected();
  void receiveNewSections(const std::string& sdp);
  void setRemoteOffer(const std::string& sdp);
  void matchOwnVideoProfile(GstSDPMessage* message);
  void createAnswer();
  void applyAnswer(GstWebRTCSessionDescription* answer);
  void sendAnswer(const std::string& sdp);
  // Adds the phone's own stream identifiers to the sending sections of the answer the viewer is given.
  void nameOwnStreams(GstSDPMessage* message) const;
  void sendChunks(std::span<const std::uint8_t> picture);
  void flushPendingPictures();
  void startStills();
  void markFramesOpen();
  void fail(const std::string& reason);

  // Library-thread entry points (they only post to the main context).
  static void onIceCandidate(GstElement* webrtc, guint mline, gchar* candidate, gpointer self);
  static void onDataChannel(GstElement* webrtc, GstWebRTCDataChannel* channel, gpointer self);
  static void onPadAdded(GstElement* webrtc, GstPad* pad, gpointer self);

  PhoneOptions options_;
  PhoneEvents events_;
  GPtr<GstElement> pipeline_;
  GstElement* webrtc_ = nullptr;  // owned by the pipeline
  std::shared_ptr<PhoneScreen> screen_;
  GstElement* screenInput_ = nullptr;  // the appsrc the screen feeds, owned by the pipeline
  bool answered_ = false;   // the first answer is applied
  bool connected_ = false;  // the peer connection is up (ICE and DTLS)
  bool watched_ = false;    // the screen feeds this phone's connection
  GPtr<GstWebRTCDataChannel> input_;
  GPtr<GstWebRTCDataChannel> frames_;
  bool remoteSet_ = false;
  bool negotiating_ = false;
  std::vector<std::string> queuedOffers_;
  std::vector<nlohmann::json> pendingCandidates_;
  std::vector<std::string> answerMids_;
  std::set<std::string> knownMids_;
  std::set<std::string> ownMids_;  // the sections of the first offer: the phone's own
  std::vector<std::string> inputMessages_;
  std::vector<std::string> hostSections_;
  std::vector<std::vector<std::uint8_t>> pendingPictures_;
  std::vector<std::pair<GPtr<GstPad>, gulong>> heldPads_;
  struct OwnSsrcs {
    guint video = 0;
    guint audio = 0;
  } ownSsrcs_;
  bool sendsSound_ = false;
  std::uint32_t nextFrameId_ = 1;
  bool framesOpen_ = false;
  guint framesOpening_ = 0;  // the settle timer after the channel opened
  guint stillsTimer_ = 0;
  int stillsSent_ = 0;
  int answersSent_ = 0;
  std::atomic<int> hostAudioPackets_{0};
  std::atomic<int> hostVideoPackets_{0};
  // Work handed from library threads to the loop is dropped once this goes (stop those threads first).
  std::optional<AliveGuard> posting_{std::in_place};
  const AliveWatch postingWatch_ = posting_->watch();  // read by library threads, also after posting_ went
};

}  // namespace zelvo::fakecloud
