/*
 * Answers the phone list's questions about sharing, renewals and bulk actions from the app state,
 * and passes its menu requests on. The menu of one phone starts here as a task under the state's
 * cancellation token, while the menu of several phones goes through the page table. The banner
 * functions return keyed pieces whose `make` builds the widget, so no banner exists until the
 * caller asks for it.
 */
#include "ui/screens/devices/phone_list_seams.h"

#include <gtkmm/container.h>

#include "core/models/renewal_reminders.h"
#include "core/state/app_state.h"
#include "core/state/store_billing_facts.h"
#include "ui/app/pages.h"
#include "core/util/async/spawn.h"
#include "ui/runtime/app_scope.h"
#include "ui/screens/devices/batch_actions.h"
#include "ui/screens/devices/phone_menu.h"
#include "ui/screens/sharing/answer_banners.h"
#include "ui/widgets/renewal_panel.h"

namespace zelvo::ui {

void showPhoneMenu(Gtk::Widget& context, const std::string& phoneId, std::optional<std::pair<double, double>> point) {
  AppState* state = AppScope::read(context);
  if (state) spawn("phone menu", "menu", showDeviceMenu(context, phoneId, point), state->scope().token());
}

bool sharingAvailable(const AppState& state) { return state.sharing().sharingAvailable(); }

void showChosenPhonesMenu(Gtk::Widget& context, const std::vector<std::string>& ids,
                          std::optional<std::pair<double, double>> point, std::function<void()> afterHandover) {
  Pages::run(ActionKey::showDevicesMenu,
             {.from = &context, .point = point, .onOpen = std::move(afterHandover), .phoneIds = ids});
}

bool batchLeftOut(AppState& state, const models::CloudPhone& phone) { return !isBatchSelectable(state, phone); }

bool answersWaiting(const AppState& state) {
  return !state.sharing().pendingInvitations().empty() || !state.sharing().pendingOwnershipOffers().empty();
}

std::vector<ListBannerPiece> renewalBanners(Gtk::Widget&, AppState& state) {
  // One key while phones are listed: the panel follows the phones and the wallet itself and keeps its snoozes.
  if (!models::anyRenewalDue(StoreBillingFacts(state), state.clock().now())) return {};
  // The lambda holds a reference to the state, so the piece must not be used after the state is
  // gone.
  return {{"renewals", [&state] { return std::make_unique<RenewalPanel>(state); }}};
}

std::vector<ListBannerPiece> answerBanners(Gtk::Widget&, AppState& state) {
  // Keyed by id alone: a banner keeps its busy state while the list changes around it.
  std::vector<ListBannerPiece> pieces;
  // Read once, so the banners of one call share the same moment even when `make` runs later.
  const Instant now = state.clock().now();
  for (models::ShareInvitation& invitation : state.sharing().pendingInvitations()) {
    // A braced list is evaluated left to right, so the id is read for the key before the
    // invitation is moved into the lambda. Swapping the two would break the key.
    pieces.push_back({"invitation\n" + invitation.id, [invitation = std::move(invitation), now] {
                        return std::make_unique<InvitationBanner>(invitation, now);
                      }});
  }
  for (models::OwnershipTransfer& offer : state.sharing().pendingOwnershipOffers()) {
    // The prefix keeps the kinds apart: an invitation and an offer that both have id 7 still get
    // different keys.
    pieces.push_back({"offer\n" + offer.id,
                      [offer = std::move(offer), now] { return std::make_unique<TransferBanner>(offer, now); }});
  }
  return pieces;
}

}  // namespace zelvo::ui
