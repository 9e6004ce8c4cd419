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

// Sets `property` of the agent behind `webrtc`, where the libraries expose both.
void setOnAgent(GstElement* webrtc, const char* property, const GValue& value) {
  GObject* nice = niceAgentOf(webrtc);
  if (nice == nullptr) return;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(nice), property) != nullptr) {
    g_object_set_property(nice, property, &value);
  }
  g_object_unref(nice);
}

}  // namespace

void paceIceChecks(GstElement* webrtc) {
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_UINT);
  g_value_set_uint(&value, 5);
  setOnAgent(webrtc, "stun-pacing-timer", value);
  g_value_unset(&value);
}

void relaxIceChecks(GstElement* webrtc) {
  GObject* nice = niceAgentOf(webrtc);
  if (nice == nullptr) return;
  if (GParamSpec* pacing = g_object_class_find_property(G_OBJECT_GET_CLASS(nice), "stun-pacing-timer")) {
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_PARAM_SPEC_VALUE_TYPE(pacing));
    g_param_value_set_default(pacing, &value);
    g_object_set_property(nice, "stun-pacing-timer", &value);
    g_value_unset(&value);
  }
  g_object_unref(nice);
}

void askNoPortMapping(GstElement* webrtc) {
  GValue value = G_VALUE_INIT;
  g_value_init(&value, G_TYPE_BOOLEAN);
  g_value_set_boolean(&value, FALSE);
  setOnAgent(webrtc, "upnp", value);
  g_value_unset(&value);
}

}  // namespace zelvo::api
