#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/models/cloud_phone.h"
#include "core/models/preferences.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "ui/widgets/press_scale.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class AppCheckbox;
class AppTextButton;
class AppTextField;
class PrimaryButton;
class SecondaryButton;

// Opens the group editor in a sheet: the group's name and phones, or a new group when there is none (the group
// shown was deleted meanwhile).
[[nodiscard]] Task<void> showDeviceGroupEditor(Gtk::Widget& context,
                                               std::optional<models::DeviceGroup> group = std::nullopt);

// One phone of the editor: check box, status dot, name and device code.
class EditorPhoneTick : public PressScale {
 public:
  EditorPhoneTick(const models::CloudPhone& phone, bool ticked, std::function<void(bool)> onChanged);
  ~EditorPhoneTick() override;
  const std::string& phoneId() const { return phoneId_; }
  bool ticked() const { return ticked_; }
  void setTicked(bool ticked);

 private:
  std::string phoneId_;
  bool ticked_;
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  AppCheckbox* box_ = nullptr;
};

// The editor's content. Saving validates the name, saves the group (a new one last) and closes the sheet; a
// refusal of the service stays in the sheet under the name.
class GroupEditor : public Gtk::Box {
 public:
  GroupEditor(AppState& state, std::optional<models::DeviceGroup> group);
  ~GroupEditor() override;

  void save();
  void removeGroup();
  void chooseAllOrClear();

  TextController& name() { return name_; }
  const std::set<std::string>& chosen() const { return chosen_; }
  bool saving() const { return saving_; }
  const std::optional<std::string>& error() const { return error_; }
  const std::vector<EditorPhoneTick*>& ticks() const { return ticks_; }
  Gtk::Label& header() { return header_; }
  // "Choose all" or "Clear", while there are phones.
  std::optional<std::string> chooseLabel() const;
  std::string primaryLabel() const;
  Gtk::Label* noPhones() const { return noPhones_.get(); }
  PrimaryButton& primary() { return *primary_; }

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  [[nodiscard]] Task<void> saveFlow(models::DeviceGroup group);
  [[nodiscard]] Task<void> deleteFlow();
  void refresh();
  void toggle(const std::string& id, bool ticked);

  AppState& state_;
  std::optional<models::DeviceGroup> group_;
  TextController name_;
  std::set<std::string> chosen_;
  bool saving_ = false;
  std::optional<std::string> error_;

  Gtk::Label title_;
  Gtk::Label line_;
  std::unique_ptr<AppTextField> field_;
  Gtk::Box headerRow_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label header_;
  std::unique_ptr<AppTextButton> choose_;
  std::optional<std::string> chooseShown_;
  Gtk::ScrolledWindow scroll_;
  Gtk::Box phones_{Gtk::ORIENTATION_VERTICAL};
  std::vector<std::unique_ptr<EditorPhoneTick>> tickViews_;
  std::vector<EditorPhoneTick*> ticks_;
  std::unique_ptr<Gtk::Label> noPhones_;
  Gtk::Box buttons_{Gtk::ORIENTATION_HORIZONTAL, 10};
  std::unique_ptr<AppTextButton> delete_;
  std::unique_ptr<SecondaryButton> cancel_;
  std::unique_ptr<PrimaryButton> primary_;
  CoalescedIdle refreshSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { refresh(); }};
  AliveGuard alive_;
};

}  // namespace zelvo::ui
