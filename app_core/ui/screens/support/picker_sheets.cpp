/*
 * Builds the sheets that ask for a category, a priority, a phone or an invoice, and returns the
 * choice through a task. Each public function passes a builder to ask, which opens the sheet and
 * waits; tapping a row pops the sheet with that row's value, and the optional result carries it
 * back. Rows, groups and lines are owned by the sheet while GTK containers only hold them, so the
 * order in which they are detached and destroyed matters. The phone list alone is rebuilt while
 * open, each time its search text changes.
 */
#include "ui/screens/support/picker_sheets.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <memory>

#include "core/devices/visible_phones.h"
#include "core/models/invoice_facts.h"
#include "core/support/new_ticket_rules.h"
#include "core/text/text_controller.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/kit_icons.h"
#include "core/util/ascii_text.h"
#include "core/util/invoice_label.h"
#include "ui/theme/palette_runtime.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/search_fields.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {
namespace {

using theme::AppColors;
using theme::AppText;

// A titled list of choices; it pops its sheet with the value of the row tapped.
class ChoiceSheet : public Gtk::Box {
 public:
  // Styles the title now and again on each palette change; paletteWatch_ keeps that subscription
  // for the life of the sheet.
  explicit ChoiceSheet(const std::string& title) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 14) {
    title_.set_text(title);
    title_.set_xalign(0);
    pack_start(title_, false, false);
    restyle();
    paletteWatch_ = onPaletteChanged([this] { restyle(); });
  }

  // A row with the title (and subtitle), checked when `checked`.
  template <class T>
  std::unique_ptr<SettingsRow> row(std::string title, std::optional<std::string> subtitle, bool checked, T value) {
    // The row gets only a plain pointer to the check mark, while marks_ owns it. An unchecked row
    // passes null and has no trailing widget.
    Gtk::Widget* check = nullptr;
    if (checked) {
      marks_.push_back(std::make_unique<AppIcon>(icons::checkMark, 18, AppColors::accent()));
      check = marks_.back().get();
    }
    // The value is copied into the handler, so it does not depend on the caller's list. Its type T
    // should be the one ask was called with, as that is the result the waiting task expects.
    return std::make_unique<SettingsRow>(SettingsRow::Options{.title = std::move(title),
                                                              .subtitle = std::move(subtitle),
                                                              .trailing = check,
                                                              .onTap = [this, value] { popModal(*this, value); }});
  }
  // A bordered group of the rows, kept by the sheet.
  Gtk::Widget& group(std::vector<std::unique_ptr<SettingsRow>> rows) {
    // The pointers are gathered before ownership moves. Moving a unique_ptr, or growing owned_,
    // leaves the widget itself in place, so they stay valid for the group created afterwards.
    std::vector<Gtk::Widget*> children;
    for (auto& one : rows) {
      children.push_back(one.get());
      owned_.push_back(std::move(one));
    }
    owned_.push_back(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = std::move(children)}));
    return *owned_.back();
  }
  // The label belongs to owned_, so the returned reference is good only until release.
  Gtk::Widget& line(const std::string& text) {
    auto label = std::make_unique<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    lineStyle(*label);
    owned_.push_back(std::move(label));
    return *owned_.back();
  }

 protected:
  // Rows let go of their check marks as they go: the marks are kept apart and outlive them.
  void release() {
    owned_.clear();
    marks_.clear();
  }

  Gtk::Label title_;
  // Declared before owned_ on purpose of order: members are destroyed in reverse, so even a sheet
  // that never calls release drops its rows before the marks they point to.
  std::vector<std::unique_ptr<Gtk::Widget>> marks_;
  std::vector<std::unique_ptr<Gtk::Widget>> owned_;

 private:
  static void lineStyle(Gtk::Label& label) {
    applyTextStyle(label, AppText::bodySm().withColor(AppColors::textSecondary()));
  }
  void restyle() {
    applyTextStyle(title_, AppText::titleSm().withColor(AppColors::textPrimary()));
    // Only labels made by line match the cast; rows and groups in the same list are passed over.
    for (auto& one : owned_)
      if (auto* label = dynamic_cast<Gtk::Label*>(one.get())) lineStyle(*label);
  }

  ScopedConnection paletteWatch_;
};

class PhonePicker : public ChoiceSheet {
 public:
  // The size for autofocus is read from phones_ because the parameter has already been moved from.
  // The search field takes the focus from seven phones up; with six or fewer it does not.
  PhonePicker(std::vector<models::CloudPhone> phones, std::optional<std::string> current, bool gone)
      : ChoiceSheet("Which phone?"), phones_(std::move(phones)), current_(std::move(current)), gone_(gone) {
    search_ = std::make_unique<SearchField>(SearchField::Options{.controller = &query_,
                                                                 .onChanged = [this](const std::string&) { fill(); },
                                                                 .hint = "Search phones",
                                                                 .autofocus = phones_.size() > 6});
    pack_start(*search_, false, false);
    scroller_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The list takes its natural height up to 380 pixels and scrolls beyond that.
    scroller_.set_propagate_natural_height(true);
    scroller_.set_max_content_height(380);
    scroller_.add(list_);
    pack_start(scroller_, true, true);
    fill();
    show_all();
  }
  // The rows go while the list that holds them still stands.
  ~PhonePicker() override { release(); }

 private:
  // Rebuilds the whole list for the current query. The children are detached before release
  // destroys them, so the box is not left holding widgets that are going away, and nothing
  // returned earlier by group or line may be used afterwards.
  void fill() {
    for (Gtk::Widget* child : list_.get_children()) list_.remove(*child);
    release();
    std::vector<std::unique_ptr<SettingsRow>> matches;
    for (const auto& phone : phones_) {
      if (!phoneMatches(phone, query_.text())) continue;
      // current_ is an optional, so when no phone is chosen the comparison is false for every row
      // and none is checked.
      matches.push_back(row(phone.name, phonePickSubtitle(phone), current_ == phone.id, phone.id));
    }
    if (matches.empty()) {
      // Tells an account without phones apart from a search that found none.
      list_.pack_start(line(phones_.empty() ? "No phones on this account yet." : "No phone matches that."), false,
                       false);
    } else {
      list_.pack_start(group(std::move(matches)), false, false);
    }
    // Added after the matches whatever the query, so this answer stays available even when the
    // search finds nothing.
    std::vector<std::unique_ptr<SettingsRow>> goneRow;
    goneRow.push_back(row("A phone I no longer have", std::string("Deleted, expired or transferred"), gone_,
                          std::string()));
    Gtk::Widget& last = group(std::move(goneRow));
    last.set_margin_top(12);
    list_.pack_start(last, false, false);
    // The constructor's show_all covers only the first set of rows; those built on a later search
    // have to be shown here.
    list_.show_all();
  }

  std::vector<models::CloudPhone> phones_;
  std::optional<std::string> current_;
  bool gone_;
  TextController query_;
  std::unique_ptr<SearchField> search_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box list_{Gtk::ORIENTATION_VERTICAL, 0};
};

// The builder is taken by value, so it lives in the coroutine's frame and the lambda's reference
// to it holds while the sheet is awaited. The context is dereferenced without a check and must not
// be null.
template <class T>
Task<std::optional<T>> ask(Gtk::Widget* context, std::function<std::unique_ptr<Gtk::Widget>()> build) {
  auto closed = showAppSheet<T>(*context, [&] { return std::make_unique<AppSheet>(build()); });
  co_return co_await std::move(closed);
}

}  // namespace

// The query is trimmed and lowercased once, then looked for in the name, the code and the plan
// name; one hit is enough. " Pro " searches for "pro", and a query of blanks matches every phone.
bool phoneMatches(const models::CloudPhone& phone, const std::string& query) {
  const std::string wanted = devices::lowerCased(trimmedText(query));
  if (wanted.empty()) return true;
  return devices::holdsFolded(phone.name, wanted) || devices::holdsFolded(phone.code, wanted) ||
         devices::holdsFolded(phone.plan.name, wanted);
}

// A phone shared with the user shows no plan name. With code "C1", version "a14" and plan "Basic",
// the user's own phone reads "C1 · A14 · Basic" and a shared one "Shared with you · C1 · A14".
std::string phonePickSubtitle(const models::CloudPhone& phone) {
  const std::string android = asciiUpper(phone.android);  // a version such as "a14"
  if (phone.sharedFrom) return "Shared with you · " + phone.code + " · " + android;
  return phone.code + " · " + android + " · " + phone.plan.name;
}

Task<std::optional<models::SupportCategory>> askSupportCategory(Gtk::Widget& context,
                                                                models::SupportCategory current) {
  // The explicit return type lets the builder hand back a ChoiceSheet as a plain widget pointer.
  // The current value is captured by copy because this function returns before the user has
  // chosen.
  return ask<models::SupportCategory>(&context, [current]() -> std::unique_ptr<Gtk::Widget> {
    auto sheet = std::make_unique<ChoiceSheet>("What is it about?");
    std::vector<std::unique_ptr<SettingsRow>> rows;
    for (const auto& entry : models::kSupportCategories.values) {
      rows.push_back(sheet->row(std::string(entry.label), std::nullopt, entry.value == current, entry.value));
    }
    sheet->pack_start(sheet->group(std::move(rows)), false, false);
    sheet->show_all();
    return sheet;
  });
}

Task<std::optional<models::SupportSeverity>> askSupportSeverity(Gtk::Widget& context,
                                                                models::SupportSeverity current) {
  return ask<models::SupportSeverity>(&context, [current]() -> std::unique_ptr<Gtk::Widget> {
    auto sheet = std::make_unique<ChoiceSheet>("How urgent is it?");
    std::vector<std::unique_ptr<SettingsRow>> rows;
    // Rows follow the order of the table, each with its hint as the subtitle, so a new entry in
    // the table appears here without further changes.
    for (const auto& entry : models::kSupportSeverities.values) {
      rows.push_back(sheet->row(std::string(entry.label), std::string(models::hintOf(entry.value)),
                                entry.value == current, entry.value));
    }
    sheet->pack_start(sheet->group(std::move(rows)), false, false);
    sheet->show_all();
    return sheet;
  });
}

Task<std::optional<std::string>> askSupportPhone(Gtk::Widget& context, std::vector<models::CloudPhone> phones,
                                                 std::optional<std::string> current, bool gone) {
  return ask<std::string>(&context, [phones = std::move(phones), current, gone]() -> std::unique_ptr<Gtk::Widget> {
    // The lambda is not mutable, so its captured list is const and the picker receives a copy.
    return std::make_unique<PhonePicker>(phones, current, gone);
  });
}

// The refund flag changes only the title and the message for an empty list. The invoices are shown
// as given, so the caller has to pass just those that may be chosen.
Task<std::optional<std::string>> askSupportInvoice(Gtk::Widget& context, std::vector<api::ApiInvoice> invoices,
                                                   std::optional<std::string> current, bool refund) {
  return ask<std::string>(&context, [invoices = std::move(invoices), current, refund]() -> std::unique_ptr<Gtk::Widget> {
    auto sheet = std::make_unique<ChoiceSheet>(refund ? "Which top-up?" : "Which charge?");
    if (invoices.empty()) {
      sheet->pack_start(sheet->line(refund ? "No top-up here can be refunded: none was paid by card, or they have all "
                                             "been refunded already."
                                           : "No invoices or receipts yet."),
                        false, false);
    } else {
      std::vector<std::unique_ptr<SettingsRow>> rows;
      for (const auto& invoice : invoices) {
        // The subtitle is the invoice's status as it stands, and the tapped row answers with the
        // invoice's id.
        rows.push_back(sheet->row(invoiceLabel(models::invoiceFactsOf(invoice)), invoice.status(),
                                  current == invoice.id(), invoice.id()));
      }
      // The scroller is managed and so belongs to the sheet's box, while the group inside it is
      // owned by the sheet through owned_.
      auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
      scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
      scroller->set_propagate_natural_height(true);
      scroller->set_max_content_height(380);
      scroller->add(sheet->group(std::move(rows)));
      sheet->pack_start(*scroller, true, true);
    }
    sheet->show_all();
    return sheet;
  });
}

}  // namespace zelvo::ui
