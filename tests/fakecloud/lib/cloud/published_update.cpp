/*
 * Scripts two answers on the double, the release description and the installer it points to, from
 * the same bytes, so the published digest and size match the download unless the update asks
 * otherwise.
 */
#include "cloud/published_update.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cloud/fake_cloud.h"
#include "core/util/digest.h"

namespace zelvo::fakecloud {

namespace {

std::string installerDigest(const std::string& bytes) {
  std::string out;
  for (unsigned char byte : sha256Digest(bytes)) {
    out += "0123456789abcdef"[byte >> 4];
    out += "0123456789abcdef"[byte & 15];
  }
  return out;
}

}  // namespace

std::string sampleAppImage(std::size_t length) {
  std::string bytes(std::max<std::size_t>(length, 64), '\x5a');
  // The literal is split because "E" is a hex digit and would otherwise join the \x7f escape.
  bytes.replace(0, 4, "\x7f" "ELF");
  bytes.replace(8, 3, std::string("AI\x02", 3));
  bytes[18] = static_cast<char>(62);
  // Clears the filler in the high byte of the little-endian machine number.
  bytes[19] = 0;
  return bytes;
}

void publishUpdate(FakeCloud& cloud, const PublishedUpdate& update) {
  const std::string installer = update.installer.empty() ? sampleAppImage() : update.installer;
  nlohmann::json release{{"latest_version", update.version},
                         {"url", cloud.origin() + "/downloads/ZelvoCloud-" + update.version + "-x86_64.AppImage"}};
  if (!update.minimum.empty()) release["min_version"] = update.minimum;
  if (!update.message.empty()) release["message"] = update.message;
  if (!update.withoutChecksum) {
    // Only the digest is wrong; the size still fits the served bytes.
    release["sha256"] = installerDigest(update.wrongChecksum ? installer + "tampered" : installer);
    release["size"] = installer.size();
  }
  cloud.script("GET", "/v1/app/release", Answer::json({{"release", release}}));
  Answer file;
  file.body = installer;
  file.contentType = "application/octet-stream";
  cloud.script("GET", "/downloads/{file}", file);
}

}  // namespace zelvo::fakecloud
