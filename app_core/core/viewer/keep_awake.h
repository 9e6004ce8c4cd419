#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace zelvo::viewer {

// The screen kept awake while any phone viewer of the process wants it: each viewer holds one count, and the
// window channel hears "keepAwake" only when the count goes from 0 to 1 and from 1 to 0, so a viewer closing never
// drops the hold of another still open (the runner keeps a single idle inhibition). Main thread only.
class KeepAwake {
 public:
  // One viewer's share; released when destroyed.
  class Hold {
   public:
    Hold() = default;
    explicit Hold(KeepAwake* owner) : owner_(owner) {}
    Hold(Hold&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Hold& operator=(Hold&& other) noexcept;
    ~Hold() { release(); }
    void release();
    bool held() const { return owner_ != nullptr; }

   private:
    KeepAwake* owner_ = nullptr;
  };

  // `tell` is called with true on the first hold and false when the last one goes.
  explicit KeepAwake(std::function<void(bool on)> tell) : tell_(std::move(tell)) {}
  KeepAwake(const KeepAwake&) = delete;
  KeepAwake& operator=(const KeepAwake&) = delete;

  // The process's count, told through "keepAwake" on "cloudphone/screen" (its result and errors ignored).
  static KeepAwake& shared();

  [[nodiscard]] Hold hold();
  int count() const { return count_; }

 private:
  std::function<void(bool)> tell_;
  int count_ = 0;
};

}  // namespace zelvo::viewer
