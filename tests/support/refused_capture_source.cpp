/*
 * Builds a GStreamer element type through GObject's C interface and registers it by name, so that
 * a pipeline can create it. Class setup installs the state handler and the pad template, and
 * instance setup makes the pad from that template. The element then fails on its first step out of
 * NULL, after posting the error that says why.
 */
#include "support/refused_capture_source.h"

#include <gst/gst.h>

namespace zelvo::test {

namespace {

GstStateChangeReturn refusedChange(GstElement* element, GstStateChange transition) {
  if (transition == GST_STATE_CHANGE_NULL_TO_READY) {
    GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_NOT_AUTHORIZED, "The portal said no");
    gst_element_post_message(element, gst_message_new_error(GST_OBJECT(element), error, "refused in the test"));
    // The message keeps its own copy of the error, so this one is freed here.
    g_error_free(error);
    return GST_STATE_CHANGE_FAILURE;
  }
  // Other transitions, such as the way back to NULL, go to GstElement's own handler.
  auto* parent = GST_ELEMENT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(element)));
  return parent->change_state(element, transition);
}

GstStaticPadTemplate refusedPad = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

}  // namespace

void registerRefusedCaptureSource() {
  // The static's initialiser runs once, so later calls do not register the type name again.
  static const GType type = [] {
    GTypeInfo info{};
    info.class_size = sizeof(GstElementClass);
    info.instance_size = sizeof(GstElement);
    info.class_init = [](gpointer klass, gpointer) {
      auto* element = GST_ELEMENT_CLASS(klass);
      element->change_state = refusedChange;
      gst_element_class_add_static_pad_template(element, &refusedPad);
      gst_element_class_set_static_metadata(element, "Refused source", "Source", "A device the system refuses",
                                            "tests");
    };
    info.instance_init = [](GTypeInstance* instance, gpointer klass) {
      GstPadTemplate* pad = gst_element_class_get_pad_template(GST_ELEMENT_CLASS(klass), "src");
      gst_element_add_pad(GST_ELEMENT(instance), gst_pad_new_from_template(pad, "src"));
    };
    const GType made = g_type_register_static(GST_TYPE_ELEMENT, "ZelvoRefusedSource", &info, GTypeFlags(0));
    gst_element_register(nullptr, "zelvorefusedsrc", GST_RANK_NONE, made);
    return made;
  }();
  (void)type;
}

}  // namespace zelvo::test
