#include "core/api/webrtc/nice_agent.h"

namespace zelvo::api {

GObject* niceAgentOf(GstElement* webrtc) {
  if (webrtc == nullptr) return nullptr;
  GObject* ice = nullptr;
  g_object_get(webrtc, "ice-agent", &ice, nullptr);
  if (ice == nullptr) return nullptr;
  GObject* nice = nullptr;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "agent") != nullptr) {
    g_object_get(ice, "agent", &nice, nullptr);
  }
  g_object_unref(ice);
  return nice;
}

namespace {

// Sets `property` of the agent behind `webrtc` to `value`, or back to libnice's default without one, where the
// libraries expose both.
void setOnAgent(GstElement* webrtc, const char* property, const GValue* value) {
  GObject* nice = niceAgentOf(webrtc);
  if (nice == nullptr) return;
  if (GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(nice), property)) {
    GValue set = G_VALUE_INIT;
    g_value_init(&set, G_PARAM_SPEC_VALUE_TYPE(spec));
    if (value == nullptr) g_param_value_set_default(spec, &set);
    if (value == nullptr || g_value_transform(value, &set)) g_object_set_property(nice, property, &set);
    g_value_unset(&set);
  }
  g_object_unref(nice);
}

}  // namespace

void paceIceChecks(GstElement* webrtc) {
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_UINT);
  g_value_set_uint(&value, 5);
  setOnAgent(webrtc, "stun-pacing-timer", &value);
  g_value_unset(&value);
}

void relaxIceChecks(GstElement* webrtc) { setOnAgent(webrtc, "stun-pacing-timer", nullptr); }

void askNoPortMapping(GstElement* webrtc) {
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_BOOLEAN);
  g_value_set_boolean(&value, FALSE);
  setOnAgent(webrtc, "upnp", &value);
  g_value_unset(&value);
}

}  // namespace zelvo::api
