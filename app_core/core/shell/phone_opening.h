#pragma once

#include <string>

#include "core/models/cloud_phone.h"
#include "core/util/time.h"

namespace zelvo::shell {

// What opening a phone from the shell asks of the app: the holds (each shows its own notice and answers true
// when it holds the phone), the list, and the pages pushed into the pane.
class PhoneOpening {
 public:
  virtual ~PhoneOpening() = default;
  virtual bool holdForSetup(const models::CloudPhone* phone) = 0;
  virtual bool holdForMaintenance(const models::CloudPhone* phone) = 0;
  virtual bool holdForFresh(const models::CloudPhone* phone) = 0;
  // A suspended phone (unpaid or on hold) cannot run in a viewer: says why, or offers the payment, and holds it.
  virtual bool holdForSuspension(const models::CloudPhone* phone) = 0;
  // The phone of the list, or null.
  virtual const models::CloudPhone* phone(const std::string& id) const = 0;
  virtual void markUsed(const std::string& id) = 0;
  // The phone is about to open: what was warmed for it is kept for its viewer.
  virtual void warmOpening(const std::string& id) = 0;
  virtual void pushStage(const std::string& id) = 0;
  virtual void pushDetail(const std::string& id) = 0;
  virtual void pushRenew(const std::string& id) = 0;
};

// A phone row was opened: by its state, the phone's stage, its page, its renewal, or only a hold's notice.
void openDevice(PhoneOpening& app, const models::CloudPhone& phone, Instant now);
// Opens the phone's stage in the pane unless a hold keeps it; a phone not in the list still opens (its stage shows
// its own empty state).
void openPhone(PhoneOpening& app, const std::string& id);

}  // namespace zelvo::shell
