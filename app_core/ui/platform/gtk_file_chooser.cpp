/*
 * Runs the GTK native file dialog as a coroutine and answers with the URIs of the chosen files.
 * Both public methods hand their request to one shared routine, which sets up the dialog, waits
 * for its response signal through a completer and then reads the selection. A process-wide flag
 * without a lock admits one dialog at a time, so calls belong on the GTK main thread. An empty
 * result means the user did not accept; a refused request or an accepted answer without a file is
 * thrown.
 */
#include "ui/platform/gtk_file_chooser.h"

#include <gtk/gtk.h>

#include <memory>
#include <stdexcept>

#include "core/util/async/completer.h"
#include "core/util/gptr.h"

namespace zelvo::ui {
namespace {

// Falls back to the toplevel list when there is no default application or it has no active window.
// The result may be null, and the dialog then has no parent.
GtkWindow* activeWindow() {
  if (auto* application = GTK_APPLICATION(g_application_get_default())) {
    if (GtkWindow* active = gtk_application_get_active_window(application)) return active;
  }
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = toplevels; item && !found; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (gtk_window_is_active(window)) found = window;
  }
  // The list holds no references to its windows, so only the list itself is freed.
  g_list_free(toplevels);
  return found;
}

GtkFileFilter* filterOf(const FileKind& kind) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, kind.label.c_str());
  for (const auto& pattern : kind.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
  for (const auto& type : kind.contentTypes) gtk_file_filter_add_mime_type(filter, type.c_str());
  return filter;
}

// The dialog while it is shown; taken down with the waiting flow, whichever way that ends.
struct ShownChooser {
  GPtr<GtkFileChooserNative> native;
  gulong handler = 0;
  // Disconnecting also runs the closure's destroy notify, which deletes the completer, so no late
  // response can reach it. Destroying the dialog hides it but does not drop the reference held by
  // `native`.
  ~ShownChooser() {
    g_signal_handler_disconnect(native.get(), handler);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native.get()));
  }
};

// Shows the dialog for `request` and answers the URIs chosen, none when cancelled.
Task<std::vector<std::string>> runChooser(ChooserRequest request) {
  static bool shown = false;  // GTK keeps no count of its own
  if (shown) throw ChooserError(kChooserAlreadyActive);
  shown = true;
  // Created only after the check above, so a refused request leaves the running dialog's mark
  // alone. Being declared before the dialog, it is destroyed after it, and the flag clears once
  // the dialog is gone.
  struct Unmark {
    ~Unmark() { shown = false; }
  } unmark;
  using Mode = ChooserRequest::Mode;
  const bool save = request.mode == Mode::save;
  const GtkFileChooserAction action = save                          ? GTK_FILE_CHOOSER_ACTION_SAVE
                                      : request.mode == Mode::folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                     : GTK_FILE_CHOOSER_ACTION_OPEN;
  ShownChooser dialog{GPtr<GtkFileChooserNative>(gtk_file_chooser_native_new(
      request.title.c_str(), activeWindow(), action, save ? "_Save" : "_Open", "_Cancel"))};
  auto* chooser = GTK_FILE_CHOOSER(dialog.native.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.native.get()), TRUE);
  gtk_file_chooser_set_local_only(chooser, FALSE);
  gtk_file_chooser_set_select_multiple(chooser, request.mode == Mode::openMany);
  if (save) {
    // Downloads never replace a file unasked.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggestedName.c_str());
  }
  // The chooser takes over each filter's floating reference, so nothing is released here.
  for (const auto& kind : request.kinds) gtk_file_chooser_add_filter(chooser, filterOf(kind));

  auto response = std::make_unique<Completer<int>>();
  Future<int> answered = response->future();
  dialog.handler = g_signal_connect_data(
      dialog.native.get(), "response", G_CALLBACK(+[](GtkNativeDialog*, int id, gpointer data) {
        auto* done = static_cast<Completer<int>*>(data);
        // Only the first response counts.
        if (!done->isCompleted()) done->complete(id);
      }),
      response.release(), +[](gpointer data, GClosure*) { delete static_cast<Completer<int>*>(data); },
      G_CONNECT_DEFAULT);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog.native.get()));

  std::vector<std::string> uris;
  if (co_await answered != GTK_RESPONSE_ACCEPT) co_return uris;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item; item = item->next) {
    GPtr<char> uri(g_file_get_uri(G_FILE(item->data)));
    if (uri) uris.emplace_back(uri.get());
  }
  g_slist_free_full(files, g_object_unref);
  // Keeps an empty list unambiguous, since callers read it as cancelled.
  if (uris.empty()) throw std::runtime_error("the chooser answered without a file");
  co_return uris;
}

}  // namespace

Task<std::optional<std::string>> GtkNativeFileChooser::choose(ChooserRequest request) {
  std::vector<std::string> chosen = co_await runChooser(std::move(request));
  if (chosen.empty()) co_return std::nullopt;
  co_return std::move(chosen.front());
}

Task<std::vector<std::string>> GtkNativeFileChooser::chooseMany(ChooserRequest request) {
  co_return co_await runChooser(std::move(request));
}

FileChooser& gtkFileChooser() {
  static GtkNativeFileChooser chooser;
  return chooser;
}

}  // namespace zelvo::ui
