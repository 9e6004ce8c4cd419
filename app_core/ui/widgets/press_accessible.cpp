/*
 * Defines a GObject accessible type, derived from GTK's container accessible, that reports the
 * states of a press surface and offers a "click" action. The callbacks live in the object's data
 * under one key, and each query looks them up and asks for the facts again, so no state is cached
 * here. Detaching drops the callbacks, after which a node still held by a screen reader answers
 * without them and offers no action.
 */
#include "ui/widgets/press_accessible.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace zelvo::ui {
namespace {

// Adds no fields, since the hooks sit in the object's data; the parent must stay the first member
// for GObject's casts to work.
struct PressAccessible {
  GtkContainerAccessible parent;
};

struct PressAccessibleClass {
  GtkContainerAccessibleClass parent;
};

GType pressAccessibleType();
gpointer pressAccessibleParentClass = nullptr;

constexpr const char* kHooksKey = "zelvo-press-hooks";

// Owned by the object's data; gone once detached.
PressAccessibleHooks* hooksOf(gpointer object) {
  return static_cast<PressAccessibleHooks*>(g_object_get_data(G_OBJECT(object), kHooksKey));
}

// The temporary unique_ptr adopts the hooks and deletes them at once. GObject calls this when the
// key is cleared or the object is finalized.
void releaseHooks(gpointer hooks) { std::unique_ptr<PressAccessibleHooks>(static_cast<PressAccessibleHooks*>(hooks)); }

PressAccessibleFacts factsOf(gpointer object) {
  auto* hooks = hooksOf(object);
  return hooks != nullptr && hooks->facts ? hooks->facts() : PressAccessibleFacts{};
}

// The parent's set comes with a reference that passes on to the caller. The facts can only take
// away the enabled states, so a widget GTK itself holds insensitive is not reported as enabled.
AtkStateSet* refStateSet(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(pressAccessibleParentClass)->ref_state_set(object);
  if (hooksOf(object) == nullptr) return states;
  const auto facts = factsOf(object);
  if (!facts.enabled) {
    atk_state_set_remove_state(states, ATK_STATE_ENABLED);
    atk_state_set_remove_state(states, ATK_STATE_SENSITIVE);
  }
  // Three cases: unset adds nothing, false adds only "checkable", true adds "checked" as well. The
  // selected fact below works the same way.
  if (facts.checked) {
    atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
    if (*facts.checked) atk_state_set_add_state(states, ATK_STATE_CHECKED);
  }
  if (facts.mixed) atk_state_set_add_state(states, ATK_STATE_INDETERMINATE);
  if (facts.selected) {
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
    if (*facts.selected) atk_state_set_add_state(states, ATK_STATE_SELECTED);
  }
  return states;
}

gint actionCount(AtkAction* action) { return factsOf(action).actionable ? 1 : 0; }

gboolean doAction(AtkAction* action, gint index) {
  auto* hooks = hooksOf(action);
  // Whether the action is on offer is asked again here, since the surface may have changed after
  // the client counted the actions.
  if (index != 0 || hooks == nullptr || !hooks->activate || !factsOf(action).actionable) return FALSE;
  // The activation may rebuild the widget; keep the callable alive while it runs.
  const auto activate = hooks->activate;
  activate();
  return TRUE;
}

const gchar* actionName(AtkAction*, gint index) { return index == 0 ? "click" : nullptr; }

void initAction(gpointer ifacePointer, gpointer) {
  auto* iface = static_cast<AtkActionIface*>(ifacePointer);
  iface->get_n_actions = actionCount;
  iface->do_action = doAction;
  iface->get_name = actionName;
  iface->get_localized_name = actionName;
}

void classInit(gpointer klass, gpointer) {
  pressAccessibleParentClass = g_type_class_peek_parent(klass);
  ATK_OBJECT_CLASS(klass)->ref_state_set = refStateSet;
}

// The static local registers the type a single time, as GObject refuses a second type of the same
// name.
GType pressAccessibleType() {
  static const GType type = [] {
    const GTypeInfo info{sizeof(PressAccessibleClass), nullptr, nullptr, classInit, nullptr, nullptr,
                         sizeof(PressAccessible),      0,       nullptr, nullptr};
    const GType registered =
        g_type_register_static(GTK_TYPE_CONTAINER_ACCESSIBLE, "ZelvoPressAccessible", &info, GTypeFlags{});
    const GInterfaceInfo action{initAction, nullptr, nullptr};
    g_type_add_interface_static(registered, ATK_TYPE_ACTION, &action);
    return registered;
  }();
  return type;
}

}  // namespace

AtkObject* createPressAccessible(GtkWidget* widget, PressAccessibleHooks hooks) {
  auto* object = static_cast<AtkObject*>(g_object_new(pressAccessibleType(), "widget", widget, nullptr));
  // Ownership of the hooks passes to the object, with releaseHooks as the destroy function.
  g_object_set_data_full(G_OBJECT(object), kHooksKey, std::make_unique<PressAccessibleHooks>(std::move(hooks)).release(),
                         releaseHooks);
  atk_object_initialize(object, widget);
  return object;
}

void detachPressAccessible(AtkObject* accessible) {
  if (accessible == nullptr) return;
  // Setting the key to null runs releaseHooks, so callbacks that capture the widget cannot be
  // reached after this call.
  g_object_set_data(G_OBJECT(accessible), kHooksKey, nullptr);
  gtk_accessible_set_widget(GTK_ACCESSIBLE(accessible), nullptr);
}

}  // namespace zelvo::ui
