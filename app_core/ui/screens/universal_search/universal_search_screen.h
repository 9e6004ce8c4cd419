#pragma once

#include <gtkmm/box.h>
#include <gtkmm/fixed.h>
#include <gtkmm/label.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/search/universal_search.h"
#include "core/state/catalogue_store.h"
#include "core/state/learn_store.h"
#include "core/state/phones_store.h"
#include "core/text/text_controller.h"
#include "core/util/async/alive_guard.h"
#include "core/util/scoped_connection.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/account/account_page_frame.h"
#include "ui/widgets/recycled_rows.h"

namespace zelvo::ui {

class ScreenHeader;
class SearchField;
class SectionLabel;
class SettingsRow;

// The phones found, in a bordered group as tall as all of them, with rows only for those in view.
class SearchPhoneRows : public RecycledRowGroup {
 public:
  explicit SearchPhoneRows(std::function<void(const std::string&)> onTap);
  ~SearchPhoneRows() override;

  void show(std::vector<search::PhoneHit> hits);
  const std::vector<search::PhoneHit>& hits() const { return hits_; }
  // The rows that exist now, by their place in the hits.
  std::map<int, SettingsRow*> rowsNow() const;

 private:
  struct PhoneSlot;
  std::unique_ptr<Slot> makeSlot() override;
  bool fill(Slot& slot, int index) override;

  std::function<void(const std::string&)> onTap_;
  std::vector<search::PhoneHit> hits_;
};

// One search over the phones, the settings places, the store's plans, the guides and the news; each hit opens what
// it names.
class UniversalSearchScreen : public AccountPageFrame {
 public:
  UniversalSearchScreen();
  ~UniversalSearchScreen() override;

  const std::string& query() const { return query_; }
  search::SearchView view() const { return view_; }
  const search::SearchResults& results() const { return results_; }
  // The section headings shown, in their order (tests).
  const std::vector<std::string>& sectionsShown() const { return sections_; }
  SearchField& field() { return *field_; }
  SearchPhoneRows* phoneRows() { return phoneRows_.get(); }
  // The rows of the sections other than Phones, in page order (tests).
  std::vector<SettingsRow*> otherRows() const;

  void setQuery(const std::string& text);
  void openPlace(search::PlaceTarget target);
  // "Wallet", "Store" and the plans: the shell's first page at that tab.
  void selectTab(int tab);

 private:
  void startReads();
  void refreshPhones();
  void refreshPlans();
  void refreshArticles();
  void rebuild();

  AliveGuard alive_;
  TextController controller_;
  std::string query_;
  search::SearchIndex index_;
  search::SearchResults results_;
  search::SearchView view_ = search::SearchView::hint;
  // One of the five sections: its heading and group, kept while its hits stay the same.
  struct SectionSlot {
    Gtk::Box box{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<SectionLabel> label;
    std::vector<std::unique_ptr<Gtk::Widget>> parts;  // the rows, then their group
    std::vector<SettingsRow*> rows;
  };

  std::vector<std::string> sections_;
  bool built_ = false;
  std::unique_ptr<ScreenHeader> header_;
  std::unique_ptr<SearchField> field_;
  std::unique_ptr<Gtk::Label> line_;
  std::unique_ptr<SearchPhoneRows> phoneRows_;
  std::array<SectionSlot, 5> slots_;
  using PhoneKeys = std::vector<std::array<std::string, 5>>;
  std::optional<AppScope::Selected<PhonesChanged, PhoneKeys>> phonesWatch_;
  std::optional<AppScope::Selected<CatalogueChanged, std::pair<std::vector<models::Plan>, bool>>> catalogueWatch_;
  using ArticleKeys = std::pair<std::optional<std::vector<models::KbCategory>>, std::vector<models::NewsPost>>;
  std::optional<AppScope::Selected<LearnChanged, ArticleKeys>> learnWatch_;
};

}  // namespace zelvo::ui
