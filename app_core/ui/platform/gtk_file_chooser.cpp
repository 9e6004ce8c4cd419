#include "ui/platform/gtk_file_chooser.h"

#include <gtk/gtk.h>

#include <memory>
#include <stdexcept>

#include "core/util/async/completer.h"
#include "core/util/gptr.h"

namespace zelvo::ui {
namespace {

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
  ~ShownChooser() {
    g_signal_handler_disconnect(native.get(), handler);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native.get()));
  }
};

}  // namespace

Task<std::optional<std::string>> GtkNativeFileChooser::choose(ChooserRequest request) {
  const bool save = request.mode == ChooserRequest::Mode::save;
  ShownChooser shown{GPtr<GtkFileChooserNative>(gtk_file_chooser_native_new(
      request.title.c_str(), activeWindow(), save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
      save ? "_Save" : "_Open", "_Cancel"))};
  auto* chooser = GTK_FILE_CHOOSER(shown.native.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(shown.native.get()), TRUE);
  gtk_file_chooser_set_local_only(chooser, FALSE);
  if (save) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggestedName.c_str());
  }
  for (const auto& kind : request.kinds) gtk_file_chooser_add_filter(chooser, filterOf(kind));

  auto response = std::make_unique<Completer<int>>();
  Future<int> answered = response->future();
  shown.handler = g_signal_connect_data(
      shown.native.get(), "response", G_CALLBACK(+[](GtkNativeDialog*, int id, gpointer data) {
        auto* done = static_cast<Completer<int>*>(data);
        if (!done->isCompleted()) done->complete(id);
      }),
      response.release(), +[](gpointer data, GClosure*) { delete static_cast<Completer<int>*>(data); },
      G_CONNECT_DEFAULT);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(shown.native.get()));

  if (co_await answered != GTK_RESPONSE_ACCEPT) co_return std::nullopt;
  GPtr<GFile> file(gtk_file_chooser_get_file(chooser));
  if (!file) throw std::runtime_error("the chooser answered without a file");
  GPtr<char> uri(g_file_get_uri(file.get()));
  co_return std::string(uri.get());
}

FileChooser& gtkFileChooser() {
  static GtkNativeFileChooser chooser;
  return chooser;
}

}  // namespace zelvo::ui
