#pragma once

#include <gtkmm/bin.h>

#include <memory>
#include <optional>
#include <string>

#include "core/api/video_codec.h"
#include "core/models/app_release.h"
#include "core/state/releases_store.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/coalesced_idle.h"
#include "core/util/async/task.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"

namespace zelvo::ui {

class SettingsRow;
class Spinner;

// The one update check a user starts: asks the service, then toasts the outcome or offers the new version and
// installs it in place (a checked download, then "Restart") or opens its download page. Nothing once `context` has
// gone or when the update gate takes over.
[[nodiscard]] Task<void> checkForUpdateFrom(Gtk::Widget* context);

// "Check for updates": the outcome of the last check, and a new one on a tap. It follows the releases area.
class UpdateCheckRow : public Gtk::Bin {
 public:
  UpdateCheckRow();
  ~UpdateCheckRow() override;

  SettingsRow& row() { return *row_; }
  const std::optional<std::string>& subtitle() const { return subtitle_; }
  bool checking() const { return facts_.checking; }

  struct Facts {
    bool checking = false;
    std::optional<models::UpdateCheck> last;
    std::string latest;
    bool available = false;
    bool operator==(const Facts&) const = default;
  };

 private:
  void rebuild();

  Facts facts_;
  // A check starts from the row's own tap: the row goes once that handler has returned.
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  std::optional<std::string> subtitle_;
  std::unique_ptr<SettingsRow> row_;
  std::unique_ptr<Spinner> spinner_;
  std::optional<AppScope::Selected<ReleasesChanged, Facts>> watch_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

// "Video codec": the codec this machine decided to ask phones for, and "Re-check".
class VideoCodecRow : public Gtk::Bin {
 public:
  VideoCodecRow();
  ~VideoCodecRow() override;

  SettingsRow& row() { return *row_; }
  const std::optional<api::StoredCodecChoice>& stored() const { return stored_; }
  bool busy() const { return busy_; }
  bool loaded() const { return loaded_; }
  // Forgets the decision, decides again and says what it is.
  [[nodiscard]] Task<void> recheck();

 protected:
  void on_map() override;

 private:
  [[nodiscard]] Task<void> load();
  void rebuild();

  std::optional<api::StoredCodecChoice> stored_;
  // The button that starts a re-check goes once its handler has returned.
  CoalescedIdle rebuildSoon_{Glib::PRIORITY_DEFAULT, [this] { rebuild(); }};
  bool busy_ = false;
  bool loaded_ = false;
  bool loadStarted_ = false;
  std::unique_ptr<SettingsRow> row_;
  std::unique_ptr<Gtk::Widget> end_;
  ScopedConnection paletteWatch_;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
