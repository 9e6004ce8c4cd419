#pragma once

#include <gtkmm/bin.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/layout/wrap_layout.h"
#include "core/models/cloud_phone.h"
#include "core/theme/icons/icon_spec.h"
#include "ui/widgets/wrap_flow.h"

namespace zelvo::ui {

class AppIcon;

// The Android version as the facts line shows it: without a leading "Android ".
std::string androidFactText(const std::string& version);

// One fact of a phone: an optional icon and a short text, the whole carrying a tooltip that is also its one
// accessible name.
class PhoneFact : public Gtk::EventBox {
 public:
  static constexpr std::chrono::milliseconds kTooltipDelay{500};

  PhoneFact(const IconSpec* icon, const std::string& text, const std::string& tooltip);
  ~PhoneFact() override;
  std::string text() const { return label_.get_text(); }
  const std::string& tooltip() const { return tooltip_; }

 private:
  Gtk::Box row_{Gtk::ORIENTATION_HORIZONTAL, 5};
  std::unique_ptr<AppIcon> icon_;
  Gtk::Label label_;
  std::string tooltip_;
};

// The one-line summary of a phone: plan, region and Android version, apart by middle dots, wrapping onto further
// lines when narrow.
class PhoneFacts : public WrapFlow {
 public:
  PhoneFacts(const models::CloudPhone& phone, layout::WrapAlign alignment);
  PhoneFact& plan() { return *plan_; }
  PhoneFact& region() { return *region_; }
  PhoneFact& android() { return *android_; }

 private:
  PhoneFact* plan_;
  PhoneFact* region_;
  PhoneFact* android_;
};

// The centred page heading with an optional back chip at the start edge. The page name is carried, not drawn.
class CenteredTitle : public Gtk::Bin {
 public:
  static constexpr int kSideRoom = 48;

  CenteredTitle(std::string title, std::unique_ptr<Gtk::Widget> content, std::function<void()> onBack = nullptr);
  ~CenteredTitle() override;
  const std::string& title() const { return title_; }
  Gtk::Widget& content() { return *content_; }
  // The back chip, or null without a back action.
  Gtk::Widget* backChip() { return back_.get(); }

 private:
  std::string title_;
  std::unique_ptr<Gtk::Widget> content_;
  std::unique_ptr<Gtk::Widget> back_;
  std::unique_ptr<Gtk::Widget> inset_;
  std::unique_ptr<Gtk::Widget> frame_;
};

// The heading of the store pages about one phone: plan mark and name, the facts centred below, in a centred title.
class PhoneTitle : public CenteredTitle {
 public:
  PhoneTitle(const models::CloudPhone& phone, std::string pageName, std::function<void()> onBack = nullptr);

  Gtk::Label& nameLabel() { return *name_; }
  Gtk::Widget& planMark() { return *planMark_; }
  PhoneFacts& facts() { return *facts_; }

 private:
  struct Built {
    std::unique_ptr<Gtk::Widget> content;
    Gtk::Label* name;
    Gtk::Widget* planMark;
    PhoneFacts* facts;
  };
  static Built build(const models::CloudPhone& phone);
  PhoneTitle(Built built, std::string pageName, std::function<void()> onBack);

  Gtk::Label* name_;
  Gtk::Widget* planMark_;
  PhoneFacts* facts_;
};

}  // namespace zelvo::ui
