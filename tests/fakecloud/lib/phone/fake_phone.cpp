/*
 * Acts as the phone in a WebRTC call on GStreamer's webrtcbin: it answers a viewer's offers,
 * streams a screen and an optional tone, and can push still pictures over a data channel. An offer
 * goes through handleOffer, receiveNewSections, setRemoteOffer, createAnswer, applyAnswer and
 * sendAnswer, with the steps from setRemoteOffer on chained by webrtcbin's promises; the pipeline
 * is built on the first offer. Promise, signal and probe callbacks arrive on GStreamer's threads,
 * so changes to the negotiation state are posted to the main context through postingWatch_. One
 * negotiation runs at a time, and later offers wait in queuedOffers_. Media stays blocked until
 * the local description is applied, and the screen is attached only once the connection is up as
 * well.
 */
#include "phone/fake_phone.h"

#include <gst/sdp/sdp.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <regex>
#include <utility>

#include "core/util/async/main_context.h"
#include "phone/loopback_ice.h"
#include "phone/still_picture.h"
#include "phone/offered_codecs.h"

namespace zelvo::fakecloud {
namespace {

// Calls `visit` with each of webrtcbin's sink pads (one per sending section).
template <typename Visit>
void forEachSinkPad(GstElement* webrtc, Visit visit) {
  // The pad handed to `visit` is borrowed from `item` and only guaranteed until the reset below. A
  // visitor that wants to keep a pad must take its own reference.
  GstIterator* pads = gst_element_iterate_sink_pads(webrtc);
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(pads, &item) == GST_ITERATOR_OK) {
    visit(static_cast<GstPad*>(g_value_get_object(&item)));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(pads);
}

using SharedChannel = std::shared_ptr<GstWebRTCDataChannel>;

// Takes a reference of its own, so a closure posted to the main context can carry the channel
// after the signal handler has returned. The last copy of the pointer drops it.
SharedChannel shareChannel(GstWebRTCDataChannel* channel) {
  return SharedChannel(static_cast<GstWebRTCDataChannel*>(g_object_ref(channel)),
                       [](GstWebRTCDataChannel* c) { g_object_unref(c); });
}

// Holds a promise until the main context reads its reply.
using SharedPromise = std::shared_ptr<GstPromise>;

// The reply structure belongs to the promise. The closure that reads it later on the main context
// must therefore hold this reference for as long as it uses the reply.
SharedPromise sharePromise(GstPromise* promise) { return SharedPromise(gst_promise_ref(promise), gst_promise_unref); }

// Gives the text of the reply's "error" field. A null reply and a reply without that field both
// give "no reply". gst_structure_get hands out a copy of the error, hence the free here.
std::string describe(const GstStructure* reply) {
  GError* error = nullptr;
  if (reply != nullptr && gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr) && error != nullptr) {
    std::string text = error->message;
    g_error_free(error);
    return text;
  }
  return "no reply";
}

// Compares keys only, so flags such as sendonly, which carry no value, are found in the same way
// as ssrc.
bool hasAttribute(const GstSDPMedia* media, const char* key) {
  for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
    if (g_strcmp0(gst_sdp_media_get_attribute(media, a)->key, key) == 0) return true;
  }
  return false;
}

}  // namespace

// Only stores its arguments. The pipeline, and a screen if none was passed in, are made by the
// first offer.
FakePhone::FakePhone(PhoneOptions options, PhoneEvents events)
    : options_(std::move(options)), events_(std::move(events)) {}

// The order matters. The timers and signal handlers carry a raw `this`, so they go before the
// members they use, and the screen lets go of its appsrc while the pipeline still owns that
// element.
FakePhone::~FakePhone() {
  if (framesOpening_ != 0) g_source_remove(framesOpening_);
  if (stillsTimer_ != 0) g_source_remove(stillsTimer_);
  if (screen_ && screenInput_ != nullptr) screen_->detach(screenInput_);
  if (pipeline_) {
    releaseMedia();
    // Stops every streaming and signalling thread before the guard goes, so nothing posts afterwards.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    // webrtc_ is a borrowed pointer kept alive by pipeline_, so this has to happen while pipeline_
    // is still set.
    g_signal_handlers_disconnect_by_data(webrtc_, this);
  }
  // The channels are held by references of their own and are not covered by the disconnect on
  // webrtc_, so their handlers are removed separately.
  for (GstWebRTCDataChannel* channel : {input_.get(), frames_.get()}) {
    if (channel != nullptr) {
      g_signal_handlers_disconnect_by_data(channel, this);
    }
  }
  posting_.reset();
}

// Starts a negotiation or, while one is running, queues the offer for sendAnswer to take up. A
// failed build returns before negotiating_ is set, so the next offer is not queued behind a
// negotiation that never began.
void FakePhone::handleOffer(const std::string& sdp) {
  if (negotiating_) {
    queuedOffers_.push_back(sdp);
    return;
  }
  if (!pipeline_) {
    if (!buildPipeline(sdp)) return;
    if (events_.step) events_.step("built", g_get_monotonic_time());
  }
  // Has to come before setRemoteOffer: the receiving transceivers must exist when webrtcbin
  // matches the offer's sections to them.
  receiveNewSections(sdp);
  negotiating_ = true;
  setRemoteOffer(sdp);
}

// Builds and starts the sending pipeline with the payload numbers of the first offer. Every false
// return has already been reported through fail().
bool FakePhone::buildPipeline(const std::string& sdp) {
  const OfferedCodecs codecs = findOfferedCodecs(sdp);
  if (!codecs.h264) {
    fail("the offer has no H.264 video");
    return false;
  }
  const std::string videoPt = std::to_string(*codecs.h264);
  // Fixed before the media flows, so that the answer can name them (see nameOwnStreams).
  ownSsrcs_.video = g_random_int_range(1, G_MAXINT32);
  // Sound and picture share one bundled transport, where the SSRC tells the streams apart, so the
  // two must differ. The range starts at 1, so 0 is never drawn.
  do {
    ownSsrcs_.audio = g_random_int_range(1, G_MAXINT32);
  } while (ownSsrcs_.audio == ownSsrcs_.video);
  // A phone whose screen is not running yet (none was started ahead) starts it now, as the old double did.
  screen_ = options_.screen;
  if (!screen_) {
    try {
      screen_ = std::make_shared<PhoneScreen>(options_.width, options_.height, options_.fps);
    } catch (const std::exception& error) {
      fail(error.what());
      return false;
    }
  }
  // The payload number goes into both the payloader and the caps behind it, so that they agree
  // with the offer: if H.264 is offered as 102, both say 102. config-interval=-1 repeats the
  // parameter sets with each IDR picture, so a viewer can begin decoding at any key frame.
  std::string description =
      "webrtcbin name=phone bundle-policy=max-bundle latency=0 "
      "appsrc name=screen is-live=true format=time ! rtph264pay config-interval=-1 aggregate-mode=zero-latency pt=" +
      videoPt + " ssrc=" + std::to_string(ownSsrcs_.video) + " ! application/x-rtp,media=video,encoding-name=H264,clock-rate=90000,payload=" + videoPt +
      " ! phone. ";
  // Sound needs both the option and Opus in the offer. The result is kept because nameOwnStreams
  // must not name an audio stream that is not sent.
  sendsSound_ = options_.sound && codecs.opus;
  if (sendsSound_) {
    const std::string audioPt = std::to_string(*codecs.opus);
    description +=
        "audiotestsrc is-live=true wave=sine volume=0.05 ! audioconvert ! audioresample ! opusenc ! "
        "rtpopuspay pt=" +
        audioPt + " ssrc=" + std::to_string(ownSsrcs_.audio) + " ! application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload=" + audioPt +
        " ! phone. ";
  }
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (error != nullptr) {
    fail(std::string("the phone's pipeline did not build: ") + error->message);
    g_error_free(error);
    // gst_parse_launch can return a partly built pipeline together with an error, so both have to
    // be released.
    if (pipeline != nullptr) {
      gst_object_unref(pipeline);
    }
    return false;
  }
  // The parsed pipeline comes with a floating reference. Sinking it makes pipeline_ its owner.
  pipeline_.reset(static_cast<GstElement*>(gst_object_ref_sink(pipeline)));
  webrtc_ = gst_bin_get_by_name(GST_BIN(pipeline_.get()), "phone");
  gst_object_unref(webrtc_);  // the pipeline keeps it alive
  keepIceOnLoopback(webrtc_);

  // Both steps come before the PLAYING state below. The transceivers need their direction and
  // codec before the offer is applied, and the pads must be blocked before a first packet can
  // reach webrtcbin.
  sendOnly(codecs);
  holdMedia();

  screenInput_ = gst_bin_get_by_name(GST_BIN(pipeline_.get()), "screen");
  gst_object_unref(screenInput_);  // the pipeline keeps it alive
  if (events_.step) {
    // Streaming thread: the time is taken there, the report goes to the loop.
    GstPad* sent = gst_element_get_static_pad(screenInput_, "src");
    // The probe is installed only when events_.step is set, so the closure can call it unchecked.
    // It removes itself at the first buffer, so "sent" is reported once.
    gst_pad_add_probe(
        sent, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer self) {
          auto* phone = static_cast<FakePhone*>(self);
          const std::int64_t at = g_get_monotonic_time();
          postToMain(phone->postingWatch_, [phone, at] { phone->events_.step("sent", at); });
          return GST_PAD_PROBE_REMOVE;
        },
        this, nullptr);
    gst_object_unref(sent);
  }

  g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(&FakePhone::onIceCandidate), this);
  g_signal_connect(webrtc_, "on-data-channel", G_CALLBACK(&FakePhone::onDataChannel), this);
  g_signal_connect(webrtc_, "pad-added", G_CALLBACK(&FakePhone::onPadAdded), this);
  // The state is read on webrtcbin's thread, but connected_ is written on the main context, where
  // feedWhenConnected reads it together with answered_. States other than CONNECTED are ignored,
  // so connected_ is not cleared again.
  g_signal_connect(webrtc_, "notify::connection-state", G_CALLBACK(+[](GstElement* webrtc, GParamSpec*, gpointer self) {
                     GstWebRTCPeerConnectionState state = GST_WEBRTC_PEER_CONNECTION_STATE_NEW;
                     g_object_get(webrtc, "connection-state", &state, nullptr);
                     if (state != GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED) return;
                     auto* phone = static_cast<FakePhone*>(self);
                     postToMain(phone->postingWatch_, [phone] {
                       phone->connected_ = true;
                       phone->feedWhenConnected();
                     });
                   }),
                   this);
  // A viewer's key frame request (picture loss) reaches the payloader's input as an upstream event.
  GstPad* requests = gst_element_get_static_pad(screenInput_, "src");
  // askKeyFrame runs directly on the thread that carries the event and is not posted. Returning OK
  // lets the event travel on to the appsrc.
  gst_pad_add_probe(
      requests, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM,
      [](GstPad*, GstPadProbeInfo* info, gpointer self) {
        if (gst_video_event_is_force_key_unit(GST_PAD_PROBE_INFO_EVENT(info))) {
          static_cast<FakePhone*>(self)->screen_->askKeyFrame();
        }
        return GST_PAD_PROBE_OK;
      },
      this, nullptr);
  gst_object_unref(requests);

  // A live pipeline may answer with NO_PREROLL or ASYNC, and both are fine here; only FAILURE ends
  // the build.
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    fail("the phone's pipeline did not start");
    return false;
  }
  return true;
}

// Sets up one transceiver per sink pad. Whether a pad carries sound or picture is read from the
// caps its upstream filter offers, so the order in which the pads were linked does not matter.
void FakePhone::sendOnly(const OfferedCodecs& codecs) {
  // Codec preferences make each sending transceiver match its offered section even before caps have flowed.
  forEachSinkPad(webrtc_, [&](GstPad* pad) {
    GstCaps* peerCaps = gst_pad_peer_query_caps(pad, nullptr);
    const gchar* media =
        gst_caps_is_empty(peerCaps) ? nullptr : gst_structure_get_string(gst_caps_get_structure(peerCaps, 0), "media");
    std::string preference;
    // codecs.h264 can be read unchecked because buildPipeline has already refused an offer without
    // it. Opus is optional and is tested in its own branch.
    if (g_strcmp0(media, "video") == 0) {
      preference =
          "application/x-rtp,media=video,encoding-name=H264,clock-rate=90000,"
          "packetization-mode=(string)1,payload=" +
          std::to_string(*codecs.h264);
    } else if (g_strcmp0(media, "audio") == 0 && codecs.opus) {
      preference =
          "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,"
          "encoding-params=(string)2,payload=" +
          std::to_string(*codecs.opus);
    }
    gst_caps_unref(peerCaps);
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (transceiver != nullptr) {
      GstCaps* caps = preference.empty() ? nullptr : gst_caps_from_string(preference.c_str());
      // A pad of another kind gets null preferences but is still made send-only. The transceiver
      // keeps its own reference to the caps, so ours is dropped afterwards.
      g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, "codec-preferences", caps,
                   nullptr);
      if (caps != nullptr) {
        gst_caps_unref(caps);
      }
      gst_object_unref(transceiver);
    }
  });
}

// Blocks the pads that feed webrtcbin. The probe holds back downstream events as well as data, so
// caps do not reach webrtcbin either until releaseMedia removes it. For a blocking probe,
// returning OK means that the pad stays blocked.
void FakePhone::holdMedia() {
  forEachSinkPad(webrtc_, [this](GstPad* pad) {
    if (GstPad* peer = gst_pad_get_peer(pad)) {
      const gulong probe = gst_pad_add_probe(
          peer, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM,
          [](GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_OK; }, nullptr, nullptr);
      // gst_pad_get_peer returned a reference, which the list takes over. It keeps the pad alive
      // until its probe is removed by id.
      heldPads_.emplace_back(GPtr<GstPad>(peer), probe);
    }
  });
}

void FakePhone::prepareCertificate() {
  static std::once_flag made;
  // The first DTLS element of the process generates the certificate every later connection shares; a real phone
  // has its own long before a viewer comes.
  std::call_once(made, [] {
    // Servers are often made before anything in the process has started GStreamer; an element made before then is
    // refused, and the certificate would then be generated during the first handshake instead.
    gst_init(nullptr, nullptr);
    // A new element has a floating reference; sinking and then dropping it frees the element at
    // once. Creating it is all that is needed, and where the plugin is missing nothing happens.
    if (GstElement* dtls = gst_element_factory_make("dtlsdec", nullptr)) gst_object_unref(gst_object_ref_sink(dtls));
  });
}

// Called both when the answer is applied and when the connection comes up, in whichever order they
// happen; the later call does the work. watched_ is tested last, so it is set only when both flags
// are true: a first call with only answered_ set leaves it false, the call after connecting
// attaches the screen, and any further call returns.
void FakePhone::feedWhenConnected() {
  if (!answered_ || !connected_ || std::exchange(watched_, true)) return;
  // A picture sent before the connection is up is lost, and the viewer would wait for the next key frame: the
  // screen feeds the connection from a key frame asked for now.
  screen_->attach(screenInput_);
}

// May be called repeatedly: each applied re-answer and the destructor come here too, and find the
// list empty once the pads have been released.
void FakePhone::releaseMedia() {
  for (const auto& [pad, probe] : heldPads_) {
    gst_pad_remove_probe(pad.get(), probe);
  }
  heldPads_.clear();
}

void FakePhone::receiveNewSections(const std::string& sdp) {
  // Sections a re-offer adds carry the host's microphone or camera. A receiving transceiver with the section's
  // codec, made before the offer is applied, gives webrtcbin the payload map it needs to depacketise them.
  const bool firstOffer = knownMids_.empty();
  GstSDPMessage* message = nullptr;
  // An unreadable text is passed over silently because setRemoteOffer parses the same text next
  // and reports it. No section is remembered in that case.
  if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK) {
    return;
  }
  for (guint m = 0; m < gst_sdp_message_medias_len(message); ++m) {
    const GstSDPMedia* media = gst_sdp_message_get_media(message, m);
    const gchar* mid = gst_sdp_media_get_attribute_val(media, "mid");
    const std::string key = mid != nullptr ? mid : std::to_string(m);
    // The insert runs first, so a section skipped for any reason still counts as known. With mids
    // "0" and "1" in the first offer, both land in ownMids_; a re-offer with "0", "1" and "2" goes
    // on only with "2". A section without a mid is known by its index.
    if (!knownMids_.insert(key).second || firstOffer || gst_sdp_media_formats_len(media) == 0) {
      if (firstOffer) ownMids_.insert(key);
      continue;
    }
    const std::string_view kind = gst_sdp_media_get_media(media) ? gst_sdp_media_get_media(media) : "";
    if (kind != "audio" && kind != "video") {
      continue;
    }
    // The first format listed is the sender's preferred one, so the transceiver is made for that
    // payload number alone.
    const int pt = std::atoi(gst_sdp_media_get_format(media, 0));
    GstCaps* caps = gst_sdp_media_get_caps_from_media(media, pt);
    if (caps == nullptr) {
      continue;
    }
    GstStructure* codec = gst_caps_get_structure(caps, 0);
    // Caps made from SDP are named application/x-unknown; webrtcbin works with RTP caps, so the
    // name is changed and the codec fields stay.
    gst_structure_set_name(codec, "application/x-rtp");
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_signal_emit_by_name(webrtc_, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps,
                          &transceiver);
    if (transceiver != nullptr) {
      gst_object_unref(transceiver);
      hostSections_.emplace_back(kind);
    }
    gst_caps_unref(caps);
  }
  gst_sdp_message_free(message);
}

// Applies the offer and goes on to createAnswer from the promise's reply. Each failure clears
// negotiating_; otherwise all later offers would only be queued.
void FakePhone::setRemoteOffer(const std::string& sdp) {
  GstSDPMessage* message = nullptr;
  if (gst_sdp_message_new_from_text(sdp.c_str(), &message) != GST_SDP_OK) {
    negotiating_ = false;
    fail("the offer is not SDP");
    return;
  }
  matchOwnVideoProfile(message);
  // The description takes ownership of `message`, so freeing the description at the end frees
  // both.
  GstWebRTCSessionDescription* offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, message);
  GstPromise* promise = gst_promise_new_with_change_func(
      [](GstPromise* done, gpointer self) {  // webrtcbin's thread
        auto* phone = static_cast<FakePhone*>(self);
        auto reply = sharePromise(done);
        postToMain(phone->postingWatch_, [phone, reply] {
          const GstStructure* answer = gst_promise_get_reply(reply.get());
          // The promise has already changed by now, so the wait returns at once and only tells how
          // it ended. An interrupted or expired promise counts as a refusal, as does a reply with
          // an error.
          if (gst_promise_wait(reply.get()) != GST_PROMISE_RESULT_REPLIED ||
              (answer != nullptr && gst_structure_has_field(answer, "error"))) {
            phone->negotiating_ = false;
            phone->fail("the offer was refused: " + describe(answer));
            return;
          }
          // Must be set before the loop, or addRemoteCandidate would put the candidates back into
          // the pending list.
          phone->remoteSet_ = true;
          for (const nlohmann::json& candidate : std::exchange(phone->pendingCandidates_, {})) {
            phone->addRemoteCandidate(candidate);
          }
          phone->createAnswer();
        });
      },
      this, nullptr);
  g_signal_emit_by_name(webrtc_, "set-remote-description", offer, promise);
  gst_promise_unref(promise);
  gst_webrtc_session_description_free(offer);
}

void FakePhone::matchOwnVideoProfile(GstSDPMessage* message) {
  // Once the phone's video flows, webrtcbin answers a re-offer with the profile its encoder actually sends, and
  // rejects the section when the offer names another profile-level-id. A real phone matches H.264 by profile, so
  // the phone's own video section of a re-offer is read as naming what it sends.
  std::string sending;
  // The profile comes from caps that have actually arrived on the pad. During the first offer the
  // media is still held back, so nothing is found and the offer stays as it is.
  forEachSinkPad(webrtc_, [&sending](GstPad* pad) {
    if (GstCaps* caps = gst_pad_get_current_caps(pad)) {
      const GstStructure* codec = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
      const char* profile = codec != nullptr ? gst_structure_get_string(codec, "profile-level-id") : nullptr;
      if (profile != nullptr && g_strcmp0(gst_structure_get_string(codec, "media"), "video") == 0) sending = profile;
      gst_caps_unref(caps);
    }
  });
  if (sending.empty()) return;
  static const std::regex kProfile("profile-level-id=[0-9A-Fa-f]{6}");
  for (guint m = 0; m < gst_sdp_message_medias_len(message); ++m) {
    auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(message, m));
    const gchar* mid = gst_sdp_media_get_attribute_val(media, "mid");
    if (g_strcmp0(gst_sdp_media_get_media(media), "video") != 0 || !ownMids_.count(mid ? mid : std::to_string(m))) {
      continue;
    }
    for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
      const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, a);
      if (g_strcmp0(attribute->key, "fmtp") != 0 || attribute->value == nullptr) continue;
      // Only the profile value changes. If the phone sends 42c01f, "102
      // profile-level-id=42e01f;packetization-mode=1" becomes "102
      // profile-level-id=42c01f;packetization-mode=1". An fmtp line without a profile keeps its
      // text.
      const std::string value = std::regex_replace(attribute->value, kProfile, "profile-level-id=" + sending);
      GstSDPAttribute replaced;
      gst_sdp_attribute_set(&replaced, "fmtp", value.c_str());
      // The media takes over the strings inside `replaced`, so they are not cleared here.
      gst_sdp_media_replace_attribute(media, a, &replaced);
    }
  }
}

// Runs only after the remote offer is applied, since webrtcbin derives the answer from it. The
// result is checked on the main context like the offer's.
void FakePhone::createAnswer() {
  GstPromise* promise = gst_promise_new_with_change_func(
      [](GstPromise* done, gpointer self) {  // webrtcbin's thread
        auto* phone = static_cast<FakePhone*>(self);
        auto reply = sharePromise(done);
        postToMain(phone->postingWatch_, [phone, reply] {
          const GstStructure* result = gst_promise_get_reply(reply.get());
          GstWebRTCSessionDescription* answer = nullptr;
          if (result == nullptr ||
              !gst_structure_get(result, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr) ||
              answer == nullptr) {
            phone->negotiating_ = false;
            phone->fail("no answer was made: " + describe(result));
            return;
          }
          // applyAnswer takes what it needs from the description before it returns, so the copy
          // that gst_structure_get made can be freed right after.
          phone->applyAnswer(answer);
          gst_webrtc_session_description_free(answer);
        });
      },
      this, nullptr);
  g_signal_emit_by_name(webrtc_, "create-answer", nullptr, promise);
  gst_promise_unref(promise);
}

// The answer goes out once webrtcbin has applied it, as a real phone's does: media the viewer sends as soon as it
// has the answer would otherwise reach a receiver that is not set up yet, and webrtcbin then never shows that
// stream.
void FakePhone::applyAnswer(GstWebRTCSessionDescription* answer) {
  // Filled before the local description is set, because that is what starts candidate gathering,
  // and onIceCandidate looks up mids here by section index. A section without a mid keeps an empty
  // entry so that the indexes stay aligned.
  answerMids_.clear();
  for (guint m = 0; m < gst_sdp_message_medias_len(answer->sdp); ++m) {
    const gchar* mid = gst_sdp_media_get_attribute_val(gst_sdp_message_get_media(answer->sdp, m), "mid");
    answerMids_.emplace_back(mid != nullptr ? mid : "");
  }
  // The stream names go into a copy meant for the viewer; webrtcbin is given its own answer
  // unchanged.
  GstSDPMessage* told = nullptr;
  gst_sdp_message_copy(answer->sdp, &told);
  nameOwnStreams(told);
  gchar* text = gst_sdp_message_as_text(told);
  gst_sdp_message_free(told);
  struct Applying {
    FakePhone* phone;
    std::string sdp;
  };
  // Belongs to the promise, whose destroy function deletes it. The closure posted below copies the
  // text because the promise may be gone before it runs.
  auto* applying = new Applying{this, text};
  g_free(text);
  GstPromise* applied = gst_promise_new_with_change_func(
      [](GstPromise*, gpointer data) {  // webrtcbin's thread
        const auto* applying = static_cast<const Applying*>(data);
        FakePhone* phone = applying->phone;
        postToMain(phone->postingWatch_, [phone, sdp = applying->sdp] {
          // With mediaHeld the answer still goes out, but the pads stay blocked and answered_
          // stays false, so the screen is not attached. Otherwise the pads are opened first, as
          // pictures fed earlier would meet a blocked pad.
          if (!phone->options_.mediaHeld) {
            phone->releaseMedia();
            phone->answered_ = true;
            phone->feedWhenConnected();
          }
          // Re-offers come through here too; the timer check keeps them from starting a second
          // series of stills.
          if (phone->options_.stillsEvery && phone->stillsTimer_ == 0) phone->startStills();
          phone->sendAnswer(sdp);
        });
      },
      applying, [](gpointer data) { delete static_cast<Applying*>(data); });
  g_signal_emit_by_name(webrtc_, "set-local-description", answer, applied);
  gst_promise_unref(applied);
}

// negotiating_ is cleared before the next queued offer is handed on, or handleOffer would queue it
// again. One offer is taken per answer, and the others follow with theirs in order of arrival.
void FakePhone::sendAnswer(const std::string& sdp) {
  ++answersSent_;
  negotiating_ = false;
  if (events_.answer) {
    events_.answer(sdp);
  }
  if (!queuedOffers_.empty()) {
    // A copy, because the erase below destroys the element.
    const std::string next = queuedOffers_.front();
    queuedOffers_.erase(queuedOffers_.begin());
    handleOffer(next);
  }
}

void FakePhone::nameOwnStreams(GstSDPMessage* message) const {
  // A real phone's answer names the streams it sends. webrtcbin leaves them out while its media is held back from
  // it, and without them the viewer's webrtcbin cannot tell which section a stream belongs to: whichever stream
  // comes first takes the first section's pad, the sound landing on the picture's transceiver now and then.
  for (guint m = 0; m < gst_sdp_message_medias_len(message); ++m) {
    auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(message, m));
    const gchar* mid = gst_sdp_media_get_attribute_val(media, "mid");
    // Passes over sections the host added, sections where webrtcbin has already named a stream,
    // and sections the phone does not send on.
    if (!ownMids_.count(mid != nullptr ? mid : std::to_string(m)) ||
        hasAttribute(media, "ssrc") || (!hasAttribute(media, "sendonly") && !hasAttribute(media, "sendrecv"))) {
      continue;
    }
    const std::string_view kind = gst_sdp_media_get_media(media) != nullptr ? gst_sdp_media_get_media(media) : "";
    const bool video = kind == "video";
    if (!video && (kind != "audio" || !sendsSound_)) continue;
    const std::string ssrc = std::to_string(video ? ownSsrcs_.video : ownSsrcs_.audio);
    // The number is the one given to the payloader in buildPipeline. An SSRC of 1234 gives the
    // line "a=ssrc:1234 cname:fake-phone".
    gst_sdp_media_add_attribute(media, "ssrc", (ssrc + " cname:fake-phone").c_str());
  }
}

// Takes a viewer's candidate. A payload whose candidate is absent, not a string or empty, as at
// the end of gathering, is dropped.
void FakePhone::addRemoteCandidate(const nlohmann::json& payload) {
  const auto candidate = payload.find("candidate");
  if (candidate == payload.end() || !candidate->is_string() || candidate->get<std::string>().empty()) {
    return;
  }
  // webrtcbin can place a candidate only once it knows the sections. The whole payload is kept
  // because its section index is needed later, and the loopback check is made when it comes round
  // again.
  if (!remoteSet_) {
    pendingCandidates_.push_back(payload);
    return;
  }
  const std::string text = candidate->get<std::string>();
  if (!isLoopbackCandidate(text)) {
    return;  // nothing is ever sent off this machine
  }
  const auto index = payload.find("sdpMLineIndex");
  // The number is read as a double, so 1 and 1.0 both mean section 1. An absent, negative or
  // non-numeric index means section 0.
  const guint mline = index != payload.end() && index->is_number() && index->get<double>() >= 0
                          ? static_cast<guint>(index->get<double>())
                          : 0;
  g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, text.c_str());
}

// Creates the channel once; further calls, and calls before the pipeline exists, do nothing.
void FakePhone::openFrames() {
  if (!webrtc_ || frames_) {
    return;
  }
  GstStructure* options = gst_structure_new("application/data-channel", "ordered", G_TYPE_BOOLEAN, TRUE, nullptr);
  GstWebRTCDataChannel* channel = nullptr;
  g_signal_emit_by_name(webrtc_, "create-data-channel", "frames", options, &channel);
  gst_structure_free(options);
  if (channel == nullptr) {
    fail("the frames channel could not be created");
    return;
  }
  frames_.reset(channel);
  g_signal_connect(channel, "on-open", G_CALLBACK(+[](GstWebRTCDataChannel*, gpointer self) {
                     auto* phone = static_cast<FakePhone*>(self);
                     postToMain(phone->postingWatch_, [phone] { phone->markFramesOpen(); });
                   }),
                   this);
  // The channel may have opened before the handler above was connected, so its state is read as
  // well. If both report it, markFramesOpen ignores the second.
  GstWebRTCDataChannelState state = GST_WEBRTC_DATA_CHANNEL_STATE_CONNECTING;
  g_object_get(channel, "ready-state", &state, nullptr);
  if (state == GST_WEBRTC_DATA_CHANNEL_STATE_OPEN) markFramesOpen();
}

void FakePhone::startStills() {
  openFrames();
  // At least 1 ms, since a zero interval would keep the main loop busy without a pause and a
  // negative one would wrap to a huge value.
  const auto every = static_cast<guint>(std::max<long long>(options_.stillsEvery->count(), 1));
  auto send = +[](gpointer self) -> gboolean {
    auto* phone = static_cast<FakePhone*>(self);
    const int n = phone->stillsSent_++;
    const auto [width, height] = phone->options_.stillSize;
    // The colour shifts with each picture so that neighbouring stills differ. The first value runs
    // 40, 90, 140, 190 and then 40 again; the last runs 200, 170, 140, 110, 80 and then 200 again.
    // All fit in a byte, and the pair repeats after 20 pictures.
    phone->sendPicture(stillPicture(width, height, static_cast<std::uint8_t>(40 + (n * 50) % 200), 120,
                                    static_cast<std::uint8_t>(200 - (n * 30) % 150)));
    return G_SOURCE_CONTINUE;
  };
  // The first still goes out now instead of after a full interval. While the channel is not open
  // yet, sendPicture keeps it.
  send(this);
  stillsTimer_ = g_timeout_add(every, send, this);
}

void FakePhone::markFramesOpen() {
  // Both on-open and the state check in openFrames lead here. The test allows one settling timer
  // and no restart after it has fired.
  if (framesOpen_ || framesOpening_ != 0) return;
  // webrtcbin 1.22 reports the opener's channel open as soon as its open request is sent; data sent at once can be
  // lost before the viewer's side has the stream, so the phone lets the request settle first.
  framesOpening_ = g_timeout_add(
      250,
      +[](gpointer self) -> gboolean {
        auto* phone = static_cast<FakePhone*>(self);
        // The source ends with this call, so its id is forgotten; the destructor would otherwise
        // try to remove a source that no longer exists.
        phone->framesOpening_ = 0;
        phone->framesOpen_ = true;
        phone->flushPendingPictures();
        return G_SOURCE_REMOVE;
      },
      this);
}

// Until the channel is open, pictures are kept in order. They are copied because the span only
// borrows the caller's bytes.
void FakePhone::sendPicture(std::span<const std::uint8_t> picture) {
  if (!framesOpen_) {
    pendingPictures_.emplace_back(picture.begin(), picture.end());
    return;
  }
  sendChunks(picture);
}

void FakePhone::flushPendingPictures() {
  for (const auto& picture : std::exchange(pendingPictures_, {})) {
    sendChunks(picture);
  }
}

// Cuts a picture into messages, each with a 12-byte big-endian header: picture id (4 bytes), chunk
// index (2), chunk count (2) and total size (4). Runs only after framesOpen_ is set, so frames_
// exists.
void FakePhone::sendChunks(std::span<const std::uint8_t> picture) {
  // A chunk size of 0 is raised to 1, as the next line divides by it.
  const std::size_t chunkSize = std::max<std::size_t>(options_.frameChunkSize, 1);
  // Rounds up: 2500 bytes in chunks of 1000 give (2500 + 999) / 1000 = 3, with bodies of 1000,
  // 1000 and 500. An empty picture still gives one chunk, which is the header alone.
  const std::size_t count = std::max<std::size_t>((picture.size() + chunkSize - 1) / chunkSize, 1);
  // Index and count have 16 bits in the header and the total has 32; anything larger would be cut
  // off. The test comes before the id is taken, so a refused picture uses none.
  if (count > 0xFFFF || picture.size() > 0xFFFFFFFFU) {
    fail("the picture is too large for the frames channel");
    return;
  }
  const std::uint32_t id = nextFrameId_++;
  const auto total = static_cast<std::uint32_t>(picture.size());
  for (std::size_t index = 0; index < count; ++index) {
    const auto body = picture.subspan(index * chunkSize, std::min(chunkSize, picture.size() - index * chunkSize));
    // For picture 1, the chunk with index 2 of 3 and a total of 2500 bytes, the header is 00 00 00
    // 01 00 02 00 03 00 00 09 C4.
    std::vector<std::uint8_t> chunk{static_cast<std::uint8_t>(id >> 24U),    static_cast<std::uint8_t>(id >> 16U),
                                    static_cast<std::uint8_t>(id >> 8U),     static_cast<std::uint8_t>(id),
                                    static_cast<std::uint8_t>(index >> 8U),  static_cast<std::uint8_t>(index),
                                    static_cast<std::uint8_t>(count >> 8U),  static_cast<std::uint8_t>(count),
                                    static_cast<std::uint8_t>(total >> 24U), static_cast<std::uint8_t>(total >> 16U),
                                    static_cast<std::uint8_t>(total >> 8U),  static_cast<std::uint8_t>(total)};
    chunk.insert(chunk.end(), body.begin(), body.end());
    GBytes* bytes = g_bytes_new(chunk.data(), chunk.size());
    GError* error = nullptr;
    // A failed chunk ends the picture: the remaining chunks are not tried, since the receiver
    // could not complete it anyway.
    if (!gst_webrtc_data_channel_send_data_full(frames_.get(), bytes, &error)) {
      fail(std::string("a picture chunk was not sent: ") + (error != nullptr ? error->message : "?"));
      g_clear_error(&error);
      g_bytes_unref(bytes);
      return;
    }
    g_bytes_unref(bytes);
  }
}

// Only logs and reports. It leaves the state alone, so a caller in the middle of a negotiation has
// to clear negotiating_ itself.
void FakePhone::fail(const std::string& reason) {
  g_message("fakecloud phone: %s", reason.c_str());
  if (events_.failed) {
    events_.failed(reason);
  }
}

void FakePhone::onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer self) {
  auto* phone = static_cast<FakePhone*>(self);
  // Copied here because the signal's string is valid only during this call, while the closure runs
  // later on the main context.
  std::string text = candidate != nullptr ? candidate : "";
  postToMain(phone->postingWatch_, [phone, mline, text = std::move(text)] {
    // Filters the phone's own candidates by the same loopback test that addRemoteCandidate applies
    // to the viewer's.
    if (!isLoopbackCandidate(text) || !phone->events_.candidate) {
      return;
    }
    nlohmann::json payload = {{"candidate", text}, {"sdpMid", nullptr}, {"sdpMLineIndex", mline}};
    // sdpMid stays null when the last answer has no section with this index.
    if (mline < phone->answerMids_.size()) {
      payload["sdpMid"] = phone->answerMids_[mline];
    }
    phone->events_.candidate(payload);
  });
}

// Only the viewer's channel labelled "input" is used. Its message handler is connected right here
// and not in the posted closure, so messages arriving before the main context gets its turn are
// not missed.
void FakePhone::onDataChannel(GstElement*, GstWebRTCDataChannel* channel, gpointer self) {
  auto* phone = static_cast<FakePhone*>(self);
  gchar* label = nullptr;
  g_object_get(channel, "label", &label, nullptr);
  const bool isInput = g_strcmp0(label, "input") == 0;
  g_free(label);
  if (!isInput) {
    return;
  }
  g_signal_connect(channel, "on-message-string", G_CALLBACK(+[](GstWebRTCDataChannel*, gchar* text, gpointer data) {
                     auto* self = static_cast<FakePhone*>(data);
                     std::string message = text != nullptr ? text : "";
                     // Recording and reporting both happen on the main context, in the order of
                     // arrival.
                     postToMain(self->postingWatch_, [self, message = std::move(message)] {
                       self->inputMessages_.push_back(message);
                       if (self->events_.input) {
                         self->events_.input(message);
                       }
                     });
                   }),
                   phone);
  // input_ takes a reference of its own, and the shared one goes with the closure. The destructor
  // needs input_ to disconnect the handler above.
  postToMain(phone->postingWatch_, [phone, shared = shareChannel(channel)] { phone->input_ = gRef(shared.get()); });
}

// The counters are written by pad probes on streaming threads and read here through atomic loads.
// Kinds other than audio and video give 0.
int FakePhone::hostPacketsReceived(std::string_view kind) const {
  if (kind == "audio") return hostAudioPackets_.load();
  if (kind == "video") return hostVideoPackets_.load();
  return 0;
}

void FakePhone::onPadAdded(GstElement* webrtc, GstPad* pad, gpointer data) {
  // The host's microphone or camera: consume it right here, on the streaming thread, as webrtcbin requires.
  // The phone has no use for it beyond taking it off the wire and counting its packets.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
    return;
  }
  // Counted by the media kind of the pad's caps, read per packet: the caps may not be set yet when the pad appears.
  gst_pad_add_probe(
      pad, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad* source, GstPadProbeInfo*, gpointer data) {
        auto* phone = static_cast<FakePhone*>(data);
        // Caps are null until they have arrived, and a buffer passing then is not counted. The
        // reference obtained here is released for each packet.
        if (GstCaps* caps = gst_pad_get_current_caps(source)) {
          const GstStructure* media = gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
          const char* kind = media != nullptr ? gst_structure_get_string(media, "media") : nullptr;
          if (g_strcmp0(kind, "audio") == 0) ++phone->hostAudioPackets_;
          if (g_strcmp0(kind, "video") == 0) ++phone->hostVideoPackets_;
          gst_caps_unref(caps);
        }
        return GST_PAD_PROBE_OK;
      },
      data, nullptr);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  // Without sync the sink takes packets as they come instead of waiting for the clock; without
  // async, adding it does not make the running pipeline wait for a preroll.
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add(GST_BIN(GST_ELEMENT_PARENT(webrtc)), sink);
  // An element added to a running bin does not follow its state by itself. It is brought up before
  // the link, so that it is ready for the first packet.
  gst_element_sync_state_with_parent(sink);
  GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
  gst_pad_link(pad, sinkPad);
  gst_object_unref(sinkPad);
}

}  // namespace zelvo::fakecloud
