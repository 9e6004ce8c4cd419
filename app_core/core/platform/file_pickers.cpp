/*
 * Reads files the user picks and saves files where the user chooses, with all larger transfers
 * done asynchronously through GIO. pickSupportDocument asks the installed chooser for a URI,
 * checks the extension, and reads the content through readPicked and readChosenFile under a size
 * limit. The helpers chooseToPick and readPicked log the raw error and throw a sentence for the
 * user instead. Both saveBytes overloads meet in saveChosen, which fills a temporary file next to
 * the target and renames it over the target as the last step.
 */
#include "core/platform/file_pickers.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>

#include "core/platform/document_types.h"
#include "core/platform/file_chooser.h"
#include "core/util/async/gio.h"
#include "core/util/async/gio_streams.h"
#include "core/util/debug_log.h"
#include "core/util/gptr.h"
#include "core/util/secure_random.h"

namespace zelvo {
namespace {

constexpr gsize kReadChunk = 256 * 1024;

// The file is taken by value, so the coroutine frame holds a reference for as long as the request
// is pending.
Task<GPtr<GFileInfo>> queryInfo(GPtr<GFile> file) {
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        // Only the attributes listed here are fetched; reading another one from the result means
        // adding it to this list.
        g_file_query_info_async(file.get(),
                                G_FILE_ATTRIBUTE_STANDARD_DISPLAY_NAME "," G_FILE_ATTRIBUTE_STANDARD_SIZE
                                                                       "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                                G_FILE_QUERY_INFO_NONE, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<GFileInfo>(g_file_query_info_finish(file.get(), result, error));
      });
}

Task<GPtr<GFileInputStream>> openForReading(GPtr<GFile> file) {
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_file_read_async(file.get(), G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<GFileInputStream>(g_file_read_finish(file.get(), result, error));
      });
}

// A new file beside `target`, hidden, with a random ending.
GPtr<GFile> siblingOf(GFile* target) {
  std::array<std::uint8_t, 6> random{};
  fillSecureRandom(random.data(), random.size());
  std::string name = ".";
  GPtr<char> base(g_file_get_basename(target));
  name += base ? base.get() : "download";
  name += ".";
  // One hex digit a byte, from its low four bits: 63 % 16 is 15, which gives "f". A target
  // "report.pdf" becomes something like ".report.pdf.3fa09c.part".
  for (auto byte : random) name += "0123456789abcdef"[byte % 16];
  name += ".part";
  GPtr<GFile> parent(g_file_get_parent(target));
  if (!parent) throw GioError(G_IO_ERROR, G_IO_ERROR_INVALID_FILENAME, "the chosen place has no folder");
  // The part file has to share the target's folder, so that moveOver can finish with a rename
  // instead of a copy.
  return GPtr<GFile>(g_file_get_child(parent.get(), name.c_str()));
}

Task<void> writeNew(GPtr<GFile> file, FileBytes bytes) {
  GPtr<GFileOutputStream> out = co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        // Creating fails when the name already exists, so a file that happens to have it is not
        // overwritten.
        g_file_create_async(file.get(), G_FILE_CREATE_NONE, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        return GPtr<GFileOutputStream>(g_file_create_finish(file.get(), result, error));
      });
  auto* stream = G_OUTPUT_STREAM(out.get());
  co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        // GLib does not copy the buffer; bytes lives in the coroutine frame and must stay
        // unchanged until the write has finished.
        g_output_stream_write_all_async(stream, bytes.data(), bytes.size(), G_PRIORITY_DEFAULT, cancellable,
                                        callback, data);
      },
      [&](GAsyncResult* result, GError** error) {
        g_output_stream_write_all_finish(stream, result, nullptr, error);
      });
  // Closing can still report a write error, so it is awaited here, before the caller renames the
  // file over the target.
  co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        g_output_stream_close_async(stream, G_PRIORITY_DEFAULT, cancellable, callback, data);
      },
      [&](GAsyncResult* result, GError** error) { g_output_stream_close_finish(stream, result, error); });
}

Task<void> copyNew(GPtr<GFile> source, GPtr<GFile> file) {
  co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        // Without the overwrite flag the copy, like writeNew, refuses a destination that already
        // exists.
        g_file_copy_async(source.get(), file.get(), G_FILE_COPY_NONE, G_PRIORITY_DEFAULT, cancellable, nullptr,
                          nullptr, callback, data);
      },
      [&](GAsyncResult* result, GError** error) { g_file_copy_finish(source.get(), result, error); });
}

// Renames the finished file over the target; an existing target keeps its permissions.
Task<void> moveOver(GPtr<GFile> file, GPtr<GFile> target) {
  GPtr<GFileInfo> existing(
      g_file_query_info(target.get(), G_FILE_ATTRIBUTE_UNIX_MODE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
  if (existing && g_file_info_has_attribute(existing.get(), G_FILE_ATTRIBUTE_UNIX_MODE)) {
    // Has to happen before the rename, after which the old file's mode is gone. Errors are ignored
    // here, so a mode that cannot be set does not fail the save.
    g_file_set_attribute_uint32(file.get(), G_FILE_ATTRIBUTE_UNIX_MODE,
                                g_file_info_get_attribute_uint32(existing.get(), G_FILE_ATTRIBUTE_UNIX_MODE),
                                G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
  }
  co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        // Where a plain rename is impossible, the no-fallback flag makes the move fail instead of
        // copying over the target, which could leave it half written.
        g_file_move_async(file.get(), target.get(),
                          static_cast<GFileCopyFlags>(G_FILE_COPY_OVERWRITE | G_FILE_COPY_NO_FALLBACK_FOR_MOVE),
                          G_PRIORITY_DEFAULT, cancellable, nullptr, nullptr, callback, data);
      },
      [&](GAsyncResult* result, GError** error) { g_file_move_finish(file.get(), result, error); });
}

Task<bool> saveChosen(FileBytes bytes, std::optional<std::filesystem::path> finishedFile, std::string title,
                      std::string suggestedName) {
  ChooserRequest request;
  request.mode = ChooserRequest::Mode::save;
  request.title = std::move(title);
  request.suggestedName = std::move(suggestedName);
  const std::optional<std::string> uri = co_await fileChooser().choose(std::move(request));
  if (!uri) co_return false;
  GPtr<GFile> target(g_file_new_for_uri(uri->c_str()));
  GPtr<GFile> part = siblingOf(target.get());
  try {
    // The presence of finishedFile picks the branch, not the size of bytes, so saving zero bytes
    // creates an empty file.
    if (finishedFile) {
      co_await copyNew(GPtr<GFile>(g_file_new_for_path(finishedFile->c_str())), gRef(part.get()));
    } else {
      co_await writeNew(gRef(part.get()), std::move(bytes));
    }
    co_await moveOver(gRef(part.get()), gRef(target.get()));
  } catch (...) {
    // Synchronous because a catch handler cannot co_await. The part file may not exist yet at this
    // point; the null error pointer ignores that, and the first failure is the one thrown on.
    g_file_delete(part.get(), nullptr, nullptr);  // the target, if any, was never touched
    throw;
  }
  co_return true;
}

FileKind documentKind() {
  FileKind kind{"Documents", {}, {}};
  // The same eight extensions as the table behind documentTypeOf; a new type has to be added in
  // both places. "pdf" yields the patterns "*.pdf" and "*.PDF".
  for (const char* extension : {"pdf", "doc", "docx", "xls", "xlsx", "zip", "csv", "txt"}) {
    std::string upper(extension);
    std::ranges::transform(upper, upper.begin(), [](char c) { return g_ascii_toupper(c); });
    kind.patterns.push_back(std::string("*.") + extension);
    kind.patterns.push_back("*." + upper);
  }
  return kind;
}

}  // namespace

Task<ChosenFile> readChosenFile(std::string uri, std::uint64_t limit) {
  GPtr<GFile> file(g_file_new_for_uri(uri.c_str()));
  GPtr<GFileInfo> info = co_await queryInfo(gRef(file.get()));
  ChosenFile chosen;
  const char* name = g_file_info_get_display_name(info.get());
  chosen.name = name ? name : "";
  if (g_file_info_get_file_type(info.get()) != G_FILE_TYPE_REGULAR)
    throw GioError(G_IO_ERROR, G_IO_ERROR_NOT_REGULAR_FILE, "not a regular file");
  // A negative size is raised to 0 before the cast, since -1 as an unsigned number would count as
  // far over the limit.
  if (static_cast<std::uint64_t>(std::max<goffset>(g_file_info_get_size(info.get()), 0)) > limit) {
    chosen.tooLarge = true;  // never read
    co_return chosen;
  }
  GPtr<GFileInputStream> in = co_await openForReading(gRef(file.get()));
  auto* stream = G_INPUT_STREAM(in.get());
  // The file may have grown since it was measured: one byte past the limit is enough to know.
  while (chosen.bytes.size() <= limit) {
    // With a limit of 9437184, 36 full chunks of 262144 bytes reach it exactly and the next
    // request asks for 1 byte. Getting none means the file fits; getting one makes the size
    // 9437185 and ends the loop.
    const gsize want = static_cast<gsize>(std::min<std::uint64_t>(kReadChunk, limit + 1 - chosen.bytes.size()));
    GPtr<GBytes> chunk = co_await readChunk(stream, want);
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
    if (size == 0) break;
    chosen.bytes.insert(chosen.bytes.end(), data, data + size);
  }
  if (chosen.bytes.size() > limit) {
    chosen.tooLarge = true;
    // Dropped so that the caller is not handed a truncated file.
    chosen.bytes.clear();
  }
  co_return chosen;
}

Task<std::optional<std::string>> chooseToPick(ChooserRequest request, std::string area, std::string cannotOpen) {
  try {
    co_return co_await fileChooser().choose(std::move(request));
  } catch (const std::exception& failed) {
    debugLog(area, std::string("picker failed (") + failed.what() + ")");
  }
  // Reached only after a logged failure; a cancelled dialog has already returned none above.
  throw PickImageException(cannotOpen);
}

Task<ChosenFile> readPicked(std::string uri, std::uint64_t limit, std::string area, std::string cannotRead) {
  try {
    co_return co_await readChosenFile(std::move(uri), limit);
  } catch (const std::exception& failed) {
    debugLog(area, std::string("read failed (") + failed.what() + ")");
  }
  throw PickImageException(cannotRead);
}

Task<std::optional<PickedImage>> pickSupportDocument() {
  ChooserRequest request{ChooserRequest::Mode::open, "Attach a file", {documentKind()}, {}};
  auto uri = co_await chooseToPick(std::move(request), "pick_document", "Could not open that file. Try another.");
  if (!uri) co_return std::nullopt;
  GPtr<GFile> file(g_file_new_for_uri(uri->c_str()));
  GPtr<char> base(g_file_get_basename(file.get()));
  // The kinds in the request only tell the chooser what to offer, so the extension is checked
  // again, before anything is read. It comes from the URI's last part, while the upload name is
  // the display name.
  if (!base || !documentTypeOf(base.get())) throw PickImageException("Attach a PDF, Word, Excel, CSV, text or ZIP file.");
  ChosenFile chosen =
      co_await readPicked(*uri, kDocumentLimit, "pick_document", "Could not read that file. Try another.");
  // Tested before emptiness, because a file that is too large also comes back with no bytes and
  // would be reported as empty.
  if (chosen.tooLarge) throw PickImageException("That file is over 9 MB.");
  if (chosen.bytes.empty()) throw PickImageException("That file is empty.");
  co_return PickedImage{std::move(chosen.bytes), std::move(chosen.name)};
}

Task<bool> saveBytes(FileBytes bytes, std::string title, std::string suggestedName) {
  return saveChosen(std::move(bytes), std::nullopt, std::move(title), std::move(suggestedName));
}

Task<bool> saveBytes(std::filesystem::path finishedFile, std::string title, std::string suggestedName) {
  return saveChosen({}, std::move(finishedFile), std::move(title), std::move(suggestedName));
}

}  // namespace zelvo
