/*
 * Runs one live pipeline from a test picture through an H.264 encoder to an appsink, and copies
 * the encoded frames into the attached appsrc elements, so several connections can share one
 * encoder. A probe stamps each raw picture with the clock just before it is encoded. Frames are
 * handed out on the pipeline's streaming thread, so a mutex guards the list of targets. A target
 * gets nothing until a key frame comes by, and attaching asks the encoder for one.
 */
#include "phone/phone_screen.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/video/video.h>

#include <algorithm>
#include <stdexcept>

#include "phone/frame_stamp.h"

namespace zelvo::fakecloud {
namespace {

// The key interval equals the frame rate, so a key frame comes at least about once a second.
// x264enc counts its bitrate in kbit/s and openh264enc in bit/s, so both settings mean the same
// rate.
std::string videoEncoder(int fps) {
  const std::string keyInterval = std::to_string(fps);
  if (GstElementFactory* x264 = gst_element_factory_find("x264enc")) {
    gst_object_unref(x264);
    return "x264enc name=venc tune=zerolatency speed-preset=ultrafast bitrate=2500 key-int-max=" + keyInterval;
  }
  return "openh264enc name=venc complexity=low bitrate=2500000 gop-size=" + keyInterval;
}

GstPadProbeReturn stampProbe(GstPad* pad, GstPadProbeInfo* info, gpointer) {
  // Streaming thread. The stamp is taken as late as possible, just before the encoder.
  GstBuffer* buffer = gst_buffer_make_writable(GST_PAD_PROBE_INFO_BUFFER(info));
  // Making the buffer writable may replace it with a copy and give up the old one, so the probe
  // info must point at the result.
  GST_PAD_PROBE_INFO_DATA(info) = buffer;
  GstCaps* caps = gst_pad_get_current_caps(pad);
  GstVideoInfo video;
  if (caps != nullptr && gst_video_info_from_caps(&video, caps)) {
    GstVideoFrame frame;
    if (gst_video_frame_map(&frame, &video, buffer, GST_MAP_WRITE)) {
      // Plane 0 of I420 is the luma plane, where the stamp belongs.
      writeStamp(static_cast<std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)),
                 GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame),
                 stampNow());
      gst_video_frame_unmap(&frame);
    }
  }
  if (caps != nullptr) gst_caps_unref(caps);
  return GST_PAD_PROBE_OK;
}

// The running time of `element`'s pipeline now, or none before it runs.
GstClockTime runningTime(GstElement* element) {
  GstClock* clock = gst_element_get_clock(element);
  if (clock == nullptr) return GST_CLOCK_TIME_NONE;
  const GstClockTime now = gst_clock_get_time(clock);
  gst_object_unref(clock);
  const GstClockTime base = gst_element_get_base_time(element);
  // Clock times are unsigned, so a base time still ahead would wrap to a huge value; it counts as
  // 0 instead.
  return now >= base ? now - base : 0;
}

}  // namespace

PhoneScreen::PhoneScreen(int width, int height, int fps) {
  const std::string description =
      "videotestsrc is-live=true pattern=ball ! video/x-raw,format=I420,width=" + std::to_string(width) +
      ",height=" + std::to_string(height) + ",framerate=" + std::to_string(fps) + "/1 ! " + videoEncoder(fps) +
      " ! video/x-h264,profile=constrained-baseline ! appsink name=out sync=false max-buffers=2 drop=true";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  // The parser can return an element together with an error, so both are released before throwing.
  if (error != nullptr) {
    const std::string reason = error->message;
    g_error_free(error);
    if (pipeline != nullptr) gst_object_unref(pipeline);
    throw std::runtime_error("the phone's screen did not build: " + reason);
  }
  pipeline_.reset(static_cast<GstElement*>(gst_object_ref_sink(pipeline)));
  out_ = gst_bin_get_by_name(GST_BIN(pipeline_.get()), "out");
  gst_object_unref(out_);  // the pipeline keeps it alive
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = [](GstAppSink* sink, gpointer self) { return onSample(GST_ELEMENT(sink), self); };
  gst_app_sink_set_callbacks(GST_APP_SINK(out_), &callbacks, this, nullptr);

  GstElement* encoder = gst_bin_get_by_name(GST_BIN(pipeline_.get()), "venc");
  GstPad* encoderInput = gst_element_get_static_pad(encoder, "sink");
  gst_pad_add_probe(encoderInput, GST_PAD_PROBE_TYPE_BUFFER, &stampProbe, nullptr, nullptr);
  gst_object_unref(encoderInput);
  gst_object_unref(encoder);
  // Started last, so that the sink callback and the stamp probe are in place before the first
  // picture flows.
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    throw std::runtime_error("the phone's screen did not start");
  }
}

PhoneScreen::~PhoneScreen() {
  // Going to NULL ends the streaming thread, after which onSample can no longer use this object.
  // It happens before the mutex is taken, because an onSample waiting for that mutex would keep
  // the state change from finishing.
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  std::lock_guard lock(mutex_);
  targets_.clear();
}

void PhoneScreen::attach(GstElement* source) {
  {
    // The target is listed before the key frame is requested; the other way round, that frame
    // could pass before the target was there to take it.
    std::lock_guard lock(mutex_);
    targets_.push_back(Target{gRef(source)});
  }
  askKeyFrame();
}

void PhoneScreen::detach(GstElement* source) {
  // onSample pushes under the same lock, so once this returns no further frame goes to the source.
  std::lock_guard lock(mutex_);
  std::erase_if(targets_, [source](const Target& target) { return target.source.get() == source; });
}

void PhoneScreen::askKeyFrame() {
  GstPad* input = gst_element_get_static_pad(out_, "sink");
  // Pushed from the sink's input pad, the event travels upstream to the encoder. No time means as
  // soon as possible, and TRUE asks for the stream headers along with the key frame.
  gst_pad_push_event(input, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
  gst_object_unref(input);
}

GstFlowReturn PhoneScreen::onSample(GstElement* sink, gpointer data) {
  // Streaming thread of the screen.
  auto* self = static_cast<PhoneScreen*>(data);
  GstSample* sample = gst_app_sink_pull_sample(GST_APP_SINK(sink));
  if (sample == nullptr) return GST_FLOW_OK;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstCaps* caps = gst_sample_get_caps(sample);
  const bool key = buffer != nullptr && !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
  std::lock_guard lock(self->mutex_);
  for (Target& target : self->targets_) {
    // Delta frames cannot be decoded without the key frame before them, so a new target skips
    // them.
    if (buffer == nullptr || (!target.keyed && !key)) continue;
    // The screen's size never changes, so the caps of its first key frame hold for good.
    if (!target.keyed && caps != nullptr) gst_app_src_set_caps(GST_APP_SRC(target.source.get()), caps);
    target.keyed = true;
    // The copy has its own timestamps but shares the encoded data, so each target can be timed
    // separately at little cost.
    GstBuffer* copy = gst_buffer_copy(buffer);
    // Each pipeline counts from its own base time: when the screen has run for 60 s and the
    // target's pipeline for 2 s, the frame is stamped 2 s.
    GST_BUFFER_PTS(copy) = GST_BUFFER_DTS(copy) = runningTime(target.source.get());
    // The appsrc takes over the copy, so only the sample is released below.
    gst_app_src_push_buffer(GST_APP_SRC(target.source.get()), copy);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

}  // namespace zelvo::fakecloud
