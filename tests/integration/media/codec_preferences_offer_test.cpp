/*
 * Checks the video codec preferences by the SDP that a real webrtcbin writes from them. The helper
 * builds an element, adds one receive-only transceiver, sets the preferences and then asks for an
 * offer, in that order, because the offer is written from what the transceiver holds at that
 * moment. The test takes the payload types from the "m=video" line and compares their order, then
 * looks for the lines that belong to them.
 */
#include <gst/gst.h>
// webrtcbin's library API is marked unstable in GStreamer 1.22.
#ifndef GST_USE_UNSTABLE_API
#define GST_USE_UNSTABLE_API
#endif
#include <gst/webrtc/webrtc.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/api/video_codec.h"
#include "core/api/video_codec_caps.h"
#include "core/api/video_codec_receiver.h"
#include "core/util/gptr.h"

namespace zelvo::api {
namespace {

// The offer webrtcbin makes for a receive-only video transceiver with our preferences.
std::string offerWith(const std::vector<CodecCapability>& preferences) {
  // A new element has a floating reference; sinking it makes the reference GPtr holds a real one.
  GPtr<GstElement> webrtc(GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("webrtcbin", nullptr))));
  if (!webrtc) return "";
  // webrtcbin starts its own thread on the way to READY. That thread answers create-offer, so the
  // wait below needs no main loop.
  gst_element_set_state(webrtc.get(), GST_STATE_READY);
  GstWebRTCRTPTransceiver* transceiver = nullptr;
  g_signal_emit_by_name(webrtc.get(), "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, nullptr,
                        &transceiver);
  setCodecPreferences(transceiver, preferences);
  // The signal returned a reference of our own, which is given back here; webrtcbin keeps the
  // transceiver.
  gst_object_unref(transceiver);

  GstPromise* promise = gst_promise_new();
  g_signal_emit_by_name(webrtc.get(), "create-offer", nullptr, promise);
  gst_promise_wait(promise);
  std::string sdp;
  const GstStructure* reply = gst_promise_get_reply(promise);
  GstWebRTCSessionDescription* offer = nullptr;
  // The reply belongs to the promise, but the offer taken from it is a copy and is freed
  // separately. Without a reply or an offer the result is "", which the test treats as a failure.
  if (reply != nullptr) gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
  if (offer != nullptr) {
    gchar* text = gst_sdp_message_as_text(offer->sdp);
    sdp = text;
    g_free(text);
    gst_webrtc_session_description_free(offer);
  }
  gst_promise_unref(promise);
  gst_element_set_state(webrtc.get(), GST_STATE_NULL);
  return sdp;
}

TEST(CodecPreferencesOffer, OffersH264FirstWithEveryPayloadTypeOnce) {
  gst_init(nullptr, nullptr);
  const auto preferences = orderVideoCodecs(receiverCodecs("video"), VideoCodec::h264);
  ASSERT_TRUE(preferences);
  const std::string sdp = offerWith(*preferences);
  ASSERT_FALSE(sdp.empty());

  const auto line = sdp.find("m=video ");
  ASSERT_NE(line, std::string::npos) << sdp;
  // Just the media line, up to its line end: "m=video", port, protocol, then the payload types by
  // preference, such as 96 97.
  std::istringstream formats(sdp.substr(line, sdp.find("\r\n", line) - line));
  std::vector<std::string> payloads;
  for (std::string word; formats >> word;) payloads.push_back(word);
  // Five words are the three leading ones and two payload types, so the erase and the two indexes
  // below stay in range.
  ASSERT_GE(payloads.size(), 5U) << sdp;
  payloads.erase(payloads.begin(), payloads.begin() + 3);  // "m=video", port, protocol
  EXPECT_EQ(std::set<std::string>(payloads.begin(), payloads.end()).size(), payloads.size())
      << "a payload type used twice: " << sdp;
  EXPECT_EQ(payloads[0], "96") << "H.264 first, in the list's order";
  EXPECT_EQ(payloads[1], "97");

  EXPECT_NE(sdp.find("a=rtpmap:96 H264/90000"), std::string::npos) << sdp;
  EXPECT_NE(sdp.find("a=fmtp:96 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42e01f"),
            std::string::npos)
      << sdp;
  EXPECT_NE(sdp.find("a=rtpmap:97 H264/90000"), std::string::npos) << sdp;
  EXPECT_NE(sdp.find("a=rtcp-fb:96 nack pli"), std::string::npos) << sdp;
  // webrtcbin adds the feedback line itself; the extension that makes it usable comes from the preferences.
  EXPECT_NE(sdp.find("a=rtcp-fb:96 transport-cc"), std::string::npos) << sdp;
  const std::string extension = "a=extmap:3 " + std::string(kTransportWideCcUri) + "\r\n";
  ASSERT_NE(sdp.find(extension), std::string::npos) << sdp;
  // Searching from one past the first hit finds a second mapping of the same id, whatever it maps
  // to.
  EXPECT_EQ(sdp.find("a=extmap:3", sdp.find(extension) + 1), std::string::npos) << "mapped once: " << sdp;
  // The other codecs must be missing altogether, not merely ranked after H.264.
  EXPECT_EQ(sdp.find("VP8"), std::string::npos) << sdp;
  EXPECT_EQ(sdp.find("H265"), std::string::npos) << sdp;
}

}  // namespace
}  // namespace zelvo::api
