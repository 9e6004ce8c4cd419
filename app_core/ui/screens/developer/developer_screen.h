#pragma once


#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/models/region.h"
#include "core/state/catalogue_store.h"
#include "core/state/preferences_store.h"
#include "core/state/session_changed.h"
#include "core/state/viewer_support_store.h"
#include "core/settings/developer_rules.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo {
class AppState;
}

namespace zelvo::ui {

class ScreenHeader;
class SettingsRow;
class TextLine;
class VideoCodecRow;

// The taps on the app's version that turn developer settings on (seven within 2 s of each other), or open them
// once they are on. One chain for the whole process, shared by every version row.
class DeveloperUnlock {
 public:
  DeveloperUnlock() = delete;

  static void tap(Gtk::Widget& context);
  // The chain as it stands; tests start from a fresh one.
  static settings::DeveloperTapChain& chain();
};

// Opens developer settings as a page above `context`.
void openDeveloperScreen(Gtk::Widget& context);

// The facts of the running app support and testing ask for, as `diagnosticsText` takes them.
settings::DiagnosticsFacts diagnosticsFactsOf(AppState& state);

// Developer settings: the endpoints, region latency, this build, tutorial resets, two viewer switches and the codec
// row, tools and the way to turn the page off. Inside the settings dialog it leaves out its own header.
class DeveloperScreen : public AccountPageFrame {
 public:
  DeveloperScreen();
  ~DeveloperScreen() override;

  // The row titled `title`, or null.
  SettingsRow* row(const std::string& title);
  VideoCodecRow& codecRow() { return *codecRow_; }

  [[nodiscard]] Task<void> replayTour();
  [[nodiscard]] Task<void> reloadEverything();
  void turnOff();

 private:
  void rebuild();
  std::unique_ptr<Gtk::Widget> group(std::vector<std::unique_ptr<SettingsRow>> rows, Gtk::Widget* extra = nullptr);
  void section(std::optional<std::string> label, std::vector<std::unique_ptr<SettingsRow>> rows,
               Gtk::Widget* extra = nullptr, std::unique_ptr<Gtk::Widget> trailing = nullptr);
  void setPreference(bool stats, bool on);
  void showLatency();

  std::unique_ptr<ScreenHeader> header_;
  std::unique_ptr<VideoCodecRow> codecRow_;
  // The region rows' readouts, changed in place as answers come: a rebuild would pull rows from under the pointer.
  // Before the rows that borrow them, so they go after them.
  std::map<std::string, std::unique_ptr<TextLine>> latencyValues_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  std::map<std::string, SettingsRow*> rows_;
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  std::optional<AppScope::Selected<CatalogueChanged, std::vector<models::Region>>> regionsWatch_;
  std::optional<AppScope::Selected<CatalogueChanged, std::map<std::string, models::RegionLatency>>> latencyWatch_;
  std::optional<AppScope::Selected<PreferencesChanged, std::pair<bool, bool>>> preferencesWatch_;
  std::optional<AppScope::Selected<ViewerSupportChanged, bool>> tourWatch_;
  std::optional<AppScope::Selected<SessionChanged, std::pair<bool, bool>>> sessionWatch_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
