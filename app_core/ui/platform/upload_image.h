#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/platform/file_pickers.h"
#include "core/util/async/task.h"

namespace zelvo::ui {

inline constexpr std::size_t kUploadLimit = 8388608;           // 8 MiB, what the service takes
inline constexpr int kUploadLongestSide = 2048;
// Larger pictures are refused before decoding: their pixels alone would take gigabytes.
inline constexpr std::int64_t kFittablePixels = 100'000'000;
// An image file is measured before it is read; none within the pixel limit comes near this.
inline constexpr std::uint64_t kImageFileLimit = 256ull * 1024 * 1024;

// The picture as it can be uploaded: unchanged when it is a known image type within 8 MiB, otherwise decoded,
// scaled so that its longer side is at most 2048 pixels and encoded as JPEG (quality 88, then 75, then 60) within
// 8 MiB, under the picked name with ".jpg" for its last extension. None when it cannot be decoded, has more than
// kFittablePixels, or stays too large. Pure: safe on any thread.
std::optional<PickedImage> fitForUpload(FileBytes bytes, std::string name);

// fitForUpload on one of GLib's worker threads; the worker gets the bytes and the name and shares nothing else.
[[nodiscard]] Task<std::optional<PickedImage>> fitForUploadInBackground(FileBytes bytes, std::string name);

// Lets the user pick a picture and fits it for upload; none when cancelled, PickImageException for every failure.
[[nodiscard]] Task<std::optional<PickedImage>> pickUploadImage(std::string title);

}  // namespace zelvo::ui
