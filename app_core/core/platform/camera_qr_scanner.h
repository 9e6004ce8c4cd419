#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/qr_scanner.h"

namespace zelvo {

// The QR codes zbar finds in one grey picture (one byte a pixel, rows `stride` bytes apart), in its order.
std::vector<ScannedCode> decodeQrCodes(const std::uint8_t* grey, int width, int height, int stride);

// The first video device in `folder` by number ("video2" before "video10"), as a path; none without one.
std::optional<std::string> firstVideoDevice(const std::string& folder = "/dev");
// What an `errno` of opening the camera means to the person.
CameraProblem cameraProblemOf(int error);

}  // namespace zelvo
