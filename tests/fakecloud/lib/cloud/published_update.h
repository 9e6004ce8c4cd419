#pragma once

#include <cstddef>
#include <string>

namespace zelvo::fakecloud {

class FakeCloud;

// A newer desktop release the double publishes, with the installer behind its address.
struct PublishedUpdate {
  std::string version = "1.14.0";
  std::string minimum;   // "min_version"; none when empty
  std::string message;   // none when empty
  std::string installer;  // the bytes served; a small x86-64 AppImage (`sampleAppImage`) when empty
  bool wrongChecksum = false;  // publishes a SHA-256 the installer does not have
  bool withoutChecksum = false;  // publishes neither SHA-256 nor size
};

// Scripts `GET /v1/app/release` with `update` (its "url" the double's own "/downloads/ZelvoCloud-<version>-x86_64.AppImage",
// with "sha256" and "size" of the installer) and serves the installer there.
void publishUpdate(FakeCloud& cloud, const PublishedUpdate& update = {});

// The first bytes of a type 2 AppImage for x86-64 (ELF magic, "AI" 2, machine 62), padded to `length`.
std::string sampleAppImage(std::size_t length = 64 * 1024);

}  // namespace zelvo::fakecloud
