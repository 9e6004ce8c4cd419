/*
 * Checks on a real webrtcbin that askNoPortMapping turns off the ICE agent's upnp property, and
 * that paceIceChecks and relaxIceChecks take its stun-pacing-timer from 20 to 5 and back.
 */
#include "core/api/webrtc/nice_agent.h"

#include <gtest/gtest.h>

namespace zelvo::api {
namespace {

TEST(NiceAgentSettings, AWebrtcbinAsksNoPortMappingAndPacesItsChecksUntilConnected) {
  gst_init(nullptr, nullptr);
  // A factory-made element starts with a floating reference; sinking it gives the test one of its
  // own, released at the end.
  auto* webrtc = static_cast<GstElement*>(gst_object_ref_sink(gst_element_factory_make("webrtcbin", nullptr)));
  ASSERT_NE(webrtc, nullptr);
  GObject* nice = niceAgentOf(webrtc);
  ASSERT_NE(nice, nullptr) << "the settings below would silently do nothing";
  gboolean upnp = FALSE;
  guint pacing = 0;
  g_object_get(nice, "upnp", &upnp, "stun-pacing-timer", &pacing, nullptr);
  EXPECT_TRUE(upnp) << "libnice's default, which the app changes";
  EXPECT_EQ(pacing, 20u);

  askNoPortMapping(webrtc);
  paceIceChecks(webrtc);
  g_object_get(nice, "upnp", &upnp, "stun-pacing-timer", &pacing, nullptr);
  EXPECT_FALSE(upnp);
  EXPECT_EQ(pacing, 5u);

  relaxIceChecks(webrtc);
  g_object_get(nice, "stun-pacing-timer", &pacing, nullptr);
  EXPECT_EQ(pacing, 20u) << "libnice's own pace once connected";
  g_object_unref(nice);
  gst_object_unref(webrtc);
}

}  // namespace
}  // namespace zelvo::api
