#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
}

namespace zelvo {
class AppState;
namespace models {
struct CloudPhone;
}
}

namespace zelvo::ui {

// What the phone list reads of areas that live in other stores. Each answers "none" until its area is wired here.

// One banner of another area above the phones: `key` names what it shows, so an unchanged banner is kept.
struct ListBannerPiece {
  std::string key;
  std::function<std::unique_ptr<Gtk::Widget>()> make;
};

// Opens a phone's context menu at a point in root-window coordinates (at the list's corner without one).
void showPhoneMenu(Gtk::Widget& context, const std::string& phoneId, std::optional<std::pair<double, double>> point);

// The menu over several chosen phones (ids in the order they were chosen) at a point in root-window coordinates,
// or at the pointer without one, through the page table's `showDevicesMenu`; `afterHandover` runs once a handover of those
// phones went through.
void showChosenPhonesMenu(Gtk::Widget& context, const std::vector<std::string>& ids,
                          std::optional<std::pair<double, double>> point, std::function<void()> afterHandover);

// Whether no bulk action applies to the phone, so it cannot be chosen (dimmed while choosing).
bool batchLeftOut(AppState& state, const models::CloudPhone& phone);

// Whether the service offers sharing (false once its routes proved missing).
bool sharingAvailable(const AppState& state);
// Whether share invitations or incoming ownership offers wait for this account's answer.
bool answersWaiting(const AppState& state);
// The renewal panel when phones are due for renewal, else none (the storage alert then may show).
std::vector<ListBannerPiece> renewalBanners(Gtk::Widget& context, AppState& state);
// One banner per pending share invitation, then one per pending incoming ownership offer, in the store's order.
std::vector<ListBannerPiece> answerBanners(Gtk::Widget& context, AppState& state);

}  // namespace zelvo::ui
