#pragma once

#include <functional>
#include <string>

#include "core/api/dto/phone_views.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"

namespace zelvo::viewer {

// A screenshot taken on the phone (it stays there, in its own pictures folder), one at a time: a request while
// one is under way does nothing. The outcome goes to `done` only while this object lives.
class ViewerScreenshot {
 public:
  struct Outcome {
    bool saved = false;
    std::string text;    // the toast
    std::string folder;  // where "View" opens the phone's files, when saved
  };
  using Take = std::function<Task<api::ApiScreenshot>(std::string phoneId)>;

  explicit ViewerScreenshot(Take take) : take_(std::move(take)) {}

  bool busy() const { return busy_; }
  // False when one is already under way. `changed` runs as the busy flag sets and clears.
  bool take(std::string phoneId, std::function<void(const Outcome&)> done, std::function<void()> changed = {});

 private:
  Task<void> run(std::string phoneId, std::function<void(const Outcome&)> done, std::function<void()> changed);

  Take take_;
  bool busy_ = false;
  AliveGuard alive_;
};

}  // namespace zelvo::viewer
