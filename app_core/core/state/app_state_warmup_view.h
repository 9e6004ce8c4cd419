/*
 * Answers the warm-up's questions by reading the app state at the moment of each call, so it keeps
 * no copy that could grow stale. The calls pass straight through to the phones, viewer, catalogue
 * and preference stores, and listen hands back a connection object for hearing about changes.
 */
#pragma once

#include "core/state/app_state.h"
#include "core/state/phone_warmups.h"

namespace zelvo {

// The warm-up's view of the app state: its session, phones, regions and preferences.
class AppState::WarmupView final : public WarmupHost {
 public:
  explicit WarmupView(AppState& state) : state_(state) {}

  bool signedIn() const override { return state_.signedIn(); }
  std::optional<models::CloudPhone> deviceOrNull(const std::string& id) const override;
  bool phoneSettled(const models::CloudPhone& phone) const override { return state_.phones_.phoneSettled(phone); }
  int openViewers() const override { return state_.viewerSupport_.openViewers(); }
  bool hasFrameReport(const std::string& id) const override {
    return state_.phones_.frameDiagnoses().count(id) > 0;
  }
  // Returned by value, so a caller's list stays whole when the catalogue is loaded again.
  std::vector<models::Region> regions() const override { return state_.catalogue_.regions(); }
  api::CloudPhoneApi& api() override { return *state_.api_; }
  bool lowLatencyAudio() const override { return state_.preferences_.preferences().lowLatencyAudio(); }
  [[nodiscard]] ScopedConnection listen(std::function<void()> changed) override;

 private:
  // Not owned; the app state must outlive this view.
  AppState& state_;
};

}  // namespace zelvo
