/*
 * Turns a link target into a place in the app: a tab, a pushed page, a phone, a sheet, or an
 * answer to an invitation or offer. A link waits in AppState as pendingLink; followPendingLink
 * takes it on an idle turn, followLink wraps the run, and openLink chooses the branch by the
 * target's type. followingLink_ lets one link run at a time, and the next is looked for when the
 * current one ends. The coroutines may outlive the shell, so alive_ is watched through a weak
 * pointer and checked after a wait before members are touched.
 */
#include <glibmm/main.h>

#include "core/shell/shell_tab.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/icons/furniture_icons.h"
#include "core/util/async/spawn.h"
#include "ui/app/pages.h"
#include "ui/runtime/navigator.h"
#include "ui/runtime/route.h"
#include "ui/screens/shell/app_shell.h"
#include "ui/screens/shell/shell_link_answers.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {
namespace {

using shell::ShellTab;

template <class... Kinds>
struct Overloaded : Kinds... {
  using Kinds::operator()...;
};

}  // namespace

void AppShell::pushOnRoot(std::unique_ptr<Gtk::Widget> page) {
  if (Navigator* root = Navigator::rootOf(*this)) root->push(std::make_unique<PageRoute>(std::move(page)));
}

void AppShell::notOnAccount(const std::string& what) {
  select(ShellTab::phones);
  Toast::show(*this, what, Toast::warning());
}

// The target is taken by value because the coroutine frame must own it across the waits; the link
// pointers below point into it.
Task<void> AppShell::openLink(api::AppLinkTarget target) {
  std::weak_ptr<bool> alive = alive_;
  AppState* state = AppScope::read(*this);
  if (!state) co_return;

  // A phone asked by id: read it when the list lacks it, and say so when the account has no such phone.
  auto phoneById = [&](const std::string& id) -> Task<const models::CloudPhone*> {
    const bool known = co_await state->phones().ensureDevice(id);
    // Null stands for two cases, a shell that is gone and a phone not found. Both callers then do
    // nothing more, and the toast belongs to the second case alone.
    if (alive.expired()) co_return nullptr;
    const models::CloudPhone* phone = known ? state->phones().deviceOrNull(id) : nullptr;
    if (!phone) notOnAccount("That phone isn't on this account");
    co_return phone;
  };

  if (auto* link = std::get_if<api::PhoneLink>(&target)) {
    if (const auto* phone = co_await phoneById(link->phoneId)) openDevice(*phone);
    co_return;
  }
  if (auto* link = std::get_if<api::DeviceLink>(&target)) {
    if (const auto* phone = co_await phoneById(link->deviceId)) showDevice(*phone);
    co_return;
  }
  // Invitations and offers answered from their mails.
  LinkAnswerShell answering{.context = this,
                            .alive = alive,
                            .toPhones = [this] { select(ShellTab::phones); },
                            .showDevice = [this](const models::CloudPhone& phone) { showDevice(phone); }};
  if (auto* link = std::get_if<api::ShareActionLink>(&target)) {
    Task<void> answer = answerInvitationFromLink(std::move(answering), *state, link->shareId, link->accept);
    co_await std::move(answer);
    co_return;
  }
  if (auto* link = std::get_if<api::TransferActionLink>(&target)) {
    Task<void> answer = answerOfferFromLink(std::move(answering), *state, link->transferId, link->accept);
    co_await std::move(answer);
    co_return;
  }
  // The four link types handled above keep empty branches here, since std::visit must accept every
  // alternative of the variant.
  std::visit(Overloaded{
                 [&](const api::SupportLink&) { select(ShellTab::support); },
                 [&](const api::NotificationsLink&) { pushOnRoot(Pages::build(PageKey::notificationSettings, {.from = this})); },
                 [&](const api::WalletLink& link) {
                   // Pages over the shell close first, so the wallet is seen.
                   if (Route* own = Navigator::routeOf(*this); own && own->navigator()) own->navigator()->popToFirst();
                   navigation_->show(ShellTab::wallet);
                   if (link.topUp) state->wallet().checkoutLinkedBack(*link.topUp);
                   if (link.cards) {
                     state->wallet().cardSetupLinkedBack(*link.cards);
                     if (!state->wallet().savedCardsShut()) pushOnRoot(Pages::build(PageKey::cards, {.from = this}));
                   }
                 },
                 [&](const api::TicketLink& link) {
                   Pages::run(ActionKey::openSupportThread, {.from = this, .code = link.ticketId});
                 },
                 [&](const api::InviteLink& link) {
                   Pages::run(ActionKey::showShareInviteSheet, {.from = this, .code = link.code});
                 },
                 [&](const api::SectionLink& link) {
                   const auto tab = ShellTab::ofSlug(link.section);
                   if (!tab) return;
                   navigation_->show(*tab);
                   // Only the phones tab takes a query; for another tab, or an empty query, the
                   // list keeps its view and group.
                   if (*tab != ShellTab::phones || link.query.empty()) return;
                   const auto view = DeviceListView::fromQuery(link.query);
                   // The group is read before the view is stored without one: group_ holds it
                   // apart from listView_, so the query sets both.
                   const auto group = view.group();
                   listView_.set(view.copyWith({.group = DeviceListView::Change<std::string>::to(std::nullopt)}));
                   group_.set(group);
                 },
                 [&](const api::SettingsLink& link) { showSettings(link.section); },
                 [&](const api::SignInRequestLink& link) {
                   pushOnRoot(Pages::build(PageKey::approveSignIn, {.from = this, .code = link.requestId}));
                 },
                 [](const api::PhoneLink&) {},
                 [](const api::DeviceLink&) {},
                 [](const api::ShareActionLink&) {},
                 [](const api::TransferActionLink&) {},
             },
             target);
}

void AppShell::followPendingLink() {
  AppState* state = AppScope::read(*this);
  if (!state || !state->pendingLink || !state->signedIn() || followingLink_) return;
  // Set before the idle callback is queued, so a second call meanwhile returns at the guard
  // instead of queuing another.
  followingLink_ = true;
  Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    AppState* now = AppScope::read(*this);
    // An unmapped shell leaves the link pending and clears the flag, so a later call can try
    // again.
    if (!now || !now->pendingLink || !get_mapped()) {
      followingLink_ = false;
      return;
    }
    api::AppLinkTarget target = std::move(*now->takePendingLink());
    spawn("shell", "open a link", followLink(std::move(target)));
  });
}

Task<void> AppShell::followLink(api::AppLinkTarget target) {
  std::weak_ptr<bool> alive = alive_;
  try {
    co_await openLink(std::move(target));
  } catch (...) {
    // A failed link must also clear the flag, or the guard in followPendingLink would refuse later
    // links; the error still goes on to the caller.
    if (!alive.expired()) followingLink_ = false;
    throw;
  }
  if (alive.expired()) co_return;
  followingLink_ = false;
  // Another link may have been kept meanwhile.
  followPendingLink();
}

}  // namespace zelvo::ui
