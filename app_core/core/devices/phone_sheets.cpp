/*
 * Supplies the texts and rows for the sheets that change a phone's name, model, profile or billing
 * term. Typed text is checked before a save, and the service's error codes and outcomes are turned
 * into sentences afterwards. The term sheet is built from a plan, one row per term, with
 * discounted rows repeated in a list of their own. All of it is computed from the arguments, with
 * no shared state.
 */
#include "core/devices/phone_sheets.h"

#include "core/api/api_exception.h"
#include "core/text/rune_limit.h"
#include "core/util/fmt.h"
#include "core/util/trim.h"

namespace zelvo::devices {

using models::BillingTerm;

// At most one of `error` and `unchanged` is set; when neither is, `text` is worth saving. `text`
// holds the trimmed input even when there is an error. Only the typed side is trimmed, so
// `current` is compared as it stands.
PhoneTextCheck checkPhoneText(std::string_view typed, PhoneTextMode mode, std::string_view current) {
  PhoneTextCheck check{.text = std::string(trimWhitespace(typed))};
  if (check.text.empty()) {
    check.error = mode == PhoneTextMode::name ? "Give the phone a name." : "Say which model it is.";
  } else if (RuneLimit::lengthOf(check.text) > kPhoneTextLimit) {
    check.error = "Keep it under 64 characters.";
  } else if (check.text == current) {
    check.unchanged = true;
  }
  return check;
}

// Only the codes with a wording of their own are listed; any other error shows the message it
// carries.
std::string deviceTextSaveError(const api::ApiException& error) {
  if (error.code() == "invalid_name") return "That name won't work: 1 to 64 characters.";
  if (error.code() == "unsupported_field") return "This server can't change the model yet.";
  return error.message();
}

std::optional<std::string> profileAppliedText(api::ProfileApplyOutcome outcome, const std::string& name,
                                              const std::string& restartError) {
  switch (outcome) {
    case api::ProfileApplyOutcome::restarting: return name + " set; restarting your phone";
    case api::ProfileApplyOutcome::modelPending: return name + " set; it applies at the next restart";
    // With name "Tablet" and error "timeout" this reads "Tablet set, but the phone couldn't
    // restart (timeout). Restart it yourself to apply it"; without an error text the brackets go
    // too.
    case api::ProfileApplyOutcome::restartError:
      return name + " set, but the phone couldn't restart" + (restartError.empty() ? "" : " (" + restartError + ")") +
             ". Restart it yourself to apply it";
    case api::ProfileApplyOutcome::unchanged: return std::nullopt;
  }
  return std::nullopt;
}

std::string profileRefusalText(const api::ApiException& error, const std::string& name,
                               const std::string& androidLabel, const std::string& phoneName) {
  if (error.code() == "invalid_model_profile") return "That profile isn't available any more";
  if (error.code() == "profile_incomplete") return name + " isn't ready for " + androidLabel + " yet";
  if (error.code() == "device_not_running") return phoneName + " is not running";
  return error.message();
}

std::string chosenProfileId(const std::optional<std::string>& modelProfile) {
  // Only a missing profile falls back; one that is present but empty is returned empty.
  return modelProfile.value_or("pixel-9");
}

namespace {

TermRow termRow(BillingTerm term, const models::Plan& plan, bool current) {
  TermRow row{.term = term, .current = current, .price = term.displayIn(plan)};
  const std::optional<models::TermOffer> offer = term.offerIn(plan);
  const bool onSale = offer && offer->onSale;
  // Being the current term outranks a sale for the price's tone, but such a row can still carry
  // the struck price and the sale note.
  row.priceTone = current ? TermRow::Tone::current : onSale ? TermRow::Tone::sale : TermRow::Tone::plain;
  // The list price is struck only when it is really higher: 900 against 1000 shows it, 1000
  // against 1000 does not, even on sale.
  if (onSale && offer->priceCents < offer->listPriceCents) row.struckPrice = Fmt::priceCents(offer->listPriceCents);
  // A row gets one note at most: the sale first, then the saving, then the short-term remark. A
  // 7-day term with no sale and no saving says "Short-term rate"; a 30-day one says nothing.
  if (onSale) {
    row.note = offer->saleLabel.empty() ? std::to_string(offer->discountPct()) + "% off" : offer->saleLabel;
    row.saleNote = true;
  } else if (const std::int64_t saving = term.savingsIn(plan); saving > 0) {
    row.note = "Save " + std::to_string(saving) + "%";
  } else if (term.days() < 30) {
    row.note = "Short-term rate";
  }
  return row;
}

}  // namespace

TermSheet termSheet(const models::Plan& plan, BillingTerm current, const std::vector<BillingTerm>& supported) {
  std::vector<BillingTerm> terms;
  // A plan's own offers replace `supported` entirely, and their order becomes the order of the
  // rows.
  if (plan.terms.empty()) {
    terms = supported;
  } else {
    for (const models::TermOffer& offer : plan.terms) terms.push_back(BillingTerm::fromApiId(offer.id));
  }
  TermSheet sheet;
  for (BillingTerm term : terms) {
    TermRow row = termRow(term, plan, term == current);
    const std::optional<models::TermOffer> offer = term.offerIn(plan);
    // A discounted row belongs in both lists. The copy into `sale` must come before the move into
    // `all`, which leaves `row` unusable.
    if (offer && offer->onSale) sheet.sale.push_back(row);
    sheet.all.push_back(std::move(row));
  }
  // With no discounted term the heading is left at its default; the split is only for "One term
  // is" against "3 terms are".
  if (sheet.sale.size() == 1) {
    sheet.saleHeading = "One term is discounted";
  } else if (!sheet.sale.empty()) {
    sheet.saleHeading = std::to_string(sheet.sale.size()) + " terms are discounted";
  }
  return sheet;
}

}  // namespace zelvo::devices
