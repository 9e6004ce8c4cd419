/*
 * Lets tests drive a FilesScreenState against the fake cloud. Tests seed phone files and scripted
 * answers, then call open(), which builds the model with callbacks that record its questions and
 * answer them from the fixture's fields. After each action settle() runs the loop until the
 * model's work is done, and the recorded notices, questions and requests can be checked.
 */
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/phone_files.h"
#include "core/files/files_screen_state.h"
#include "core/state/files_store.h"
#include "integration/state/signed_in_state.h"
#include "support/main_loop.h"

namespace zelvo::files {

inline constexpr const char* kPhone = "ph_work";
inline constexpr const char* kListRoute = "/v1/devices/{phone}/files";

// The answer is a by-value parameter, so it lives in the coroutine frame and does not depend on
// the lambda that asked for it.
inline Task<std::optional<std::string>> nameAnswer(std::optional<std::string> name) { co_return name; }
inline Task<bool> confirmAnswer(bool yes) { co_return yes; }

// A file manager of the demo account's work phone, its questions answered from the test's lists.
class FilesScreenStateTest : public test::SignedInState {
 protected:
  void TearDown() override {
    // The listener goes first, then the model, and only then the signed-in state whose file store
    // the model uses.
    heard = ScopedConnection();
    model.reset();
    test::SignedInState::TearDown();
  }

  std::map<std::string, fakecloud::PhoneFiles::Node>& phoneFiles() { return cloud.files().of(kPhone); }
  // The first field marks a folder, the second is the content. An existing path is replaced, and
  // parent folders are not created.
  void addFolder(const std::string& path) { phoneFiles()[path] = {true, {}}; }
  void addFile(const std::string& path, std::string content = "x") { phoneFiles()[path] = {false, std::move(content)}; }

  void open(std::optional<std::string> start = "/sdcard/Download") {
    FilesScreenSteps steps;
    steps.askName = [this](NameRequest request) {
      asked.push_back(request);
      std::optional<std::string> name;
      // Answers are used up in order. With none left the reply is nullopt, the same as a queued
      // nullopt.
      if (!names.empty()) {
        name = names.front();
        names.pop_front();
      }
      return nameAnswer(name);
    };
    steps.confirmDelete = [this](DeleteRequest request) {
      confirmations.push_back(request);
      return confirmAnswer(confirming);
    };
    steps.focusList = [this] { ++focused; };
    steps.phoneName = [] { return std::optional<std::string>("Work phone"); };
    model = std::make_unique<FilesScreenState>(state->files(), virtualTime(), kPhone, std::move(start), steps);
    // Connected before start(), so notices from the first load are recorded too.
    heard = model->notices().listen([this](const FilesNotice& notice) { notices.push_back(notice); });
    model->start();
    // A failed assertion only leaves open(); the test body goes on.
    ASSERT_TRUE(settle());
  }
  bool settle() {
    return test::runLoopUntilIdle([this] { return model ? model->work().pendingNames() : std::vector<std::string>{}; });
  }
  // Returns a copy. A path that is not listed fails the test but still yields an empty entry, so
  // the caller can carry on.
  api::ApiFileEntry entry(const std::string& path) {
    if (model->listing())
      for (const api::ApiFileEntry& item : *model->listing())
        if (item.path() == path) return item;
    ADD_FAILURE() << path << " is not listed";
    return api::ApiFileEntry(nlohmann::json::object());
  }
  std::vector<std::string> selected() const { return model->selection().paths(); }
  std::vector<std::string> shownPaths() const {
    std::vector<std::string> paths;
    for (const auto& item : model->shown()) paths.push_back(item.path());
    return paths;
  }
  std::string lastNotice() const { return notices.empty() ? std::string() : notices.back().text; }
  std::size_t sent(const char* method, const char* route) const { return cloud.requestsTo(method, route).size(); }

  std::unique_ptr<FilesScreenState> model;
  ScopedConnection heard;
  std::vector<FilesNotice> notices;
  std::deque<std::optional<std::string>> names;
  std::vector<NameRequest> asked;
  bool confirming = true;
  std::vector<DeleteRequest> confirmations;
  int focused = 0;
};

}  // namespace zelvo::files
