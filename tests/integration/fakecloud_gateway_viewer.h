#pragma once

// A minimal receive-only viewer for the gateway tests: a WebSocket to "/v1/connect" and a webrtcbin that offers
// H.264 and Opus (receive only) with an "input" channel, decodes the picture and reads the phone's frame stamps.

#include <libsoup/soup.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/async/alive_guard.h"
#include "phone/glib_handles.h"
#include "phone/webrtc_api.h"

namespace zelvo::fakecloud::test {

class TestViewer {
 public:
  TestViewer();
  ~TestViewer();
  TestViewer(const TestViewer&) = delete;
  TestViewer& operator=(const TestViewer&) = delete;

  void connect(const std::string& url);
  void send(std::string_view type, nlohmann::json payload = nlohmann::json::object());
  // Builds the peer connection and sends the offer.
  void offer();
  void sendInput(const std::string& text);
  // Sends a test tone ("audio") or picture ("video") upstream, as the host microphone or camera, and offers again.
  void addHostTrack(std::string_view kind);
  int answersReceived() const;

  bool isOpen() const { return open_; }
  bool isClosed() const { return closed_; }
  bool failedToConnect() const { return failed_; }
  int closeCode() const { return closeCode_; }
  // Every gateway message, whole, in order.
  const std::vector<nlohmann::json>& messages() const { return messages_; }
  const nlohmann::json* firstOfType(std::string_view type) const;
  std::vector<std::string> remoteCandidates() const;

  bool isInputOpen() const { return inputOpen_; }
  int framesDecoded() const { return framesDecoded_; }
  // RTP packets of the phone's sound.
  int audioBuffers() const { return audioBuffers_; }
  // Glass-to-glass ages of the decoded pictures that carried a readable stamp.
  const std::vector<std::chrono::microseconds>& stampAges() const { return stampAges_; }
  // Raw messages of the phone's "frames" channel.
  const std::vector<std::vector<std::uint8_t>>& frameChunks() const { return frameChunks_; }

 private:
  void sendOffer();
  void handle(const nlohmann::json& message);
  void onClosed();
  static void onPadAdded(GstElement* webrtc, GstPad* pad, gpointer self);

  GPtr<SoupSession> session_;
  GPtr<SoupWebsocketConnection> socket_;
  GPtr<GCancellable> cancellable_;
  GPtr<GstElement> pipeline_;
  GstElement* webrtc_ = nullptr;
  GPtr<GstWebRTCDataChannel> input_;
  GPtr<GstWebRTCDataChannel> frames_;
  bool open_ = false;
  bool closed_ = false;
  bool failed_ = false;
  int closeCode_ = 0;
  bool inputOpen_ = false;
  int framesDecoded_ = 0;
  int audioBuffers_ = 0;
  std::vector<nlohmann::json> messages_;
  std::vector<std::chrono::microseconds> stampAges_;
  std::vector<std::vector<std::uint8_t>> frameChunks_;
  // Work handed from library threads to the loop is dropped once this goes (stop those threads first).
  std::optional<AliveGuard> posting_{std::in_place};
  const AliveWatch postingWatch_ = posting_->watch();  // read by library threads, also after posting_ went
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace zelvo::fakecloud::test
