/*
 * Keeps the process-wide chooser pointer and falls back to a chooser that refuses each request
 * while the pointer is null.
 */
#include "core/platform/file_chooser.h"

#include <stdexcept>
#include <utility>

namespace zelvo {
namespace {

class NoChooser final : public FileChooser {
 public:
  Task<std::optional<std::string>> choose(ChooserRequest) override { return refuse(); }

 private:
  static Task<std::optional<std::string>> refuse() {
    throw std::runtime_error("no file chooser on this desktop");
    // Not reached, but the co_return makes this a coroutine, so the exception travels through the
    // Task instead of leaving the call to choose.
    co_return std::nullopt;
  }
};

// Answers a reference so that useFileChooser can swap the pointer in place.
FileChooser*& slot() {
  static FileChooser* chooser = nullptr;
  return chooser;
}

}  // namespace

Task<std::vector<std::string>> FileChooser::chooseMany(ChooserRequest request) {
  std::vector<std::string> chosen;
  Task<std::optional<std::string>> choosing = choose(std::move(request));
  if (std::optional<std::string> one = co_await std::move(choosing)) chosen.push_back(std::move(*one));
  co_return chosen;
}

FileChooser& fileChooser() {
  static NoChooser none;
  return slot() ? *slot() : none;
}

FileChooser* useFileChooser(FileChooser* chooser) { return std::exchange(slot(), chooser); }

}  // namespace zelvo
