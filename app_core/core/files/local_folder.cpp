// A local folder listed for upload, asynchronously on the loop.
#include "core/files/local_folder.h"

#include <gio/gio.h>

#include <utility>

#include "core/util/async/gio.h"
#include "core/util/gptr.h"

namespace zelvo::files {

namespace {

// Walks a local folder with GIO's asynchronous calls and builds a flat list of its regular files,
// each with the folder names that lead to it. listPlainFiles owns the list and collect fills it
// through a pointer, calling itself for each subfolder. For every folder, enumerate opens the
// listing and nextInfos reads it in batches until none is left. localPathOf turns a URI into the
// kind of path the walk starts from.
constexpr int kBatch = 64;

// folder is held by value in the coroutine frame, because both lambdas refer to it across the
// suspension.
Task<GPtr<GFileEnumerator>> enumerate(GPtr<GFile> folder) {
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        // Asks only for the two attributes collect reads. Links are not followed and so show up as
        // links, which collect passes over; a link back to a parent cannot make the walk endless.
        g_file_enumerate_children_async(folder.get(), G_FILE_ATTRIBUTE_STANDARD_NAME "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                                        G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, G_PRIORITY_DEFAULT, cancellable, callback,
                                        data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<GFileEnumerator>(g_file_enumerate_children_finish(folder.get(), result, error));
      });
}

// The next infos of `enumerator`, empty at its end; the list owns its infos.
Task<GList*> nextInfos(GFileEnumerator* enumerator) {
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_file_enumerator_next_files_async(enumerator, kBatch, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) { return g_file_enumerator_next_files_finish(enumerator, result, error); });
}

Task<void> collect(std::filesystem::path folder, std::vector<std::string> folders, std::vector<LocalFile>* into) {
  GPtr<GFileEnumerator> enumerator = co_await enumerate(GPtr<GFile>(g_file_new_for_path(folder.c_str())));
  // Subfolders wait here until this folder is read to its end, so its own files come before those
  // below it.
  std::vector<std::pair<std::filesystem::path, std::string>> below;
  for (;;) {
    GList* infos = co_await nextInfos(enumerator.get());
    if (!infos) break;
    for (GList* item = infos; item; item = item->next) {
      auto* info = G_FILE_INFO(item->data);
      const std::string name = g_file_info_get_name(info);
      const GFileType type = g_file_info_get_file_type(info);
      // For root "/home/x/Trip", the file "day1/a.jpg" gets folders {"day1"}. The root's own name
      // is not among them; uploadFolderFlow adds it.
      if (type == G_FILE_TYPE_REGULAR) into->push_back({folder / name, folders});
      if (type == G_FILE_TYPE_DIRECTORY) below.emplace_back(folder / name, name);
    }
    // Frees the list and its infos together; the names were copied into strings before this.
    g_list_free_full(infos, g_object_unref);
  }
  for (auto& [path, name] : below) {
    // Each subfolder gets its own copy, so one sibling's name does not end up in the next one's
    // way.
    std::vector<std::string> inner = folders;
    inner.push_back(std::move(name));
    co_await collect(std::move(path), std::move(inner), into);
  }
}

}  // namespace

std::filesystem::path localPathOf(const std::string& uri) {
  GPtr<GFile> file(g_file_new_for_uri(uri.c_str()));
  GPtr<char> path(g_file_get_path(file.get()));
  // GIO gives no path for a URI without a local file, and the answer is then an empty path.
  return path ? std::filesystem::path(path.get()) : std::filesystem::path();
}

Task<std::vector<LocalFile>> listPlainFiles(std::filesystem::path root) {
  std::vector<LocalFile> files;
  // The pointer stays valid because this frame waits until the whole walk is done.
  co_await collect(std::move(root), {}, &files);
  co_return files;
}

}  // namespace zelvo::files
