/*
 * Lets the user pick an image and makes it small enough to upload. The pick and the read are
 * awaited first, then the bytes and name move into a job that a GLib worker thread fits, and the
 * result returns through the task. Fitting passes a suitable file through untouched, and otherwise
 * decodes, shrinks and re-encodes it at falling JPEG quality. Inside the fitting steps an empty
 * result means failure; the picker turns that into an exception, because its own empty result
 * means cancelled.
 */
#include "ui/platform/upload_image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/api/clients/bytes_client.h"
#include "core/platform/file_chooser.h"
#include "core/util/async/gio.h"
#include "core/util/gptr.h"

namespace zelvo::ui {
namespace {

constexpr gsize kLoaderChunk = 64 * 1024;

// Runs on a worker thread.
GPtr<GdkPixbuf> decode(const FileBytes& bytes) {
  GPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
  bool tooLarge = false;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* self, int width, int height,
                                                                 gpointer flag) {
                     // The product is taken in 64 bits because two int sides can overflow: 50000 x
                     // 50000 is 2.5 billion, past the int range.
                     if (static_cast<std::int64_t>(width) * height > kFittablePixels) {
                       *static_cast<bool*>(flag) = true;
                       gdk_pixbuf_loader_set_size(self, 0, 0);  // the loader stops before allocating the pixels
                     }
                   }),
                   &tooLarge);
  bool ok = true;
  // Feeding in chunks lets the loop stop soon after the header reveals an oversized picture. A
  // file of 200000 bytes takes four writes, the last of 3392 bytes.
  for (gsize at = 0; ok && !tooLarge && at < bytes.size(); at += kLoaderChunk) {
    ok = gdk_pixbuf_loader_write(loader.get(), bytes.data() + at, std::min(kLoaderChunk, bytes.size() - at), nullptr);
  }
  // Close stands left of the && so that it runs even after a failed write: a loader must be closed
  // before its last reference goes. It also reports files that end too early.
  ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
  GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!ok || tooLarge || !picture ||
      static_cast<std::int64_t>(gdk_pixbuf_get_width(picture)) * gdk_pixbuf_get_height(picture) > kFittablePixels)
    return {};
  // The loader owns the picture it returns, so a reference of our own is needed to outlive it.
  return gRef(picture);
}

GPtr<GdkPixbuf> scaledForUpload(GPtr<GdkPixbuf> picture) {
  const int width = gdk_pixbuf_get_width(picture.get());
  const int height = gdk_pixbuf_get_height(picture.get());
  if (std::max(width, height) <= kUploadLongestSide) return picture;
  int toWidth = kUploadLongestSide;
  int toHeight = kUploadLongestSide;
  if (width >= height) {
    // 4000 x 3000 becomes 2048 x 1536. For 10000 x 2 the height rounds to 0, and the lower bound
    // of 1 keeps the size valid.
    toHeight = std::max(1, static_cast<int>(std::lround(double(height) * kUploadLongestSide / width)));
  } else {
    toWidth = std::max(1, static_cast<int>(std::lround(double(width) * kUploadLongestSide / height)));
  }
  // Tiles average the covered source pixels when shrinking: a box filter.
  return GPtr<GdkPixbuf>(gdk_pixbuf_scale_simple(picture.get(), toWidth, toHeight, GDK_INTERP_TILES));
}

// Empty both when encoding fails and when the result is over the limit; the caller answers either
// by trying the next quality. The quality is text because the save options are passed as string
// pairs.
std::optional<FileBytes> jpegWithin(GdkPixbuf* picture, const char* quality) {
  gchar* buffer = nullptr;
  gsize size = 0;
  if (!gdk_pixbuf_save_to_buffer(picture, &buffer, &size, "jpeg", nullptr, "quality", quality, nullptr)) return {};
  std::unique_ptr<gchar, decltype(&g_free)> owned(buffer, &g_free);
  if (size > kUploadLimit) return {};
  return FileBytes(buffer, buffer + size);
}

// "a.b.png" becomes "a.b.jpg", ".photo" becomes ".photo.jpg" since a leading dot starts no
// extension, and an empty name becomes "image.jpg".
std::string jpegName(std::string name) {
  if (name.empty()) name = "image";
  const auto dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  return name + ".jpg";
}

struct FitJob {
  FileBytes bytes;
  std::string name;
};

// Runs on a worker thread with nothing but its job.
void fitOnWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
  auto* job = static_cast<FitJob*>(data);
  auto fitted = fitForUpload(std::move(job->bytes), std::move(job->name));
  // Null stands for a picture that cannot be fitted, with no error set. The destroy function frees
  // a result that nobody collects.
  g_task_return_pointer(task, fitted ? new PickedImage(std::move(*fitted)) : nullptr,
                        +[](gpointer picked) { delete static_cast<PickedImage*>(picked); });
}

}  // namespace

std::optional<PickedImage> fitForUpload(FileBytes bytes, std::string name) {
  // A small file of an unknown type is converted too, as is a known type over the limit.
  if (bytes.size() <= kUploadLimit && api::BytesClient::imageTypeOf(bytes))
    return PickedImage{std::move(bytes), std::move(name)};
  GPtr<GdkPixbuf> picture = decode(bytes);
  if (!picture) return std::nullopt;
  bytes = {};  // the file is not needed past decoding
  picture = scaledForUpload(std::move(picture));
  if (!picture) return std::nullopt;
  for (const char* quality : {"88", "75", "60"}) {
    // The name is moved only in the branch that returns, so it is still intact for a later
    // quality.
    if (auto jpeg = jpegWithin(picture.get(), quality)) return PickedImage{std::move(*jpeg), jpegName(std::move(name))};
  }
  return std::nullopt;
}

Task<std::optional<PickedImage>> fitForUploadInBackground(FileBytes bytes, std::string name) {
  auto job = std::make_unique<FitJob>(FitJob{std::move(bytes), std::move(name)});
  co_return co_await gioAsync(
      [&](GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
        GTask* task = g_task_new(nullptr, cancellable, callback, data);
        // The task owns the job from here, so the worker can go on using it after a cancelled wait
        // has ended.
        g_task_set_task_data(task, job.release(), +[](gpointer owned) { delete static_cast<FitJob*>(owned); });
        g_task_set_return_on_cancel(task, TRUE);  // a cancelled wait does not wait for the decoder
        g_task_run_in_thread(task, &fitOnWorker);
        // The running thread keeps its own reference to the task.
        g_object_unref(task);
      },
      [](GAsyncResult* result, GError** error) -> std::optional<PickedImage> {
        // Null comes from an unfit picture, or from cancellation, in which case the error is set
        // as well.
        std::unique_ptr<PickedImage> fitted(static_cast<PickedImage*>(g_task_propagate_pointer(G_TASK(result), error)));
        if (!fitted) return std::nullopt;
        return std::move(*fitted);
      });
}

Task<std::optional<PickedImage>> pickUploadImage(std::string title) {
  ChooserRequest request{ChooserRequest::Mode::open, std::move(title), {{"Images", {}, {"image/*"}}}, {}};
  auto uri = co_await chooseToPick(std::move(request), "pick_image", "Could not open that image. Try another one.");
  if (!uri) co_return std::nullopt;
  ChosenFile chosen =
      co_await readPicked(*uri, kImageFileLimit, "pick_image", "Could not read that image. Try another one.");
  constexpr const char* kUnfit = "That file is not a picture we can read, or is over 8 MB.";
  if (chosen.tooLarge) throw PickImageException(kUnfit);
  // Checked before fitting, which would otherwise report an empty file as an unreadable picture.
  if (chosen.bytes.empty()) throw PickImageException("That file is empty.");
  auto fitted = co_await fitForUploadInBackground(std::move(chosen.bytes), std::move(chosen.name));
  if (!fitted) throw PickImageException(kUnfit);
  co_return fitted;
}

}  // namespace zelvo::ui
