#pragma once

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <memory>
#include <optional>
#include <string>

#include "core/devices/phone_page_layout.h"
#include "core/devices/phone_tools.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class NoticeBox;
class PhonePicture;
class SettingsRow;

// The page of one phone: the top bar, the state banner, the drawn phone with its primary action, and the tool
// rows. It keeps only the id (and its Proxy row's load) and rebuilds from the app state on every change.
class DeviceDetailScreen : public Gtk::Box {
 public:
  explicit DeviceDetailScreen(std::string phoneId);
  ~DeviceDetailScreen() override;

  const std::string& phoneId() const { return id_; }
  // What the last build showed; null or empty when it did not show that piece.
  NoticeBox* banner() const { return banner_; }
  PhonePicture* picture() const { return picture_; }
  bool empty() const { return empty_; }
  bool backShowsLabel() const { return bar_.backLabel; }
  bool factsInBar() const { return bar_.facts; }
  const devices::PhoneBodyLayout& bodyLayout() const { return body_; }
  bool toolsSideBySide() const { return toolsSide_; }
  const devices::ToolGroups& tools() const { return tools_; }
  SettingsRow* toolRow(devices::ToolKey key) const;
  // Builds at once instead of at the next idle moment (tests).
  void rebuildNow();

 protected:
  void on_realize() override;
  void on_map() override;
  void on_unmap() override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& canvas) override;

 private:
  void rebuild();
  void loadProxy();
  void warmAhead(AppState& state, const models::CloudPhone& phone);
  std::unique_ptr<Gtk::Widget> buildBar(AppState& state, const models::CloudPhone& phone, double width);
  std::unique_ptr<Gtk::Widget> buildTools(AppState& state, const models::CloudPhone& phone, double width);
  Gtk::Widget* toolRowWidget(const devices::ToolRow& row);

  std::string id_;
  std::unique_ptr<Gtk::Widget> bar_widget_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Viewport viewport_{Gtk::Adjustment::create(0, 0, 0), Gtk::Adjustment::create(0, 0, 0)};
  std::unique_ptr<Gtk::Widget> content_;
  // The kit's widgets of the current build, let go of before the containers that show them.
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;
  template <class T>
  T* keep(std::unique_ptr<T> widget) {
    T* raw = widget.get();
    owned_.push_back(std::move(widget));
    return raw;
  }
  void dropOwned();
  NoticeBox* banner_ = nullptr;
  PhonePicture* picture_ = nullptr;
  bool empty_ = false;
  devices::PhoneBarLayout bar_;
  devices::PhoneBodyLayout body_;
  bool toolsSide_ = false;
  devices::ToolGroups tools_;
  std::vector<std::pair<devices::ToolKey, SettingsRow*>> rows_;
  devices::ProxyRowState proxy_;
  bool proxyAsked_ = false;
  // The warm-up was begun at the details stage while the page is shown.
  bool warmBegun_ = false;
  std::optional<std::pair<int, int>> builtFor_;
  ScopedConnection phonesListening_;
  ScopedConnection sharingListening_;
  ScopedConnection paletteListening_;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT_IDLE, [this] { rebuild(); }};
  AliveGuard alive_;
};

// What a tap on an unusable tool row offers: a hold, the not-paid explanation, the renew page, or the question
// whether to start the phone first ("<what> needs the phone running.").
[[nodiscard]] Task<void> offerStart(Gtk::Widget& context, AppState& state, models::CloudPhone phone, std::string what);

// Puts the phone page into the page table.
void definePhonePage();

}  // namespace zelvo::ui
