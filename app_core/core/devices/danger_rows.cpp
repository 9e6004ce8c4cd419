/*
 * Turns a phone record into the reset, factory reset and delete rows, and supplies the wording
 * around those steps. dangerRows looks only at the phone's status and whether it is shared, and
 * fills in both the enabled flag and the text for a disabled row. The question builders word the
 * confirmation for each step, and the two text functions word the service's answer to it. Nothing
 * here keeps state or starts a reset.
 */
#include "core/devices/danger_rows.h"

namespace zelvo::devices {

namespace {

constexpr const char* kOwnerOnly = "Only the owner can reset this phone.";

}  // namespace

std::vector<DangerRowFacts> dangerRows(const models::CloudPhone& phone) {
  using Status = models::DeviceStatus;
  const bool own = !phone.sharedFrom.has_value();
  const Status status = phone.status;
  DangerRowFacts reset{DangerStep::reset, "Reset phone", "Clears app data. Apps and files stay.",
                       DangerSeverity::mild};
  reset.enabled = own && status == Status::online;
  // The reason is filled in even for an enabled row, since subtitle() reads it only while the row
  // is disabled. On a shared phone the owner-only text wins whatever the status.
  reset.reason = own ? "Available while the phone is online." : kOwnerOnly;
  DangerRowFacts factory{DangerStep::factoryReset, "Factory reset", "Erases everything and reinstalls Android.",
                         DangerSeverity::erases};
  // Unlike the plain reset, this one is also offered while the phone is off.
  factory.enabled = own && (status == Status::online || status == Status::offline);
  factory.reason = own ? "Available while the phone is online or off." : kOwnerOnly;
  DangerRowFacts remove{DangerStep::remove, "Delete phone", "Ends the subscription and erases it for good.",
                        DangerSeverity::ends, true};
  if (status == Status::provisioning) {
    // This row sets no reason, so subtitle() shows the description even when disabled; the waiting
    // text therefore has to replace the description itself.
    remove.description = "Available once setup finishes.";
    remove.enabled = false;
  }
  return {reset, factory, remove};
}

std::string resetStartedText(api::ResetMode reported, std::string_view phoneName) {
  // Any mode other than soft is worded as a factory reset.
  return std::string(reported == api::ResetMode::soft ? "Reset started on " : "Factory reset started on ") +
         std::string(phoneName);
}

std::string resetRefusalText(std::string_view code, const std::string& message) {
  // Only this one code has its own wording; for any other code the message is returned unchanged,
  // even when empty.
  return code == "operation_in_progress" ? "A reset or restart is already running on this phone" : message;
}

DangerQuestion resetQuestion(std::string_view phoneName) {
  return {"Reset " + std::string(phoneName) + "?",
          "Every app loses its data, its permissions and its Android/data folder. Installed apps and the rest of your "
          "files stay.",
          "Reset phone", "The phone stays on while it resets.", false};
}

DangerQuestion factoryResetQuestion(std::string_view phoneName) {
  return {"Factory reset " + std::string(phoneName) + "?",
          "Every app, file and setting on this phone is erased and Android is reinstalled. This can't be undone.",
          "Erase and reinstall", std::nullopt, true};
}

DangerQuestion deleteQuestion(std::string_view phoneName) {
  return {"Delete this phone?",
          "\u201c" + std::string(phoneName) +
              "\u201d and all of its data will be permanently erased. This can't be undone.\n\nTime left on its "
              "subscription is not refunded by deleting. To get it back on your balance, ask support to end the phone "
              "instead.",
          "Delete permanently", std::nullopt, true};
}

}  // namespace zelvo::devices
