/*
 * Words what deleting an account takes away, before the deletion and after it. Each function picks
 * a whole sentence by count or by whether a value is known, so singular, plural and unknown each
 * read naturally. The functions hold no state; the time zone matters only for the printed day.
 */
#include "core/account/deletion_words.h"

#include "core/util/fmt.h"

namespace zelvo::account {

std::string phonesGoneLine(std::int64_t phones) {
  if (phones <= 0) return "Any phone on the account is shut down and its storage erased straight away, with no copy kept.";
  if (phones == 1) {
    return "Your phone is shut down and its storage erased straight away. No copy is kept, unlike a subscription that "
           "simply runs out.";
  }
  return "All " + std::to_string(phones) +
         " phones are shut down and their storage erased straight away. No copy is kept, unlike a subscription that "
         "simply runs out.";
}

std::string balanceGoneLine(std::optional<std::int64_t> cents) {
  // The missing value is tested before it is read; zero and negative balances share the general
  // sentence, so no such amount is printed.
  if (!cents || *cents <= 0) {
    return "Any balance on the account is forfeited at the end of the 30 days, and cannot be paid out.";
  }
  return "Your " + Fmt::priceCents(*cents) +
         " balance is forfeited at the end of the 30 days. It cannot be paid out, so spend it first if you want it.";
}

std::string deletedMessage(std::optional<Instant> purgeAt, std::int64_t devicesDeleting, const TimeZone& zone) {
  // Without a purge instant the account is worded as already gone; with one, only the phones are
  // going now and the rest follows on that day.
  if (!purgeAt) {
    if (devicesDeleting <= 0) return "Your account has been deleted.";
    if (devicesDeleting == 1) return "Your account has been deleted, and your phone is being erased.";
    return "Your account has been deleted, and " + std::to_string(devicesDeleting) + " phones are being erased.";
  }
  // Stays empty when no device is being erased, so the message then starts directly with the day.
  std::string text;
  if (devicesDeleting == 1) {
    text = "Your phone is being erased. ";
  } else if (devicesDeleting > 1) {
    text = std::to_string(devicesDeleting) + " phones are being erased. ";
  }
  return text + "The rest of your account will be deleted on " + Fmt::dateLong(*purgeAt, zone) +
         ". We have emailed you a link to keep it.";
}

}  // namespace zelvo::account
