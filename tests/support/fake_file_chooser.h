#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/platform/file_chooser.h"

namespace zelvo::test {

// Stands in for the desktop's chooser while it lives: records every request and answers with `chosen` (none: the
// user cancelled) or, when `failure` is set, fails with it.
class FakeFileChooser final : public FileChooser {
 public:
  FakeFileChooser() : previous_(useFileChooser(this)) {}
  ~FakeFileChooser() override { useFileChooser(previous_); }
  FakeFileChooser(const FakeFileChooser&) = delete;
  FakeFileChooser& operator=(const FakeFileChooser&) = delete;

  Task<std::optional<std::string>> choose(ChooserRequest request) override {
    requests.push_back(std::move(request));
    return reply(chosen, failure);
  }
  void choosePath(const std::filesystem::path& path) { chosen = "file://" + path.string(); }

  std::optional<std::string> chosen;
  std::optional<std::string> failure;
  std::vector<ChooserRequest> requests;

 private:
  static Task<std::optional<std::string>> reply(std::optional<std::string> chosen, std::optional<std::string> failure) {
    if (failure) throw std::runtime_error(*failure);
    co_return chosen;
  }

  FileChooser* previous_;
};

}  // namespace zelvo::test
