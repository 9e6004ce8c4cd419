/*
 * Decides which actions a phone offers, in what order and whether each can be used, for the full
 * menu and for the smaller ring of buttons. Both lists are built afresh from the phone record on
 * each call and keep no state. They share one test for a phone that is online and settled, which
 * enables the actions that need it running. The menu can attach a reason to a disabled entry,
 * whereas the ring only marks a button inactive. Whether the phone is shared with the user decides
 * which ownership actions appear.
 */
#include "core/devices/phone_menu.h"

#include "core/devices/phone_taps.h"
#include "core/models/device_words.h"
#include "core/theme/icons/app_icons.h"
#include "core/theme/icons/phone_action_icons.h"

namespace zelvo::devices {

using models::CloudPhone;
using models::DeviceStatus;

namespace {

// The `upgrading` flag counts by itself, whatever the status says, so a phone that is online but
// upgrading is not up.
bool transitional(const CloudPhone& phone) { return phone.status.isTransitional() || phone.upgrading; }

// Online and not on its way anywhere: reconnecting counts as on the way.
bool up(const CloudPhone& phone) { return phone.status == DeviceStatus::online && !transitional(phone); }

}  // namespace

std::vector<PhoneMenuEntry> phoneMenuEntries(const CloudPhone& phone, const PhoneMenuFacts& facts, Instant now) {
  const bool expired = phone.status == DeviceStatus::expired;
  const bool isUp = up(phone);
  const bool shared = phone.sharedFrom.has_value();
  // Worked out once and shared by every entry made through `whenUp`. It stays empty for a phone
  // that is up, which keeps the rule that a reason appears only on a disabled entry.
  const std::optional<std::string> notUp = isUp ? std::nullopt : whyPhoneNotUp(phone, now);
  auto whenUp = [&](PhoneMenuStep step, std::string label, const IconSpec& icon, bool quick) {
    return PhoneMenuEntry{.step = step, .label = std::move(label), .icon = &icon, .quick = quick, .enabled = isUp,
                          .reason = notUp};
  };

  std::vector<PhoneMenuEntry> entries;
  // A viewer only opens for a phone that can run: a suspended or unpaid one is not even offered.
  std::optional<std::string> cannotOpen = whyPhoneCannotOpen(phone, now);
  // `isUp` is deliberately not part of this test: a phone that is not online can still have Open
  // enabled if nothing here holds it back. A phone stopped only by the later conditions gets a
  // disabled entry without a reason, since the reason comes from `cannotOpen` alone.
  const bool opens = !cannotOpen && !transitional(phone) && !expired && !phone.underMaintenance(now);
  entries.push_back({.step = PhoneMenuStep::open,
                     .label = "Open phone",
                     .icon = &icons::expandArrows,
                     .shortName = "Open",
                     .quick = true,
                     .enabled = opens,
                     .reason = opens ? std::nullopt : std::move(cannotOpen)});
  entries.push_back(whenUp(PhoneMenuStep::files, "Files", icons::folder, false));
  entries.push_back(whenUp(PhoneMenuStep::restart, "Restart", icons::restartArrow, true));
  entries.push_back(whenUp(PhoneMenuStep::powerOff, "Power off", icons::power, true));
  // Lock is left out, not disabled, when either fact rules it out. When it is offered, it still
  // needs the phone to be up.
  if (facts.lockOffered && !facts.lockUnavailable) {
    entries.push_back(whenUp(PhoneMenuStep::lock, "Lock", icons::lock, false));
  }
  // Entries added without `whenUp` keep the default `enabled = true`, so Rename works on a phone
  // that is off.
  if (!shared) entries.push_back({.step = PhoneMenuStep::rename, .label = "Rename", .icon = &icons::pencil, .quick = true});
  entries.push_back({.step = PhoneMenuStep::settings,
                     .label = "Phone settings",
                     .icon = &icons::sliders,
                     .shortName = "Settings",
                     .quick = true});
  if (phone.offersRenew(now)) entries.push_back({.step = PhoneMenuStep::renew, .label = "Renew", .icon = &icons::card});
  if (!shared && facts.sharingAvailable) {
    entries.push_back({.step = PhoneMenuStep::sharing, .label = "Sharing", .icon = &icons::people});
  }
  // Transfer needs both an owned phone and one that is not on trial. Unlike Sharing, it does not
  // depend on the facts.
  if (!shared && !phone.trial) {
    entries.push_back({.step = PhoneMenuStep::transfer, .label = "Transfer ownership", .icon = &icons::send});
  }
  entries.push_back({.step = PhoneMenuStep::reportProblem, .label = "Report a problem", .icon = &icons::flag});
  // Exactly one destructive entry closes the menu: a shared phone can only be left, an owned one
  // can only be reset and deleted.
  if (shared) {
    entries.push_back(
        {.step = PhoneMenuStep::leave, .label = "Leave this phone", .icon = &icons::leaveDoor, .destructive = true});
  } else {
    entries.push_back({.step = PhoneMenuStep::resetAndDelete,
                       .label = "Reset and delete",
                       .icon = &icons::trash,
                       .destructive = true});
  }
  return entries;
}

std::string phoneMenuTitle(const CloudPhone& phone, Instant now) {
  return phone.name + " · " + models::deviceStateWord(phone, true, now);
}

std::vector<PhoneRingEntry> phoneRingEntries(const CloudPhone* phone, bool settled) {
  // The null test must come first, because the snapshot test reads through the pointer. An empty
  // result means no ring at all.
  if (!phone || !settled || phone->fromSnapshot) return {};
  const DeviceStatus status = phone->status;
  const bool isUp = up(*phone);
  // Any other phone that is not on, such as an expired one, still shows Start, but inactive.
  const bool canStart = status == DeviceStatus::offline || status == DeviceStatus::suspended;
  // Selects which power button is shown, while `isUp` decides whether Power off responds. A
  // reconnecting phone therefore shows an inactive Power off, and so does an offline phone with
  // `upgrading` set, although `canStart` is true for it.
  const bool isOn = status == DeviceStatus::online || status == DeviceStatus::reconnecting ||
                    status == DeviceStatus::starting || status == DeviceStatus::provisioning ||
                    status == DeviceStatus::upgrading || phone->upgrading;
  std::vector<PhoneRingEntry> entries;
  entries.push_back({PhoneMenuStep::settings, "Settings", &icons::gear, true});
  if (isOn) {
    entries.push_back({PhoneMenuStep::powerOff, "Power off", &icons::power, isUp});
  } else {
    entries.push_back({PhoneMenuStep::start, "Start", &icons::power, canStart});
  }
  entries.push_back({PhoneMenuStep::restart, "Restart", &icons::restartArrow, isUp});
  entries.push_back({PhoneMenuStep::files, "Files", &icons::folder, isUp});
  // Rename is the only button that sharing removes: an owned phone has seven buttons, a shared one
  // six.
  if (!phone->sharedFrom) entries.push_back({PhoneMenuStep::rename, "Rename", &icons::pencil, true});
  entries.push_back({PhoneMenuStep::reportProblem, "Report a problem", &icons::flag, true});
  entries.push_back({PhoneMenuStep::more, "More", &icons::moreDots, true});
  return entries;
}

}  // namespace zelvo::devices
