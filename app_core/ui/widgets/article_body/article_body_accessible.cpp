#include "ui/widgets/article_body/article_body_accessible.h"

#include <gtk/gtk-a11y.h>

#include <memory>
#include <utility>

namespace zelvo::ui {
namespace {

using BlockKind = ArticleDocument::Item::Kind;

// ---- One block -----------------------------------------------------------------------------------------------------

struct ArticleBlockAccessible {
  AtkObject parent;
};
struct ArticleBlockAccessibleClass {
  AtkObjectClass parent;
};

struct ArticleBlockFacts {
  ArticleDocument::Item item;
  int index = 0;
};

constexpr const char* kArticleBlockKey = "zelvo-article-block";
constexpr const char* kArticleBodyKey = "zelvo-article-body";
gpointer articleBlockParentClass = nullptr;

ArticleBlockFacts* blockFactsOf(gpointer object) {
  return static_cast<ArticleBlockFacts*>(g_object_get_data(G_OBJECT(object), kArticleBlockKey));
}

void releaseBlockFacts(gpointer facts) { std::unique_ptr<ArticleBlockFacts>(static_cast<ArticleBlockFacts*>(facts)); }

gint blockIndexInParent(AtkObject* object) {
  const auto* facts = blockFactsOf(object);
  return facts ? facts->index : -1;
}

AtkStateSet* blockStateSet(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(articleBlockParentClass)->ref_state_set(object);
  for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING}) {
    atk_state_set_add_state(states, state);
  }
  if (blockFactsOf(object) == nullptr) atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
  return states;
}

AtkAttributeSet* blockAttributes(AtkObject* object) {
  const auto* facts = blockFactsOf(object);
  if (!facts || facts->item.kind != BlockKind::heading) return nullptr;
  auto* level = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  level->name = g_strdup("level");
  level->value = g_strdup_printf("%d", facts->item.level);
  return g_slist_append(nullptr, level);
}

bool isLink(gpointer object) {
  const auto* facts = blockFactsOf(object);
  return facts && facts->item.kind == BlockKind::link;
}

struct ArticleBodyData;
ArticleBodyData* bodyDataOf(gpointer object);

gint blockActionCount(AtkAction* action) { return isLink(action) ? 1 : 0; }
const gchar* blockActionName(AtkAction* action, gint index) {
  return index == 0 && isLink(action) ? "click" : nullptr;
}
const gchar* blockActionDescription(AtkAction* action, gint index) {
  const auto* facts = blockFactsOf(action);
  return index == 0 && isLink(action) ? facts->item.href.c_str() : nullptr;
}
gboolean blockDoAction(AtkAction* action, gint index);

void initBlockAction(gpointer ifacePointer, gpointer) {
  auto* iface = static_cast<AtkActionIface*>(ifacePointer);
  iface->get_n_actions = blockActionCount;
  iface->do_action = blockDoAction;
  iface->get_name = blockActionName;
  iface->get_localized_name = blockActionName;
  iface->get_description = blockActionDescription;
}

void articleBlockClassInit(gpointer klass, gpointer) {
  articleBlockParentClass = g_type_class_peek_parent(klass);
  auto* objectClass = ATK_OBJECT_CLASS(klass);
  objectClass->get_index_in_parent = blockIndexInParent;
  objectClass->ref_state_set = blockStateSet;
  objectClass->get_attributes = blockAttributes;
}

GType articleBlockType() {
  static const GType type = [] {
    const GTypeInfo info{sizeof(ArticleBlockAccessibleClass), nullptr, nullptr, articleBlockClassInit, nullptr,
                         nullptr, sizeof(ArticleBlockAccessible), 0, nullptr, nullptr};
    const GType registered = g_type_register_static(ATK_TYPE_OBJECT, "ZelvoArticleBlockAccessible", &info, GTypeFlags{});
    const GInterfaceInfo action{initBlockAction, nullptr, nullptr};
    g_type_add_interface_static(registered, ATK_TYPE_ACTION, &action);
    return registered;
  }();
  return type;
}

AtkRole roleOf(BlockKind kind) {
  switch (kind) {
    case BlockKind::heading: return ATK_ROLE_HEADING;
    case BlockKind::link: return ATK_ROLE_LINK;
    case BlockKind::picture: return ATK_ROLE_IMAGE;
    case BlockKind::text: break;
  }
  return ATK_ROLE_STATIC;
}

AtkObject* makeBlock(AtkObject* body, ArticleDocument::Item item, int index) {
  auto* block = static_cast<AtkObject*>(g_object_new(articleBlockType(), nullptr));
  atk_object_set_role(block, roleOf(item.kind));
  atk_object_set_name(block, item.text.c_str());
  if (item.kind == BlockKind::link) atk_object_set_description(block, item.href.c_str());
  g_object_set_data_full(G_OBJECT(block), kArticleBlockKey,
                         new ArticleBlockFacts{.item = std::move(item), .index = index}, releaseBlockFacts);
  atk_object_set_parent(block, body);
  return block;
}

// ---- The body ------------------------------------------------------------------------------------------------------

struct ArticleBodyAccessible {
  GtkWidgetAccessible parent;
};
struct ArticleBodyAccessibleClass {
  GtkWidgetAccessibleClass parent;
};

struct ArticleBodyData {
  ArticleAccessibleHooks hooks;
  std::vector<AtkObject*> children;
  bool made = false;

  void drop() {
    for (AtkObject* child : children) {
      // A child an assistive tool still holds no longer answers for the body.
      g_object_set_data(G_OBJECT(child), kArticleBlockKey, nullptr);
      g_object_unref(child);
    }
    children.clear();
    made = false;
  }
  ~ArticleBodyData() { drop(); }
};

ArticleBodyData* bodyDataOf(gpointer object) {
  return static_cast<ArticleBodyData*>(g_object_get_data(G_OBJECT(object), kArticleBodyKey));
}

void releaseBodyData(gpointer data) { std::unique_ptr<ArticleBodyData>(static_cast<ArticleBodyData*>(data)); }

void makeChildren(AtkObject* body, ArticleBodyData& data) {
  if (data.made) return;
  data.made = true;
  if (!data.hooks.blocks) return;
  int index = 0;
  for (auto& item : data.hooks.blocks()) data.children.push_back(makeBlock(body, std::move(item), index++));
}

gint bodyChildCount(AtkObject* object) {
  auto* data = bodyDataOf(object);
  if (!data) return 0;
  makeChildren(object, *data);
  return static_cast<gint>(data->children.size());
}

AtkObject* bodyChild(AtkObject* object, gint index) {
  auto* data = bodyDataOf(object);
  if (!data) return nullptr;
  makeChildren(object, *data);
  if (index < 0 || index >= static_cast<gint>(data->children.size())) return nullptr;
  return ATK_OBJECT(g_object_ref(data->children[static_cast<std::size_t>(index)]));
}

void articleBodyClassInit(gpointer klass, gpointer) {
  auto* objectClass = ATK_OBJECT_CLASS(klass);
  objectClass->get_n_children = bodyChildCount;
  objectClass->ref_child = bodyChild;
}

GType articleBodyType() {
  static const GType type = [] {
    const GTypeInfo info{sizeof(ArticleBodyAccessibleClass), nullptr, nullptr, articleBodyClassInit, nullptr,
                         nullptr, sizeof(ArticleBodyAccessible), 0, nullptr, nullptr};
    return g_type_register_static(GTK_TYPE_WIDGET_ACCESSIBLE, "ZelvoArticleBodyAccessible", &info, GTypeFlags{});
  }();
  return type;
}

gboolean blockDoAction(AtkAction* action, gint index) {
  const auto* facts = blockFactsOf(action);
  if (index != 0 || !facts || facts->item.kind != BlockKind::link) return FALSE;
  AtkObject* body = atk_object_get_parent(ATK_OBJECT(action));
  auto* data = body ? bodyDataOf(body) : nullptr;
  if (!data || !data->hooks.follow) return FALSE;
  // Following the link may rebuild the body and its children; keep what is needed while it runs.
  const auto follow = data->hooks.follow;
  const std::string href = facts->item.href;
  follow(href);
  return TRUE;
}

}  // namespace

AtkObject* createArticleBodyAccessible(GtkWidget* widget, ArticleAccessibleHooks hooks) {
  auto* body = static_cast<AtkObject*>(g_object_new(articleBodyType(), "widget", widget, nullptr));
  g_object_set_data_full(G_OBJECT(body), kArticleBodyKey, new ArticleBodyData{.hooks = std::move(hooks)},
                         releaseBodyData);
  atk_object_initialize(body, widget);
  atk_object_set_role(body, ATK_ROLE_ARTICLE);
  return body;
}

void articleBodyAccessibleChanged(AtkObject* body) {
  auto* data = body ? bodyDataOf(body) : nullptr;
  if (!data || !data->made) return;
  // Tell the tools that asked before: the old children go, the new ones come.
  std::vector<AtkObject*> old;
  old.reserve(data->children.size());
  for (AtkObject* child : data->children) old.push_back(ATK_OBJECT(g_object_ref(child)));
  data->drop();
  for (std::size_t i = old.size(); i-- > 0;) {
    g_signal_emit_by_name(body, "children-changed::remove", static_cast<guint>(i), old[i]);
    g_object_unref(old[i]);
  }
  makeChildren(body, *data);
  for (std::size_t i = 0; i < data->children.size(); ++i) {
    g_signal_emit_by_name(body, "children-changed::add", static_cast<guint>(i), data->children[i]);
  }
}

void detachArticleBodyAccessible(AtkObject* body) {
  if (body == nullptr) return;
  g_object_set_data(G_OBJECT(body), kArticleBodyKey, nullptr);
  gtk_accessible_set_widget(GTK_ACCESSIBLE(body), nullptr);
}

}  // namespace zelvo::ui
