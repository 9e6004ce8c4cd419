#pragma once

// The phone's screen as a real phone has it: captured and encoded (H.264, each picture stamped with the monotonic
// clock before encoding) whether anyone watches or not. A viewer's phone takes the encoded pictures from the next
// key frame on, which it asks for when it starts taking them.

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "phone/glib_handles.h"

namespace zelvo::fakecloud {

class PhoneScreen {
 public:
  // Capture and encoder running at `fps`; throws when the pipeline does not build or start.
  PhoneScreen(int width, int height, int fps);
  ~PhoneScreen();
  PhoneScreen(const PhoneScreen&) = delete;
  PhoneScreen& operator=(const PhoneScreen&) = delete;

  // Pushes every encoded picture from the next key frame on into `source` (an appsrc), timestamped in the running
  // time of the source's pipeline; a key frame is asked for at once. Any thread.
  void attach(GstElement* source);
  // Stops pushing into `source`; once this returns nothing is pushed into it any more. Any thread.
  void detach(GstElement* source);
  // The next picture is encoded as a key frame. Any thread.
  void askKeyFrame();

 private:
  struct Target {
    GPtr<GstElement> source;
    bool keyed = false;  // a key frame went in; later pictures may follow
  };
  static GstFlowReturn onSample(GstElement* sink, gpointer self);

  GPtr<GstElement> pipeline_;
  GstElement* out_ = nullptr;  // the appsink, owned by the pipeline
  std::mutex mutex_;
  std::vector<Target> targets_;
};

}  // namespace zelvo::fakecloud
