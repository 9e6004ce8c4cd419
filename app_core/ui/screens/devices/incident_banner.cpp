/*
 * Works out the words for the live incidents once, at construction, and shows at most one alert
 * banner from them.
 */
#include "ui/screens/devices/incident_banner.h"

#include "core/theme/app_colors.h"
#include "core/util/async/spawn.h"
#include "ui/widgets/help_link.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {

IncidentBanner::IncidentBanner(const std::vector<models::NewsPost>& posts, Instant now)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), words_(devices::incidentWords(posts, now)) {
  // banner_ stays null here, so banner() returns null and the box is empty.
  if (!words_) return;
  banner_ = std::make_unique<AlertBanner>(AlertBanner::Options{
      .title = words_->title,
      .message = words_->message,
      .tone = words_->severe ? theme::AppColors::palette().error : theme::AppColors::palette().warning,
      .onTap = [this] { spawn("devices", "open incident", openArticle(this, words_->address)); },
  });
  pack_start(*banner_, false, false);
  show_all_children();
}

// Defined here because the header only declares AlertBanner, and unique_ptr needs the whole type
// to delete it.
IncidentBanner::~IncidentBanner() = default;

}  // namespace zelvo::ui
