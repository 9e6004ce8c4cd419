#include "ui/screens/proxies/proxies_screen.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/navigator.h"
#include "ui/screens/proxies/proxy_import_screen.h"
#include "ui/screens/proxies/proxy_page_pieces.h"
#include "ui/screens/proxies/saved_proxy_editor_screen.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/app_icon.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/page_pieces.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

using proxies::ProxiesBody;
using theme::AppColors;
using theme::AppText;

namespace {

ProxiesScreen::Shown shownOf(AppState& state) {
  const ProxiesStore& store = state.proxies();
  ProxiesScreen::Shown shown{store.savedProxiesKept(), store.savedProxies(), store.savedProxiesError(), {}};
  const proxies::PhoneNameOf nameOf = phoneNamesIn(state);
  for (const models::SavedProxy& proxy : shown.list) shown.usedBy.push_back(proxies::usedByLine(proxy.deviceIds, nameOf));
  return shown;
}

}  // namespace

ProxiesScreen::ProxiesScreen(bool asPage) : asPage_(asPage) {
  set_name("proxies-screen");
  ScreenHeader::Options header{.title = "Proxies"};
  if (asPage_) {
    header.onBack = [this] {
      if (Navigator* navigator = Navigator::of(*this)) navigator->maybePop();
    };
  } else {
    header.titleStyle = AppText::displaySm().withColor(AppColors::textPrimary());
  }
  header_ = std::make_unique<ScreenHeader>(std::move(header));
  setHeader(header_.get());
  watch_.emplace(AppScope::select<ProxiesChanged>(
      *this, [](AppState& state) -> EventStream<ProxiesChanged>& { return state.proxies().changes(); }, shownOf,
      [this] { rebuild(); },
      [](const ProxiesChanged& change) { return change.topic == ProxiesChanged::Topic::saved; }));
  signal_map().connect([this] {
    // Read again each time the page is made, after its first frame.
    if (started_) return;
    started_ = true;
    Glib::signal_idle().connect_once([alive = alive_.watch(), this] {
      if (alive) retry();
    });
  });
  rebuild();
}

ProxiesScreen::~ProxiesScreen() {
  watch_.reset();
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  while (!parts_.empty()) parts_.pop_back();
}

void ProxiesScreen::retry() {
  if (AppState* state = AppScope::read(*this)) spawn("proxies", "saved proxies", state->proxies().loadSavedProxies());
}

void ProxiesScreen::addProxy() { pushScreen(*this, std::make_unique<SavedProxyEditorScreen>()); }

void ProxiesScreen::pasteList() { pushScreen(*this, std::make_unique<ProxyImportScreen>()); }

void ProxiesScreen::openProxy(const std::string& id) {
  pushScreen(*this, std::make_unique<SavedProxyEditorScreen>(id));
}

void ProxiesScreen::rebuild() {
  const Shown shown = watch_ && watch_->value() ? *watch_->value() : Shown{};
  body_ = proxies::proxiesBody(shown.kept, shown.list.empty(), shown.error.has_value());
  Gtk::Box& sections = body();
  for (Gtk::Widget* child : sections.get_children()) sections.remove(*child);
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  rowTexts_.clear();
  count_.clear();
  auto keep = [this](std::unique_ptr<Gtk::Widget> part) -> Gtk::Widget& {
    parts_.push_back(std::move(part));
    return *parts_.back();
  };
  auto add = [&](std::unique_ptr<Gtk::Widget> part, int top) -> Gtk::Widget& {
    Gtk::Widget& made = keep(std::move(part));
    made.set_margin_top(top);
    sections.pack_start(made, false, false);
    return made;
  };

  if (proxies::showsButtons(body_)) {
    add(std::make_unique<PrimaryButton>(
            PrimaryButton::Options{.label = "Add a proxy", .onPressed = [this] { addProxy(); }, .expand = true}),
        16);
    add(std::make_unique<SecondaryButton>(
            SecondaryButton::Options{.label = "Paste a list", .onPressed = [this] { pasteList(); }, .expand = true}),
        10);
  }
  switch (body_) {
    case ProxiesBody::notOffered: {
      auto card = std::make_unique<ProxyCard>();
      card->content().pack_start(
          *makeNoticeLine(icons::warningMark, AppColors::textSecondary(), AppColors::textSecondary(),
                          "Saved proxies are not available on this account yet. A phone's own proxy is still set "
                          "from its settings."),
          false, false);
      add(std::move(card), 16);
      break;
    }
    case ProxiesBody::spinner: {
      auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 22});
      spinner->set_halign(Gtk::ALIGN_CENTER);
      add(std::move(spinner), 48);
      break;
    }
    case ProxiesBody::errorAlone:
    case ProxiesBody::error: {
      auto card = std::make_unique<ProxyCard>();
      card->content().pack_start(*makeNoticeLine(icons::warningMark, AppColors::warning(), AppColors::warning(),
                                                 "Couldn't load your proxies: " + shown.error.value_or(""), true),
                                 false, false);
      // Kit buttons are owned, never managed; kept after the card, the button goes first.
      auto again = std::make_unique<SecondaryButton>(
          SecondaryButton::Options{.label = "Try again", .onPressed = [this] { retry(); }});
      again->set_halign(Gtk::ALIGN_START);
      card->content().pack_start(*again, false, false);
      add(std::move(card), 16);
      keep(std::move(again));
      break;
    }
    case ProxiesBody::empty: {
      auto card = std::make_unique<ProxyCard>();
      auto* icon = Gtk::make_managed<AppIcon>(icons::shield, 28, AppColors::textMuted());
      icon->set_halign(Gtk::ALIGN_CENTER);
      card->content().pack_start(*icon, false, false);
      auto* title = Gtk::make_managed<Gtk::Label>("No saved proxies yet");
      applyTextStyle(*title, AppText::headingSm().withColor(AppColors::textPrimary()));
      card->content().pack_start(*title, false, false);
      auto* text = Gtk::make_managed<Gtk::Label>(
          "Save a proxy once and choose it on any of your phones. Change it here and every phone using it follows.");
      text->set_line_wrap(true);
      text->set_justify(Gtk::JUSTIFY_CENTER);
      applyTextStyle(*text, AppText::bodyFace(400, 13, 19, {.color = AppColors::textSecondary()}));
      card->content().pack_start(*text, false, false);
      card->content().show_all();
      add(std::move(card), 16);
      break;
    }
    case ProxiesBody::list: {
      count_ = proxies::proxiesCount(shown.list.size());
      add(std::make_unique<SectionLabel>(count_, SectionLabel::Padding{.left = 4, .bottom = 10}), 24);
      SettingsGroup::Options group;
      for (std::size_t i = 0; i < shown.list.size(); ++i) {
        const models::SavedProxy& proxy = shown.list[i];
        const std::string detail = proxies::savedProxyDetail(proxy, shown.usedBy[i]);
        SettingsRow::Options row{.title = proxy.label(),
                                 .subtitle = detail,
                                 .icon = &icons::shield,
                                 .onTap = [this, id = proxy.id] { openProxy(id); },
                                 .chevron = true};
        if (proxies::isPurchased(proxy)) row.value = "Ours";
        rowTexts_.push_back(proxy.label() + " | " + row.value.value_or("") + " | " + detail);
        group.children.push_back(&keep(std::make_unique<SettingsRow>(std::move(row))));
      }
      add(std::make_unique<SettingsGroup>(std::move(group)), 0);
      break;
    }
  }
  sections.show_all();
  while (!old.empty()) old.pop_back();
}

}  // namespace zelvo::ui
