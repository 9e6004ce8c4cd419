#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/async/task.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

class SettingsGroup;
class SettingsRow;

// A legal page of the public site: its row title and its path there.
struct LegalPage {
  std::string_view title;
  std::string_view path;
};
// The four pages in the order shown.
const std::vector<LegalPage>& legalPages();
// The page's full address on the public site.
std::string legalAddress(const LegalPage& page);

// The legal pages, each a row that closes the sheet with its address, and the Android attribution under them.
class LegalSheet : public Gtk::Box {
 public:
  LegalSheet();
  ~LegalSheet() override;
  const std::vector<std::unique_ptr<SettingsRow>>& rows() const { return rows_; }

 private:
  Gtk::Label title_;
  std::vector<std::unique_ptr<SettingsRow>> rows_;
  std::unique_ptr<SettingsGroup> group_;
  Gtk::Label attribution_;
};

// Opens the sheet; a picked page opens in the browser over `context` once the sheet has closed. Ends when it closes.
[[nodiscard]] Task<void> showLegalSheet(Gtk::Widget& context);
// Opens `address` in the browser; when that fails, toasts the address while `context` is on screen.
[[nodiscard]] Task<void> openLegal(Gtk::Widget* context, std::string address);

}  // namespace zelvo::ui
