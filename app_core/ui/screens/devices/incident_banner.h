#pragma once

#include <gtkmm/box.h>

#include <memory>
#include <vector>

#include "core/devices/list_body.h"
#include "core/models/learn_records.h"

namespace zelvo::ui {

class AlertBanner;

// The notice above the phones while the service reports live incidents: nothing without posts; else the first
// post's title and summary, its start, how many more, in the error colour when any is severe, and a tap opens the
// one post's article or the news page.
class IncidentBanner : public Gtk::Box {
 public:
  // The words of `posts` as they read at `now`.
  IncidentBanner(const std::vector<models::NewsPost>& posts, Instant now);
  ~IncidentBanner() override;

  const std::optional<devices::IncidentWords>& words() const { return words_; }
  AlertBanner* banner() { return banner_.get(); }

 private:
  std::optional<devices::IncidentWords> words_;
  std::unique_ptr<AlertBanner> banner_;
};

}  // namespace zelvo::ui
