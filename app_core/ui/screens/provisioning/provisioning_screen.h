#pragma once

#include <gtkmm/eventbox.h>

#include <memory>
#include <optional>
#include <string>

#include "core/provisioning/provisioning_rules.h"
#include "core/util/async/alive_guard.h"

namespace zelvo::ui {

// The page that follows one newly bought phone while the service builds it: the building face with its four
// steps, the ready face, or the failure page. It only watches; leaving it leaves the set-up running.
class ProvisioningScreen : public Gtk::EventBox {
 public:
  explicit ProvisioningScreen(std::string id);
  ~ProvisioningScreen() override;

  const std::string& phoneId() const { return id_; }
  provisioning::Face face() const { return outcome_.face; }
  bool removed() const { return outcome_.removed; }
  int stepIndex() const { return stepIndex_; }
  const provisioning::Scale& scale() const { return scale_; }
  const provisioning::Frame& frame() const { return frame_; }

 protected:
  void on_map() override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  struct Seen;
  struct Form;

  void update();
  void rebuild();
  void buildMain(Form& form);
  void buildFailure(Form& form);
  void startWatch();
  void onReady();
  void readMissing();
  void guardBack();
  void goHome(int tab);
  void openPhone();
  void retryRenew();

  std::string id_;
  std::string lastName_;
  bool ready_ = false;
  bool confirmedGone_ = false;
  bool reading_ = false;
  bool watchStarted_ = false;
  int stepIndex_ = 0;
  int stepsShown_ = -1;  // the step index the step lines show; -1 before the first layout
  provisioning::Outcome outcome_;
  provisioning::Scale scale_;
  provisioning::Frame frame_;
  std::optional<std::pair<int, int>> laidOutFor_;
  std::unique_ptr<Seen> seen_;
  std::unique_ptr<Form> form_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
