#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/api/dto/phone_views.h"
#include "core/models/billing_term.h"
#include "core/models/plan.h"

namespace zelvo::api {
class ApiException;
}

// The rules of the small phone sheets (name, model label, handset profile, billing term), without a display.
namespace zelvo::devices {

// A name or model label holds 1 to 64 code points once trimmed.
inline constexpr int kPhoneTextLimit = 64;

enum class PhoneTextMode { name, model };

// What a save of the typed text comes to: an error to show, nothing to send (unchanged), or the text to send.
struct PhoneTextCheck {
  std::optional<std::string> error;
  bool unchanged = false;
  std::string text;  // trimmed
};
PhoneTextCheck checkPhoneText(std::string_view typed, PhoneTextMode mode, std::string_view current);

// The sentence for a refused name or model save.
std::string deviceTextSaveError(const api::ApiException& error);

// The toast after a profile was applied, none for an unchanged phone. `name` is the profile's name.
std::optional<std::string> profileAppliedText(api::ProfileApplyOutcome outcome, const std::string& name,
                                              const std::string& restartError);
// The toast of a refused profile.
std::string profileRefusalText(const api::ApiException& error, const std::string& name,
                               const std::string& androidLabel, const std::string& phoneName);
// The profile a phone shows as chosen: its own, else the default one.
std::string chosenProfileId(const std::optional<std::string>& modelProfile);

// One row of the billing term sheet.
struct TermRow {
  enum class Tone { plain, current, sale };
  models::BillingTerm term;
  bool current = false;
  std::string price;
  Tone priceTone = Tone::plain;
  std::optional<std::string> struckPrice;  // the list price, on sale below it
  std::optional<std::string> note;
  bool saleNote = false;  // the note in the sale colour
};

struct TermSheet {
  std::optional<std::string> saleHeading;  // with at least one term on sale
  std::vector<TermRow> sale;
  std::vector<TermRow> all;
};

// The terms of `plan` (its offers' order; `supported` when it has none), the ones on sale first.
TermSheet termSheet(const models::Plan& plan, models::BillingTerm current,
                    const std::vector<models::BillingTerm>& supported);

}  // namespace zelvo::devices
