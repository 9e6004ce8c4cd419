#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/video_codec.h"

namespace zelvo::api {

// One codec the receiver could list, with the elements it needs on this machine: any one of `decoders` and the
// depayloader (repair entries name only the element that undoes them).
struct ReceivableCodec {
  CodecCapability capability;
  std::vector<std::string> decoders;
  std::string depayloader;
};

// Every video codec our receiving pipeline knows how to take, in the receiver's order.
const std::vector<ReceivableCodec>& receivableVideoCodecs();

// Initialises GStreamer when nobody has; false when it cannot start.
bool ensureGstreamer();

// Whether an element factory of that name is installed.
using ElementCheck = std::function<bool(const std::string& factory)>;
// Asks GStreamer's registry.
bool isElementInstalled(const std::string& factory);

// The receiver's capabilities for a media kind: for "video", the entries of receivableVideoCodecs whose decoder and
// depayloader are installed; nothing for other kinds (no preferences are set for sound).
std::vector<CodecCapability> receiverCodecs(std::string_view kind, const ElementCheck& installed = isElementInstalled);

}  // namespace zelvo::api
