// A phone's file manager: bars, crumbs, filter, heads, rows, menus, keys and the transfers.
#include "ui/screens/files/files_screen.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <unordered_set>

#include "core/files/folder_rules.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/file_icons.h"
#include "core/theme/icons/kit_icons.h"
#include "core/theme/icons/phone_action_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/files/file_list.h"
#include "ui/screens/files/name_sheet.h"
#include "ui/screens/files/transfer_list.h"
#include "ui/theme/cairo_paint.h"
#include "ui/widgets/announce.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_menu.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/check_box.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/pane_toolbar.h"
#include "ui/widgets/search_fields.h"
#include "ui/widgets/side_panel.h"
#include "ui/widgets/text_lines.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

using api::ApiFileEntry;
using files::FilesTopic;
using files::MenuChoice;
using theme::AppColors;
using theme::AppText;

namespace {

// These widths repeat the ones FileRow::bind gives its size and time labels, wide and compact.
// They must change together, or the heads drift away from the columns below.
constexpr int kSizeWide = 110;
constexpr int kSizeCompact = 72;
constexpr int kTimeWide = 140;
constexpr int kTimeCompact = 96;

// A strip in one colour with a divider along its top or bottom.
class Strip : public Gtk::Box {
 public:
  struct Options {
    std::function<theme::Color()> ground;  // none: nothing painted
    bool dividerAbove = false;
    bool dividerBelow = true;
    int height = -1;
  };
  // A height of zero or less leaves the strip at the height its children ask for.
  explicit Strip(Options options) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8), options_(std::move(options)) {
    set_app_paintable(true);
    if (options_.height > 0) set_size_request(-1, options_.height);
  }

 protected:
  // Paints the ground, then the dividers, then the children on top. Both dividers may be on; they
  // go into one path filled once. In a strip 48 high the lower one covers y 47.
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override {
    cairo_t* cr = canvas->cobj();
    if (options_.ground) {
      setSourceColor(cr, options_.ground());
      cairo_paint(cr);
    }
    setSourceColor(cr, AppColors::divider());
    if (options_.dividerBelow) cairo_rectangle(cr, 0, get_allocated_height() - 1, get_allocated_width(), 1);
    if (options_.dividerAbove) cairo_rectangle(cr, 0, 0, get_allocated_width(), 1);
    cairo_fill(cr);
    return Gtk::Box::on_draw(canvas);
  }

 private:
  Options options_;
};

// A short vertical divider.
std::unique_ptr<Gtk::Widget> shortDivider() {
  auto line = std::make_unique<PaintedBox>(
      [](int& width, int& height) {
        width = 1;
        height = 20;
      },
      [](const Cairo::RefPtr<Cairo::Context>& canvas, double, double height) {
        setSourceColor(canvas->cobj(), AppColors::divider());
        cairo_rectangle(canvas->cobj(), 0, 0, 1, height);
        cairo_fill(canvas->cobj());
      });
  line->set_valign(Gtk::ALIGN_CENTER);
  line->set_margin_start(4);
  line->set_margin_end(4);
  return line;
}

std::unique_ptr<Gtk::Label> textLabel(const std::string& text, const theme::TextStyle& style) {
  auto label = std::make_unique<Gtk::Label>();
  setTextLines(*label, text, style);
  label->set_valign(Gtk::ALIGN_CENTER);
  return label;
}

// The icon is handed on by address, so it must outlive the button; the callers pass the shared
// objects of the icons namespace and not temporaries. The name serves as both tooltip and tooltip
// option. Without ink or fill the button gets no colour of its own from here.
std::unique_ptr<Gtk::Widget> iconButton(const IconSpec& icon, const std::string& name, std::function<void()> onTap,
                                        std::optional<theme::Color> ink = std::nullopt,
                                        std::optional<theme::Color> fill = std::nullopt) {
  auto button = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icon,
                                                                       .onTap = std::move(onTap),
                                                                       .size = 34,
                                                                       .iconSize = 17,
                                                                       .radius = 10,
                                                                       .backgroundColor = fill,
                                                                       .outlineColor = std::nullopt,
                                                                       .iconColor = ink,
                                                                       .tooltip = name});
  button->set_tooltip_text(name);
  button->set_valign(Gtk::ALIGN_CENTER);
  return button;
}

// A row that scrolls sideways when it does not fit, owning its children.
class SideScroller : public Gtk::ScrolledWindow {
 public:
  explicit SideScroller(std::vector<std::unique_ptr<Gtk::Widget>> children, bool startAtEnd = false)
      : children_(std::move(children)) {
    set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    set_propagate_natural_width(true);
    set_overlay_scrolling(true);
    row_.set_valign(Gtk::ALIGN_CENTER);
    for (auto& child : children_) row_.pack_start(*child, Gtk::PACK_SHRINK);
    add(row_);
    if (startAtEnd) {
      // The current folder stays in view: the row starts scrolled to its end.
      get_hadjustment()->signal_changed().connect([this] {
        // Runs whenever the content or the view changes size. Content of 500 in a view of 300 is
        // scrolled to 200, its far end. Setting the value sends another signal than the one
        // handled here, so this does not call itself again.
        auto adjustment = get_hadjustment();
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
      });
    }
    show_all();
  }
  // The children belong to children_ and not to GTK, so they leave the row before their pointers
  // delete them.
  ~SideScroller() override {
    // A row whose bar went first was taken down with it.
    if (GTK_IS_CONTAINER(row_.gobj()))
      for (auto& child : children_) row_.remove(*child);
  }

 private:
  std::vector<std::unique_ptr<Gtk::Widget>> children_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 6};
};

// A box that owns what it packs.
class Holder : public Gtk::Box {
 public:
  explicit Holder(Gtk::Orientation orientation = Gtk::ORIENTATION_HORIZONTAL, int spacing = 8)
      : Gtk::Box(orientation, spacing) {}
  ~Holder() override {
    if (GTK_IS_CONTAINER(gobj()))
      for (auto& child : owned_) remove(*child);
  }
  // Packs the child and takes it over. The returned reference stays good for as long as the holder
  // lives. This hides the container's own add, which would pack a child without owning it.
  template <class W>
  W& add(std::unique_ptr<W> child, bool expand = false) {
    W& ref = *child;
    pack_start(ref, expand ? Gtk::PACK_EXPAND_WIDGET : Gtk::PACK_SHRINK);
    owned_.push_back(std::move(child));
    return ref;
  }

 private:
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;
};

// Lets callers write the options as a braced list, which make_unique by itself cannot take.
template <class T>
std::unique_ptr<T> strip(typename Strip::Options options) {
  return std::make_unique<T>(std::move(options));
}

// Folds the keys that mean the same: the lower-casing makes Shift or Caps Lock irrelevant for
// letters, and keypad Delete and arrows join the main ones. Keypad Enter keeps a value of its own,
// so the rules can tell it from Return. A key not listed gives nothing, and onKey then leaves the
// event to others.
std::optional<files::ListKey> listKeyOf(guint keyval) {
  using files::ListKey;
  switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_a: return ListKey::a;
    case GDK_KEY_c: return ListKey::c;
    case GDK_KEY_x: return ListKey::x;
    case GDK_KEY_v: return ListKey::v;
    case GDK_KEY_n: return ListKey::n;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete: return ListKey::del;
    case GDK_KEY_F2: return ListKey::f2;
    case GDK_KEY_Return:
    case GDK_KEY_ISO_Enter: return ListKey::enter;
    case GDK_KEY_KP_Enter: return ListKey::keypadEnter;
    case GDK_KEY_BackSpace: return ListKey::backspace;
    case GDK_KEY_F5: return ListKey::f5;
    case GDK_KEY_Escape: return ListKey::escape;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return ListKey::down;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up: return ListKey::up;
    default: break;
  }
  return std::nullopt;
}

// The request is taken by value, so the coroutine itself keeps the texts while it waits for the
// answer. The context widget is held by pointer alone.
Task<bool> confirmDeleting(Gtk::Widget* context, files::DeleteRequest request) {
  auto asked = showConfirmationSheet(*context, request.title, request.message, request.confirmLabel,
                                     ConfirmationOptions{.destructive = true, .icon = &icons::trash});
  co_return co_await std::move(asked);
}

}  // namespace

// Holds one widget that is replaced as a whole.
class FilesScreen::Slot : public Gtk::Box {
 public:
  Slot() : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {}
  ~Slot() override { set(nullptr); }
  // Takes the old widget out while it is still alive, and just then lets it go. A null widget
  // empties the slot and hides it, so that it takes no room; a new one shows it again. The widget
  // passed in is built before this call, so old and new exist side by side for a moment.
  void set(std::unique_ptr<Gtk::Widget> widget) {
    if (widget_) remove(*widget_);
    widget_ = std::move(widget);
    if (widget_) {
      pack_start(*widget_, Gtk::PACK_SHRINK);
      widget_->show_all();
    }
    set_visible(widget_ != nullptr);
  }
  Gtk::Widget* get() const { return widget_.get(); }

 private:
  std::unique_ptr<Gtk::Widget> widget_;
};

FilesScreen::FilesScreen(std::string phoneId, std::optional<std::string> folder)
    : phoneId_(std::move(phoneId)), folder_(std::move(folder)) {
  set_name("files-screen");
  set_app_paintable(true);
  // The parts that change sit in slots, so refresh() can replace one bar without disturbing the
  // order of the page. Five of them stand above the list, the notice shares the list's place, and
  // the inline actions come below.
  header_ = std::make_unique<Slot>();
  bar_ = std::make_unique<Slot>();
  path_ = std::make_unique<Slot>();
  paste_ = std::make_unique<Slot>();
  heads_ = std::make_unique<Slot>();
  notice_ = std::make_unique<Slot>();
  inline_ = std::make_unique<Slot>();
  for (Slot* slot : {header_.get(), bar_.get(), path_.get(), paste_.get(), heads_.get()})
    column_.pack_start(*slot, Gtk::PACK_SHRINK);

  // The list is built before the model, which start() makes once the page is mapped, and outlives
  // it in the destructor. So the hooks that use the model look for it first and give an empty
  // answer without it.
  list_ = std::make_unique<FileList>(FileListHooks{
      .click = [this](const ApiFileEntry& entry, files::ClickKeys keys) {
        if (model_) model_->click(entry, keys);
      },
      .toggle = [this](const ApiFileEntry& entry) {
        if (model_) model_->toggle(entry);
      },
      .menu = [this](double x, double y, std::optional<ApiFileEntry> entry) { openMenu(x, y, std::move(entry)); },
      .band = [this](std::vector<std::string> paths) {
        if (model_) model_->replaceSelection(paths);
      },
      .emptyTap = [this] {
        focusList();
        if (model_) model_->clearSelection();
      },
      .selection = [this] { return model_ ? model_->selection().paths() : std::vector<std::string>{}; },
      .rowKey = [this](const std::string& path) { return model_ ? model_->rowKey(path) : 0; },
  });
  list_->set_vexpand(true);
  listColumn_.pack_start(*notice_, Gtk::PACK_EXPAND_WIDGET);
  listColumn_.pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
  // The frame can take the focus itself, because the list cannot hold it while a notice stands in
  // its place. It then still hears the keys handled by onKey.
  listFrame_.set_can_focus(true);
  // Without a visible window the frame catches events but paints nothing over the page's ground.
  listFrame_.set_visible_window(false);
  listFrame_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
  listFrame_.add(listColumn_);
  // A press on the notice's empty space takes the focus and clears the selection; a secondary one opens the
  // background menu.
  listFrame_.signal_button_press_event().connect([this](GdkEventButton* event) {
    if (event->type != GDK_BUTTON_PRESS) return false;
    focusList();
    if (event->button == 3) {
      openMenu(event->x_root, event->y_root, std::nullopt);
    } else if (model_) {
      model_->clearSelection();
    }
    return true;
  });
  // Key events climb from the focused widget, so this hears them from the list's area and from the
  // frame alike. The false puts the handler ahead of the frame's default one.
  listFrame_.signal_key_press_event().connect([this](GdkEventKey* event) { return onKey(event); }, false);
  listArea_.add(listFrame_);
  // The bar lies over the top edge of the list, so it moves no rows when it comes and goes, and
  // pointer events pass through it. It is kept out of show_all, since refresh() shows it according
  // to the model.
  busyBar_ = std::make_unique<BusyBar>();
  busyBar_->set_valign(Gtk::ALIGN_START);
  busyBar_->set_no_show_all(true);
  listArea_.add_overlay(*busyBar_);
  listArea_.set_overlay_pass_through(*busyBar_, true);
  column_.pack_start(listArea_, Gtk::PACK_EXPAND_WIDGET);
  column_.pack_start(*inline_, Gtk::PACK_SHRINK);
  transfers_ = std::make_unique<TransferList>(phoneId_);
  column_.pack_start(*transfers_, Gtk::PACK_SHRINK);
  add(column_);
  // show_all also reveals the slots that are still empty, so these are hidden after it and not
  // before. Each one reappears when set() gives it a widget.
  show_all();
  for (Slot* slot : {bar_.get(), path_.get(), paste_.get(), heads_.get(), notice_.get(), inline_.get()})
    slot->hide();
}

// The watches end first, so nothing reaches the page while the model goes. The model is then
// dropped by hand, ahead of the widgets, whose hooks find model_ empty from here on.
FilesScreen::~FilesScreen() {
  modelWatch_ = ScopedConnection();
  noticeWatch_ = ScopedConnection();
  storeWatch_ = ScopedConnection();
  model_.reset();
}

bool FilesScreen::inSidePanel() const { return SidePanel::of(*this); }

// The field exists from start() on, but has a parent just while a wide path bar holds it; in a
// side panel or at compact width it is kept detached. Visibility takes the ancestors into account
// too.
bool FilesScreen::filterShown() const { return filter_ && filter_->get_parent() && filter_->is_visible(); }

// Call this instead of focusing the list directly: a hidden list cannot take the keyboard, and the
// frame stands in for it.
void FilesScreen::focusList() {
  if (list_->get_visible()) {
    list_->area().grab_focus();
  } else {
    listFrame_.grab_focus();
  }
}

// A page can be mapped more than once. The model is made the first time and kept, with its folder
// and selection; if the app state was not found, the next mapping tries again.
void FilesScreen::on_map() {
  Gtk::EventBox::on_map();
  if (!model_) start();
  guardBack();
  focusList();
}

// Wires the page to its model. The order matters: the watches are in place before the model
// starts, so that none of its first changes is missed, and the filter field exists before
// refresh(), which reaches for it.
void FilesScreen::start() {
  AppState* state = AppScope::read(*this);
  if (!state) return;
  // The model does not know any widgets. When it needs a name, a confirmation, the focus or the
  // phone's name, it calls these steps.
  files::FilesScreenSteps steps;
  steps.askName = [this](files::NameRequest request) { return askName(*this, std::move(request)); };
  steps.confirmDelete = [this](files::DeleteRequest request) { return confirmDeleting(this, std::move(request)); };
  steps.focusList = [this] { focusList(); };
  // Looked up at each call rather than stored, so a phone renamed or gone in the meantime is
  // answered correctly.
  steps.phoneName = [this]() -> std::optional<std::string> {
    AppState* found = AppScope::read(*this);
    const models::CloudPhone* phone = found ? found->phones().deviceOrNull(phoneId_) : nullptr;
    if (!phone) return std::nullopt;
    return phone->name;
  };
  model_ = std::make_unique<files::FilesScreenState>(state->files(), state->clock(), phoneId_, folder_,
                                                     std::move(steps));
  modelWatch_ = model_->changes().listen([this](const FilesTopic& topic) {
    // The text goes both ways, from the field to the model and back. The comparison keeps what the
    // user just typed from being written into the field again, and still lets the model change or
    // clear the filter by itself.
    if (topic == FilesTopic::filter && filterText_.text() != model_->filterText()) {
      filterText_.setText(model_->filterText());
    }
    later();
  });
  noticeWatch_ = model_->notices().listen([this](const files::FilesNotice& notice) { showNotice(notice); });
  // The clipboard lives in the app's file store, so it can change without this page's model. The
  // paste bar and the faint rows depend on it; other topics of the store are ignored here.
  storeWatch_ = state->files().changes().listen([this](const FilesChanged& change) {
    if (change.topic == FilesChanged::Topic::clipboard) later();
  });
  // Made once and moved from one path bar to the next, so the same field lives on while the bars
  // around it are replaced. It works on filterText_, which belongs to the page.
  filter_ = std::make_unique<ToolbarSearch>(ToolbarSearch::Options{
      .controller = &filterText_,
      .onChanged = [this](const std::string& text) {
        if (model_) model_->setFilterText(text);
      },
      .onClear = [this] {
        filterText_.clear();
        if (model_) model_->setFilterText({});
      },
      .hint = "Filter this folder",
      .width = 200});
  model_->start();
  // Called directly and not through later(), so the bars and the first notice stand as soon as the
  // page is mapped.
  refresh();
}

void FilesScreen::guardBack() {
  Route* route = Navigator::routeOf(*this);
  if (!route) return;
  // The page closes only with nothing chosen at its first folder; otherwise a back request steps back inside it.
  route->setPopGuard([this, alive = alive_.watch()] {
    if (!alive || !model_ || model_->backLeaves()) return true;
    // The step back runs from the loop, once the guard has given its answer to the route.
    Glib::signal_idle().connect_once([this, alive] {
      if (alive && model_) model_->back();
    });
    return false;
  });
}

// Gathers changes: if ten arrive before the loop is idle, the first schedules a refresh and the
// other nine return here.
void FilesScreen::later() {
  if (pending_) return;
  pending_ = true;
  // Changes come from inside handlers of the widgets they replace: the screen is rebuilt from the loop.
  Glib::signal_idle().connect_once([this, alive = alive_.watch()] {
    if (!alive) return;
    // Cleared before the refresh and not after it, so a change raised while rebuilding schedules
    // another round instead of being lost.
    pending_ = false;
    refresh();
  });
}

void FilesScreen::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::EventBox::on_size_allocate(allocation);
  const bool compact = files::isCompactWidth(allocation.get_width());
  // Only crossing the compact limit asks for a rebuild; other widths are left to the normal
  // layout. The rebuild waits for the loop, since widgets should not be replaced in the middle of
  // an allocation.
  if (compact != compact_) {
    compact_ = compact;
    later();
  }
}

bool FilesScreen::on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) {
  setSourceColor(canvas->cobj(), AppColors::bg());
  canvas->paint();
  return Gtk::EventBox::on_draw(canvas);
}

// Gives the clipboard just when it holds files of this phone; files copied on another phone or an
// empty list count as none. Callers use the pointer at once and do not keep it.
const models::FileClipboard* FilesScreen::clipboardHere() const {
  AppState* state = AppScope::read(*this);
  if (!state) return nullptr;
  const std::optional<models::FileClipboard>& clipboard = state->files().fileClipboard();
  return clipboard && clipboard->deviceId == phoneId_ && !clipboard->paths.empty() ? &*clipboard : nullptr;
}

// Brings the whole page in line with the model. Most bars are simply built anew, which is why
// handlers go through later() instead of calling this. The header can be built without a model,
// the rest cannot.
void FilesScreen::refresh() {
  header_->set(makeHeader());
  if (!model_) return;
  const std::vector<ApiFileEntry> shown = model_->shown();
  const std::vector<ApiFileEntry> chosen = model_->chosen();
  const bool ops = !model_->fileOpsUnavailable();

  // The two bars share one slot: choosing the first entry swaps the folder's buttons for the
  // selection's, and clearing the selection swaps them back.
  bar_->set(chosen.empty() ? makeFolderBar() : makeSelectionBar(chosen, shown.size()));
  if (inSidePanel()) {
    // A side panel has its crumbs in the header and shows no filter, so the field is taken out of
    // any bar before that bar is destroyed.
    if (filter_->get_parent()) filter_->get_parent()->remove(*filter_);
    path_->set(nullptr);
  } else if (!path_->get() || shownPath_ != model_->path() || pathCompact_ != compact_) {
    // Unlike the other bars this one is kept while folder and width class stay the same. It holds
    // the filter field, and building it again at each keystroke would pull the field out of its
    // parent and lose the keyboard.
    path_->set(makePathBar());
  }
  shownPath_ = model_->path();
  pathCompact_ = compact_;

  const models::FileClipboard* clipboard = clipboardHere();
  // Offered while nothing is chosen, since the selection has its own actions then, and while the
  // phone's file operations are available.
  paste_->set(chosen.empty() && ops && clipboard ? makePasteBar(*clipboard) : nullptr);
  // This points into the heads about to be replaced, so it is cleared first; makeHeads sets it
  // again if there are heads to show. They depend on the unfiltered listing, so a filter without
  // matches leaves them in place.
  headCheck_ = nullptr;
  heads_->set(model_->listing() && !model_->listing()->empty() ? makeHeads(chosen, shown.size()) : nullptr);
  refreshList(shown);
  // At compact width the selection bar has no room for the actions, so they go below the list;
  // makeSelectionBar leaves them out by the same flag.
  inline_->set(compact_ && !chosen.empty() ? makeActions(chosen, true) : nullptr);
  busyBar_->set_visible(model_->busy());
  if (!focusedOnce_ && model_->listing()) {
    // The list takes the keyboard once it first shows, whatever the page's opening gave the focus to.
    focusedOnce_ = true;
    focusList();
  }
}

// Chooses between the rows and a notice. An error comes first, even if an earlier listing is still
// there, then loading, then a filter without matches, then an empty folder. If none applies the
// notice slot is emptied and the list shows.
void FilesScreen::refreshList(const std::vector<ApiFileEntry>& shown) {
  const std::optional<std::string> before = std::move(noticeText_);
  // Moving out of an optional leaves it holding an empty shell of a value, so it has to be reset
  // to count as none.
  noticeText_.reset();
  std::unique_ptr<Gtk::Widget> notice;
  if (const std::optional<std::string>& error = model_->errorText()) {
    noticeText_ = *error;
    notice = makeNotice(*error, "Try again", [this] {
      if (model_) model_->load();
    });
  } else if (!model_->listing()) {
    auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 20});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->set_vexpand(true);
    notice = std::move(spinner);
  } else if (shown.empty() && !model_->filterText().empty()) {
    noticeText_ = files::noMatchNotice(model_->filterText());
    notice = makeNotice(*noticeText_, std::nullopt, nullptr);
  } else if (shown.empty()) {
    noticeText_ = std::string(files::kEmptyFolder);
    notice = makeNotice(*noticeText_, "Upload files here", [this] {
      if (model_) model_->uploadFiles();
    });
  }
  // Refreshes are frequent, so a text is announced just when it differs from the one before. The
  // spinner has no text and announces nothing.
  if (noticeText_ && noticeText_ != before) announce(*this, *noticeText_);
  // Asked before the list is hidden, because hiding it takes the focus away. The frame then
  // receives it, and the keys go on working behind the notice.
  const bool hadFocus = list_->area().has_focus();
  notice_->set(std::move(notice));
  list_->set_visible(!notice_->get());
  if (hadFocus && !list_->get_visible()) listFrame_.grab_focus();

  FileListContent content;
  content.compact = compact_;
  for (const std::string& path : model_->selection().paths()) content.selected.insert(path);
  // Rows turn faint for files that were cut; copied ones stay as they are, since pasting leaves
  // them in place.
  if (const models::FileClipboard* clipboard = clipboardHere(); clipboard && clipboard->move) {
    content.waiting.insert(clipboard->paths.begin(), clipboard->paths.end());
  }
  content.entries = shown;
  // The list gets its content even while a notice covers it, so it holds no rows of an earlier
  // folder when it shows again.
  list_->show(std::move(content));
}

std::unique_ptr<Gtk::Widget> FilesScreen::makeTitle() {
  auto title = std::make_unique<Holder>(Gtk::ORIENTATION_HORIZONTAL, 0);
  title->add(textLabel("Files", AppText::titleXs().withColor(AppColors::textPrimary())));
  std::optional<std::string> name;
  if (AppState* state = AppScope::read(*this)) {
    if (const models::CloudPhone* phone = state->phones().deviceOrNull(phoneId_)) name = phone->name;
  }
  // The tail is cut short with an ellipsis when room is tight, so the full title is also given as
  // the accessible name below.
  auto tail = textLabel(files::titleTail(name), AppText::titleXs().withColor(AppColors::textMuted()));
  tail->set_ellipsize(Pango::ELLIPSIZE_END);
  title->add(std::move(tail));
  title->set_valign(Gtk::ALIGN_CENTER);
  if (auto accessible = title->get_accessible()) accessible->set_name("Files" + files::titleTail(name));
  return title;
}

std::unique_ptr<Gtk::Widget> FilesScreen::makeHeader() {
  if (inSidePanel()) {
    auto bar = strip<Strip>({.ground = [] { return AppColors::bg(); }, .height = 52});
    auto holder = std::make_unique<Holder>(Gtk::ORIENTATION_HORIZONTAL, 8);
    holder->set_margin_start(10);
    holder->set_margin_end(10);
    holder->add(std::make_unique<ToolbarButton>(ToolbarButton::Options{
        .icon = &icons::closeCross, .label = "Close", .onTap = [this] { SidePanel::close(*this); }}));
    holder->add(makeTitle());
    holder->add(shortDivider());
    // makeCrumbs reads the model without looking for it, and the header may be built before there
    // is one.
    if (model_) holder->add(makeCrumbs(), true);
    // Hands the holder over to the bar: released from its pointer and managed, it is deleted
    // together with the bar. The holder in turn still owns what was added to it. The other bars do
    // the same.
    bar->pack_start(*Gtk::manage(holder.release()), Gtk::PACK_EXPAND_WIDGET);
    return bar;
  }
  std::vector<std::unique_ptr<Gtk::Widget>> leading;
  leading.push_back(std::make_unique<ToolbarButton>(ToolbarButton::Options{
      .icon = &icons::chevronLeft,
      .label = "Back",
      .onTap =
          [this] {
            if (Navigator* navigator = Navigator::of(*this); navigator && navigator->canPop()) navigator->maybePop();
          },
      .showLabel = false}));
  leading.push_back(makeTitle());
  return std::make_unique<PaneToolbar>(std::move(leading), std::vector<std::unique_ptr<Gtk::Widget>>{});
}

// Builds the way to the current folder. Three crumbs give button, chevron, button, chevron and
// label: each folder above can be opened, while the last is where the user already is. At the root
// the button for going up is left out.
std::unique_ptr<Gtk::Widget> FilesScreen::makeCrumbs() {
  auto crumbs = std::make_unique<Holder>(Gtk::ORIENTATION_HORIZONTAL, 6);
  if (!model_->atRoot()) {
    auto up = std::make_unique<AppIconButton>(AppIconButton::Options{.icon = &icons::upArrow,
                                                                     .onTap = [this] { model_->up(); },
                                                                     .size = 26,
                                                                     .iconSize = 14,
                                                                     .radius = 7,
                                                                     .tooltip = std::string("Up one folder")});
    up->set_valign(Gtk::ALIGN_CENTER);
    crumbs->add(std::move(up));
  }
  std::vector<std::unique_ptr<Gtk::Widget>> row;
  const std::vector<files::Crumb> all = model_->crumbs();
  for (std::size_t i = 0; i < all.size(); ++i) {
    const files::Crumb& crumb = all[i];
    if (i > 0) {
      auto chevron = std::make_unique<AppIcon>(icons::chevronRight, 12, AppColors::textMuted());
      chevron->set_valign(Gtk::ALIGN_CENTER);
      row.push_back(std::move(chevron));
    }
    if (i + 1 == all.size()) {
      auto last = textLabel(crumb.label, AppText::labelStrong().withColor(AppColors::textPrimary()));
      if (auto accessible = last->get_accessible()) accessible->set_name(crumb.label);
      row.push_back(std::move(last));
    } else {
      // The path is copied into the handler, because the list of crumbs is gone by the time the
      // button is pressed.
      row.push_back(std::make_unique<AppTextButton>(AppTextButton::Options{
          .label = crumb.label,
          .onTap = [this, path = crumb.path] { model_->open(path); },
          .color = AppColors::textSecondary(),
          .style = AppText::label().withColor(AppColors::textSecondary()),
          .semanticLabel = crumb.label}));
    }
  }
  crumbs->add(std::make_unique<SideScroller>(std::move(row), true), true);
  return crumbs;
}

// Uploading and refreshing are offered regardless of whether file operations are available; making
// a folder depends on them.
std::unique_ptr<Gtk::Widget> FilesScreen::makeFolderBar() {
  const bool ops = !model_->fileOpsUnavailable();
  std::vector<std::unique_ptr<Gtk::Widget>> buttons;
  buttons.push_back(iconButton(icons::arrowUpFromLine, "Upload", [this] { model_->uploadFiles(); },
                               AppColors::onAccent(), AppColors::accent()));
  buttons.push_back(iconButton(icons::folderArrowUp, "Upload folder", [this] { model_->uploadFolder(); }));
  if (ops) buttons.push_back(iconButton(icons::folderPlus, "New folder", [this] { model_->newFolder(); }));
  buttons.push_back(iconButton(icons::restartArrow, "Refresh", [this] { model_->refresh(); }));
  auto bar = strip<Strip>({.ground = [] { return AppColors::surface1(); }, .height = 48});
  auto row = std::make_unique<SideScroller>(std::move(buttons));
  row->set_margin_start(12);
  row->set_margin_end(12);
  bar->pack_start(*Gtk::manage(row.release()), Gtk::PACK_EXPAND_WIDGET);
  return bar;
}

// The given entries decide which buttons appear, while the handlers ask the model again when
// pressed. A selection that changed before the next refresh is thus acted on as it is, not as it
// was. Downloading needs no file operations, the rest does.
std::unique_ptr<Gtk::Widget> FilesScreen::makeActions(const std::vector<ApiFileEntry>& chosen, bool below) {
  const bool ops = !model_->fileOpsUnavailable();
  std::vector<std::unique_ptr<Gtk::Widget>> actions;
  actions.push_back(iconButton(icons::arrowDownToLine, "Download", [this] { model_->download(model_->chosen()); }));
  if (ops) {
    actions.push_back(iconButton(icons::copyPages, "Copy", [this] { model_->copy(model_->chosen(), false); }));
    actions.push_back(iconButton(icons::scissors, "Cut", [this] { model_->copy(model_->chosen(), true); }));
    if (chosen.size() == 1) {
      actions.push_back(iconButton(icons::pencil, "Rename", [this] {
        const std::vector<ApiFileEntry> now = model_->chosen();
        // Rename is offered for a single entry, but the count is checked again, as it may differ
        // by the time of the press.
        if (now.size() == 1) model_->rename(now.front());
      }));
    }
    actions.push_back(shortDivider());
    actions.push_back(iconButton(icons::trash, "Delete", [this] { model_->remove(model_->chosen()); },
                                 AppColors::error()));
  }
  auto row = std::make_unique<SideScroller>(std::move(actions));
  // The selection bar takes the bare row into its own strip; below the list the row needs a strip
  // of its own, with the divider on the side facing the rows.
  if (!below) return row;
  auto bar = strip<Strip>({.ground = [] { return AppColors::accentSoft(); }, .dividerAbove = true,
                           .dividerBelow = false, .height = 48});
  row->set_margin_start(12);
  row->set_margin_end(12);
  bar->pack_start(*Gtk::manage(row.release()), Gtk::PACK_EXPAND_WIDGET);
  return bar;
}

std::unique_ptr<Gtk::Widget> FilesScreen::makeSelectionBar(const std::vector<ApiFileEntry>& chosen,
                                                           std::size_t shown) {
  auto bar = strip<Strip>({.ground = [] { return AppColors::accentSoft(); }, .height = 48});
  auto holder = std::make_unique<Holder>(Gtk::ORIENTATION_HORIZONTAL, 8);
  holder->set_margin_start(12);
  holder->set_margin_end(12);
  holder->add(iconButton(icons::closeCross, "Clear selection", [this] { model_->clearSelection(); }));
  holder->add(textLabel(std::to_string(chosen.size()) + " selected",
                        AppText::labelStrong().withColor(AppColors::accent())));
  // With 3 of 10 chosen the button appears; with 10 of 10 there is nothing left to add.
  if (chosen.size() < shown) {
    auto all = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = "All", .onTap = [this] { model_->selectAll(); }, .color = AppColors::accent()});
    all->set_valign(Gtk::ALIGN_CENTER);
    holder->add(std::move(all));
  }
  if (!compact_) {
    auto actions = makeActions(chosen, false);
    actions->set_halign(Gtk::ALIGN_END);
    holder->add(std::move(actions), true);
  }
  bar->pack_start(*Gtk::manage(holder.release()), Gtk::PACK_EXPAND_WIDGET);
  return bar;
}

std::unique_ptr<Gtk::Widget> FilesScreen::makePathBar() {
  auto bar = strip<Strip>({.height = 44});
  auto holder = std::make_unique<Holder>(Gtk::ORIENTATION_HORIZONTAL, 10);
  holder->set_margin_start(12);
  holder->set_margin_end(12);
  holder->add(makeCrumbs(), true);
  bar->pack_start(*Gtk::manage(holder.release()), Gtk::PACK_EXPAND_WIDGET);
  // A widget can have one parent, so the field leaves the old path bar before it joins this one.
  // At compact width it stays out, and filterShown() answers false.
  if (filter_->get_parent()) filter_->get_parent()->remove(*filter_);
  if (!compact_) {
    filter_->set_valign(Gtk::ALIGN_CENTER);
    filter_->set_margin_end(12);
    bar->pack_end(*filter_, Gtk::PACK_SHRINK);
  }
  return bar;
}

// The text and the button's wording are fixed when the bar is built. They stay right because a
// change of the clipboard refreshes the page through storeWatch_.
std::unique_ptr<Gtk::Widget> FilesScreen::makePasteBar(const models::FileClipboard& clipboard) {
  auto bar = strip<Strip>({.ground = [] { return AppColors::surface1(); }, .height = 44});
  auto holder = std::make_unique<Holder>(Gtk::ORIENTATION_HORIZONTAL, 10);
  holder->set_margin_start(16);
  holder->set_margin_end(12);
  auto icon = std::make_unique<AppIcon>(icons::clipboard, 16, AppColors::accent());
  icon->set_valign(Gtk::ALIGN_CENTER);
  holder->add(std::move(icon));
  auto text = textLabel(files::pasteBarText(clipboard), AppText::label().withColor(AppColors::textPrimary()));
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  holder->add(std::move(text), true);
  holder->add(std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = "Cancel",
      .onTap = [this] {
        // Clearing the store's clipboard is enough: its change notice brings the refresh that
        // removes this bar and gives cut rows their full strength back.
        if (AppState* state = AppScope::read(*this)) state->files().setFileClipboard(std::nullopt);
      },
      .color = AppColors::textSecondary()}));
  holder->add(std::make_unique<AppTextButton>(AppTextButton::Options{
      .label = clipboard.move ? "Move here" : "Paste here",
      .onTap = [this] { model_->paste(); },
      .color = AppColors::accent(),
      .style = AppText::labelStrong().withColor(AppColors::accent())}));
  bar->pack_start(*Gtk::manage(holder.release()), Gtk::PACK_EXPAND_WIDGET);
  return bar;
}

// Builds the line above the rows: the check box for everything, and three heads that sort. It
// follows the layout of FileRow, with the same margins, spacing and widths, so both have to change
// together.
std::unique_ptr<Gtk::Widget> FilesScreen::makeHeads(const std::vector<ApiFileEntry>& chosen, std::size_t shown) {
  auto bar = strip<Strip>({.height = 32});
  auto holder = std::make_unique<Holder>(Gtk::ORIENTATION_HORIZONTAL, 10);
  holder->set_margin_start(16);
  holder->set_margin_end(16);
  const files::HeadCheck state = files::headCheck(chosen.size(), shown);
  auto check = std::make_unique<AppCheckbox>(AppCheckbox::Options{
      .value = state.value,
      .partial = state.partial,
      .onChanged = [this](bool) {
        if (!model_) return;
        const std::size_t count = model_->shown().size();
        // With 4 of 10 chosen a press selects all, and with 10 of 10 it clears. The check for more
        // than zero matters in an empty view, where 0 of 0 would otherwise pass as everything
        // chosen.
        if (count > 0 && model_->chosen().size() >= count) {
          model_->clearSelection();
        } else {
          model_->selectAll();
        }
      },
      .semanticLabel = std::string("Select everything here")});
  check->set_valign(Gtk::ALIGN_CENTER);
  headCheck_ = check.get();
  holder->add(std::move(check));
  // An empty box as wide as a row's icon, so that the first head starts above the names.
  auto iconGap = std::make_unique<Gtk::Box>();
  iconGap->set_size_request(18, -1);
  holder->add(std::move(iconGap));
  const files::SortOrder sort = model_->sort();
  struct Head {
    const char* name;
    files::FilesSort column;
    int width;
  };
  // A width of -1 marks the column that takes the remaining room and starts at the left. The fixed
  // ones are aligned to the right, as the size and time labels in the rows are.
  const Head heads[] = {{"Name", files::FilesSort::name, -1},
                        {"Size", files::FilesSort::size, compact_ ? kSizeCompact : kSizeWide},
                        {"Modified", files::FilesSort::modified, compact_ ? kTimeCompact : kTimeWide}};
  for (const Head& head : heads) {
    const bool current = sort.column == head.column;
    auto line = std::make_unique<Holder>(Gtk::ORIENTATION_HORIZONTAL, 4);
    line->set_halign(head.width < 0 ? Gtk::ALIGN_START : Gtk::ALIGN_END);
    line->add(textLabel(head.name, current ? AppText::labelStrong().withColor(AppColors::textPrimary())
                                           : AppText::label().withColor(AppColors::textSecondary())));
    // The chevron marks the column sorted by and points up for ascending order.
    if (current) {
      auto chevron = std::make_unique<AppIcon>(sort.ascending ? icons::chevronUp : icons::chevronDown, 12,
                                               AppColors::textPrimary());
      chevron->set_valign(Gtk::ALIGN_CENTER);
      line->add(std::move(chevron));
    }
    // The column is copied into the handler, since the table of heads lives no longer than this
    // call.
    auto press = std::make_unique<PressScale>(PressScale::Options{
        .onTap = [this, column = head.column] {
          if (model_) model_->sortBy(column);
        },
        .semanticLabel = std::string("Sort by ") + head.name});
    press->add(*Gtk::manage(line.release()));
    if (head.width > 0) press->set_size_request(head.width, -1);
    holder->add(std::move(press), head.width < 0);
  }
  bar->pack_start(*Gtk::manage(holder.release()), Gtk::PACK_EXPAND_WIDGET);
  return bar;
}

// Without an action the notice is text alone and the handler goes unused, as for a filter that
// matches nothing.
std::unique_ptr<Gtk::Widget> FilesScreen::makeNotice(const std::string& text, std::optional<std::string> action,
                                                     std::function<void()> onAction) {
  auto notice = std::make_unique<Holder>(Gtk::ORIENTATION_VERTICAL, 12);
  notice->set_valign(Gtk::ALIGN_CENTER);
  notice->set_halign(Gtk::ALIGN_CENTER);
  notice->set_vexpand(true);
  auto label = std::make_unique<Gtk::Label>();
  setTextLines(*label, text, AppText::body().withColor(AppColors::textSecondary()), 4);
  label->set_justify(Gtk::JUSTIFY_CENTER);
  label->set_xalign(0.5);
  label->set_line_wrap(true);
  // Read out as it appears.
  if (auto accessible = label->get_accessible()) {
    atk_object_set_role(accessible->gobj(), ATK_ROLE_NOTIFICATION);
    accessible->set_name(text);
  }
  notice->add(std::move(label));
  if (action) {
    auto button = std::make_unique<AppTextButton>(AppTextButton::Options{
        .label = *action, .onTap = std::move(onAction), .color = AppColors::accent(),
        .style = AppText::labelStrong().withColor(AppColors::accent())});
    button->set_halign(Gtk::ALIGN_CENTER);
    notice->add(std::move(button));
  }
  return notice;
}

// The coordinates are those of the root window. An entry means the menu of a row; none means the
// background, whose menu concerns the folder itself.
void FilesScreen::openMenu(double x, double y, std::optional<ApiFileEntry> entry) {
  if (!model_) return;
  focusList();
  std::vector<files::MenuRow> rows;
  if (entry) {
    // A row not chosen becomes the only one chosen; a chosen row's menu acts on all chosen.
    if (!model_->selection().contains(entry->path())) model_->only(*entry);
    rows = files::rowMenu(model_->chosen(), !model_->fileOpsUnavailable());
  } else {
    // The number of files on the clipboard goes into the background menu; none means there is
    // nothing from this phone to paste.
    const models::FileClipboard* clipboard = clipboardHere();
    rows = files::backgroundMenu(!model_->fileOpsUnavailable(),
                                 clipboard ? std::optional<std::size_t>(clipboard->paths.size()) : std::nullopt);
  }
  std::vector<AppMenuEntry<MenuChoice>> entries;
  for (const files::MenuRow& row : rows) {
    entries.push_back({.label = row.label,
                       .value = row.value,
                       .icon = row.icon,
                       .hint = row.hint,
                       .destructive = row.destructive});
  }
  // Copied as the menu opens, so the choice acts on the entries the menu was made for even if the
  // selection changes meanwhile. For the background it is empty.
  const std::vector<ApiFileEntry> acting = entry ? model_->chosen() : std::vector<ApiFileEntry>{};
  // The answer comes later, when the page may be gone, so the alive watch is checked before the
  // page is touched. A menu closed without a choice does nothing.
  showAppMenu<MenuChoice>(*this, x, y, std::move(entries), {},
                          [this, alive = alive_.watch(), acting](std::optional<MenuChoice> choice) {
                            if (alive && choice) perform(*choice, acting);
                          });
}

void FilesScreen::perform(MenuChoice choice, const std::vector<ApiFileEntry>& entries) {
  if (!model_) return;
  switch (choice) {
    case MenuChoice::open:
      // Opening and renaming take exactly one entry; with none or several they do nothing.
      if (entries.size() == 1) model_->open(entries.front().path());
      break;
    case MenuChoice::download:
      model_->download(entries);
      break;
    case MenuChoice::copy:
      model_->copy(entries, false);
      break;
    case MenuChoice::cut:
      model_->copy(entries, true);
      break;
    case MenuChoice::rename:
      if (entries.size() == 1) model_->rename(entries.front());
      break;
    case MenuChoice::remove:
      model_->remove(entries);
      break;
    case MenuChoice::paste:
      model_->paste();
      break;
    case MenuChoice::upload:
      model_->uploadFiles();
      break;
    case MenuChoice::uploadFolder:
      model_->uploadFolder();
      break;
    case MenuChoice::mkdir:
      model_->newFolder();
      break;
    case MenuChoice::refresh:
      model_->refresh();
      break;
  }
}

// Turns a key into a command in two steps: listKeyOf names the key, and listCommandFor decides
// what it means for the present selection and folder. A false result leaves the event to other
// handlers, so just keys that ran a command are used up.
bool FilesScreen::onKey(GdkEventKey* event) {
  if (!model_ || event->type != GDK_KEY_PRESS) return false;
  const std::optional<files::ListKey> key = listKeyOf(event->keyval);
  if (!key) return false;
  const bool shift = (event->state & GDK_SHIFT_MASK) != 0;
  const files::KeyPress press{
      .key = *key,
      .ctrl = (event->state & (GDK_CONTROL_MASK | GDK_META_MASK | GDK_SUPER_MASK | GDK_MOD4_MASK)) != 0,
      .shift = shift};
  const std::vector<ApiFileEntry> chosen = model_->chosen();
  // The rules see how many entries are chosen, whether this is the root and whether file
  // operations are available.
  const std::optional<files::ListCommand> command = files::listCommandFor(
      press, {.fileOps = !model_->fileOpsUnavailable(), .chosen = chosen.size(), .atRoot = model_->atRoot()});
  if (!command) return false;
  using files::ListCommand;
  switch (*command) {
    case ListCommand::selectAll: model_->selectAll(); break;
    case ListCommand::copy: model_->copy(chosen, false); break;
    case ListCommand::cut: model_->copy(chosen, true); break;
    case ListCommand::paste: model_->paste(); break;
    case ListCommand::newFolder: model_->newFolder(); break;
    case ListCommand::remove: model_->remove(chosen); break;
    // Both this and activate take the first chosen entry without checking, so listCommandFor may
    // return them just when at least one is chosen.
    case ListCommand::rename: model_->rename(chosen.front()); break;
    case ListCommand::activate: model_->activate(chosen.front()); break;
    case ListCommand::downloadChosen: model_->download(chosen); break;
    case ListCommand::upFolder: model_->up(); break;
    case ListCommand::refresh: model_->refresh(); break;
    case ListCommand::clearSelection: model_->clearSelection(); break;
    case ListCommand::stepDown: model_->step(+1, shift); break;
    case ListCommand::stepUp: model_->step(-1, shift); break;
  }
  return true;
}

void FilesScreen::showNotice(const files::FilesNotice& notice) {
  // The model gives a style and no colours; the accent and icon of the toast are derived from it
  // here, and the notice's own action is passed along.
  const files::NoticeLook look = files::noticeLook(notice.style);
  Toast::show(*this, notice.text,
              {.accent = look.accent, .actionLabel = notice.actionLabel, .icon = look.icon, .onAction = notice.action});
}

}  // namespace zelvo::ui
