/*
 * Lists what a support conversation is about, as a panel or inside a sheet: its status facts, then
 * rows for the phone, subscription, bill and the notes sent with it. `rebuild` makes the whole
 * content anew from the ticket, the notes and the account's current phones, and runs again when
 * the watched phone details change. The rows combine two sources: a note about the phone or
 * subscription is turned into a live row where possible, and missing ones are added from the
 * ticket. Taps pass through `go`, which closes the sheet first and then acts from the host widget,
 * because the panel may be gone by then.
 */
#include "ui/screens/support/conversation_details.h"

#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "core/state/app_state.h"
#include "core/support/conversation_rules.h"
#include "core/text/confirm_text.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/checkout_icons.h"
#include "core/theme/icons/notification_icons.h"
#include "core/util/async/main_context.h"
#include "core/util/fmt.h"
#include "ui/app/pages.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/clock_scope.h"
#include "ui/runtime/widget_watch.h"
#include "ui/screens/support/support_status_views.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/modal_stage.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"
#include "ui/widgets/status_label.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// "platform": a chip with pins on each side.
const IconSpec kDetailsChipIcon{{
    iconRect(IconPaint::stroke, 6.5, 6.5, 11, 11, 2),
    iconRect(IconPaint::stroke, 9.5, 9.5, 5, 5, 1),
    iconPath(IconPaint::stroke, "M9.5 3.5v3M14.5 3.5v3M9.5 17.5v3M14.5 17.5v3M3.5 9.5h3M3.5 14.5h3M17.5 9.5h3M17.5 14.5h3"),
}};

// Expects a key already trimmed and in lower case, as `trimmedLower` delivers it: "Device" would
// miss its match and fall through to the document icon.
const IconSpec& detailsIconFor(const std::string& lowerKey) {
  if (lowerKey == "app version") return icons::download;
  if (lowerKey == "platform") return kDetailsChipIcon;
  if (lowerKey == "device") return icons::phone;
  if (lowerKey == "subscription") return icons::tag;
  if (lowerKey == "region") return icons::mapPin;
  return icons::document;
}

Gtk::Label* detailsText(const std::string& text, const theme::TextStyle& style) {
  // Managed, so the container it is packed into owns it and frees it; such labels need no place in
  // `parts_`.
  auto* label = Gtk::manage(new Gtk::Label());
  label->set_text(text);  // plain text
  label->set_xalign(0);
  label->set_line_wrap(true);
  applyTextStyle(*label, style);
  return label;
}

}  // namespace

SupportDetails::SupportDetails(models::SupportTicket ticket, std::string notes, Gtk::Widget* host, bool inSheet)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), ticket_(std::move(ticket)), notes_(std::move(notes)), host_(host),
      inSheet_(inSheet) {
  set_name(inSheet_ ? "support-details-sheet" : "support-details");
  phones_.emplace(AppScope::select<PhonesChanged>(
      *this, [](AppState& app) -> EventStream<PhonesChanged>& { return app.phones().changes(); },
      [](AppState& app) {
        // One string per phone, made of its id, name, plan name and code. Comparing these lets a
        // change elsewhere in a phone's record pass without a rebuild.
        std::vector<std::string> shown;
        for (const auto& phone : app.phones().devices())
          shown.push_back(phone.id + "\n" + phone.name + "\n" + phone.plan.name + "\n" + phone.code);
        return shown;
      },
      [this] { rebuild(); }));
  // The subscription covers later changes, so the first content is built by hand.
  rebuild();
}

SupportDetails::~SupportDetails() { dropParts(); }

bool SupportDetails::tapRow(const std::string& title) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // `rows_` and `taps_` run in parallel, one entry each per added row. Plain rows and titles
    // that match nothing give false; with repeated titles the first linked row wins.
    if (rows_[i].title == title && rows_[i].link && taps_[i]) {
      taps_[i]();
      return true;
    }
  }
  return false;
}

void SupportDetails::go(std::function<void(Gtk::Widget&)> action) {
  // The sheet closes before the action is queued, so a page the action opens does not land under
  // it.
  if (inSheet_) popModal(*this);
  // From the loop: the sheet is closing and the row that asked goes with it.
  postToMain([host = std::make_shared<WidgetWatch>(host_), action = std::move(action)] {
    // The action receives the host and not this panel, and it is dropped if the host has gone in
    // the meantime. Actions passed to `go` must therefore not capture `this`.
    if (Gtk::Widget* still = host->get()) action(*still);
  });
}

void SupportDetails::dropParts() {
  // The column is detached from this box before its contents are freed. The unique_ptr members own
  // it, so removing it does not delete it.
  if (content_) remove(*content_);
  // The rows before the group that holds them, the group before the column that holds it.
  for (auto& part : parts_) part.reset();
  parts_.clear();
  content_.reset();
}

void SupportDetails::rebuild() {
  dropParts();
  facts_.clear();
  // The records are emptied together with the widgets. Leaving `rows_` or `taps_` filled would
  // shift their indexes against each other or let `tapRow` find rows that are no longer shown.
  rows_.clear();
  taps_.clear();
  footnote_ = false;
  auto content = std::make_unique<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  AppState* state = AppScope::read(*this);
  // Null when there is no app state, when the ticket names no device, or when the account no
  // longer has that device. The pointer is used within this call alone; the tap handlers keep the
  // id, since the phone list can change before a tap.
  const models::CloudPhone* phone =
      state && ticket_.deviceId ? state->phones().deviceOrNull(*ticket_.deviceId) : nullptr;

  if (inSheet_) {
    content->pack_start(*detailsText("Details", AppText::titleSm().withColor(AppColors::textPrimary())), false, false);
    auto* sentence = detailsText("What this conversation is about, so support does not have to ask.",
                                 AppText::bodySm().withColor(AppColors::textSecondary()));
    sentence->set_margin_top(4);
    sentence->set_margin_bottom(16);
    content->pack_start(*sentence, false, false);
  }

  content->pack_start(*Gtk::manage(new SectionLabel("Conversation")), false, false);
  auto* factsBox = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  const theme::TextStyle labelStyle = AppText::bodyFace(400, 12.5, 17).withColor(AppColors::textMuted());
  const theme::TextStyle valueStyle = AppText::bodyFace(500, 12.5, 17).withColor(AppColors::textPrimary());
  // The text is passed beside the widget because a value need not be a label: the status is a
  // coloured tag, yet `facts_` still records its wording.
  auto addFact = [&](const std::string& label, Gtk::Widget* value, std::string valueText) {
    facts_.emplace_back(label, std::move(valueText));
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->set_margin_top(5);
    line->set_margin_bottom(5);
    line->pack_start(*detailsText(label, labelStyle), true, true);
    value->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*value, false, false);
    factsBox->pack_start(*line, false, false);
  };
  addFact("Status", Gtk::manage(makeSupportStatusTag(ticket_.status).release()),
          std::string(models::labelOf(ticket_.status)));
  if (!ticket_.number.empty()) addFact("Number", detailsText(ticket_.number, valueStyle), ticket_.number);
  const std::string topic(models::kSupportCategories.labelOf(ticket_.category));
  addFact("Topic", detailsText(topic, valueStyle), topic);
  if (ticket_.createdAt) {
    const std::string opened = Fmt::dateLong(*ticket_.createdAt);
    addFact("Opened", detailsText(opened, valueStyle), opened);
  }
  if (ticket_.updatedAt) {
    // The wording is fixed when the panel is built and does not tick on; the next rebuild
    // refreshes it.
    const std::string since = Fmt::since(*ticket_.updatedAt, clockOf(this).now());
    addFact("Last update", detailsText(since, valueStyle), since);
  }
  factsBox->set_margin_bottom(18);
  content->pack_start(*factsBox, false, false);

  const std::vector<SupportFact> facts = supportContextFacts(notes_);
  // With no device, no bill and no readable notes, the whole "About" section is left out, heading
  // included.
  if (ticket_.deviceId || ticket_.invoiceId || !facts.empty()) {
    content->pack_start(*Gtk::manage(new SectionLabel("About")), false, false);
    std::vector<Gtk::Widget*> children;
    auto addRow = [&](Row row, SettingsRow::Options options, std::function<void()> tap) {
      options.title = row.title;
      options.value = row.value;
      options.subtitle = row.subtitle;
      options.chevron = row.link;
      options.onTap = tap;
      // Stored in `parts_` for ownership and in `children` as a plain pointer for the group.
      // `options` already holds copies of the row's texts and of `tap`, so both can be moved into
      // the records afterwards.
      parts_.push_back(std::make_unique<SettingsRow>(std::move(options)));
      children.push_back(parts_.back().get());
      rows_.push_back(std::move(row));
      taps_.push_back(std::move(tap));
    };
    // The empty fallback does not reach a page: the handlers that use this id are attached only
    // when `phone` is set, which requires the ticket to have a device id.
    const std::string deviceId = ticket_.deviceId.value_or("");
    auto deviceRow = [&](const std::optional<std::string>& value) {
      if (phone) {
        addRow({"Phone", phone->name, phone->plan.name + " \xC2\xB7 " + phone->code, true}, {.icon = &icons::phone},
               [this, deviceId] {
                 go([deviceId](Gtk::Widget& from) {
                   Pages::run(ActionKey::showPhonePage, {.phoneId = deviceId, .from = &from});
                 });
               });
        return;
      }
      // For a phone that is gone, the note's wording is all that is left. A remaining text of
      // "Work phone" gives "Work phone · no longer on this account", and an empty one gives "No
      // longer on this account".
      const std::string rest = supportWithoutIds(value.value_or(""));
      addRow({"Phone", std::nullopt,
              rest.empty() ? std::string("No longer on this account") : rest + " \xC2\xB7 no longer on this account",
              false},
             {.icon = &icons::phone}, nullptr);
    };
    auto subscriptionRow = [&](const std::optional<std::string>& value) {
      // Needs a non-null `phone`, which both callers check. A value from the notes is shown as the
      // subtitle as it was sent; without one, the phone's current plan name and price line are
      // used.
      addRow({"Subscription", value ? std::nullopt : std::optional<std::string>(phone->plan.name),
              value ? *value : phone->priceLine(), true},
             {.icon = &icons::tag}, [this, deviceId] {
               go([deviceId](Gtk::Widget& from) {
                 pushScreen(from, Pages::build(PageKey::subscription, {.phoneId = deviceId, .from = &from}));
               });
             });
    };
    bool hasDevice = false, hasSubscription = false;
    // The rows follow the order of the notes. A "device" note on a ticket without a device id, or
    // a "subscription" note without a live phone, falls through to a plain row that shows its
    // text.
    for (const SupportFact& fact : facts) {
      const std::string key = trimmedLower(fact.key);
      hasDevice = hasDevice || key == "device";
      hasSubscription = hasSubscription || key == "subscription";
      if (key == "device" && ticket_.deviceId) {
        deviceRow(fact.value);
      } else if (key == "subscription" && phone) {
        subscriptionRow(fact.value);
      } else {
        const std::string subtitle = supportWithoutIds(fact.value);
        addRow({fact.key, std::nullopt, subtitle.empty() ? std::nullopt : std::optional<std::string>(subtitle), false},
               {.icon = &detailsIconFor(key)}, nullptr);
      }
    }
    // Fills in what the notes left out. If they hold just "App version" and the ticket's phone is
    // still there, the rows are App version, Phone and Subscription, then Bill if the ticket has
    // one.
    if (ticket_.deviceId && !hasDevice) deviceRow(std::nullopt);
    if (phone && !hasSubscription) subscriptionRow(std::nullopt);
    if (ticket_.invoiceId) {
      const std::string invoiceId = *ticket_.invoiceId;
      addRow({"Bill", invoiceId, "In your activity", true},
             {.icon = &icons::document, .valueStyle = AppText::monoFace(11.5, 15).withColor(AppColors::textSecondary())}, [this, invoiceId] {
               go([invoiceId](Gtk::Widget& from) {
                 pushScreen(from, Pages::build(PageKey::walletActivity,
                                               {.from = &from, .code = invoiceId, .invoiceId = invoiceId}));
               });
             });
    }
    // The group goes in after its rows, which is the order `dropParts` relies on when it frees the
    // list from front to back.
    parts_.push_back(std::make_unique<SettingsGroup>(SettingsGroup::Options{.children = children}));
    content->pack_start(*parts_.back(), false, false);
    // The footnote speaks of what was sent along, so it appears only when the notes yielded facts,
    // not for rows taken from the ticket alone.
    if (!facts.empty()) {
      footnote_ = true;
      auto* note = detailsText("Sent with your first message, so support does not have to ask.",
                               AppText::bodyFace(400, 11.5, 15).withColor(AppColors::textMuted()));
      note->set_margin_top(8);
      content->pack_start(*note, false, false);
    }
  }
  content_ = std::move(content);
  pack_start(*content_, false, false);
  content_->show_all();
}

namespace {

// The sheet's scroller, owning the details it scrolls.
class DetailsSheetScroller : public Gtk::ScrolledWindow {
 public:
  explicit DetailsSheetScroller(std::unique_ptr<SupportDetails> details) : details_(std::move(details)) {
    set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    set_shadow_type(Gtk::SHADOW_NONE);
    set_propagate_natural_height(true);
    // A box cannot scroll by itself, so GTK puts a viewport between it and the scroller; the
    // destructor has to look through that layer.
    add(*details_);
    show_all();
  }
  ~DetailsSheetScroller() override {
    // Takes the details out of the viewport while both exist. `details_` is freed after this body
    // and before the base class, so the viewport would otherwise still hold it.
    if (auto* viewport = dynamic_cast<Gtk::Bin*>(get_child())) viewport->remove();
  }

 private:
  std::unique_ptr<SupportDetails> details_;
};

}  // namespace

Task<void> showSupportDetails(Gtk::Widget& context, models::SupportTicket ticket, std::string notes, Gtk::Widget* host) {
  // The builder moves `ticket` and `notes` out of this coroutine, so it can make one complete
  // sheet and no more. Passing true for `inSheet` adds the heading and makes row taps close the
  // sheet.
  auto closed = showAppSheet<std::monostate>(context, [&] {
    return std::make_unique<AppSheet>(std::make_unique<DetailsSheetScroller>(
        std::make_unique<SupportDetails>(std::move(ticket), std::move(notes), host, true)));
  });
  // The task finishes when the sheet has closed, so a caller that awaits it resumes after that.
  co_await std::move(closed);
}

}  // namespace zelvo::ui
