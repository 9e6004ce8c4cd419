/*
 * Holds one failed call as a code, a message, a retry flag, a status and optional JSON details,
 * and lets callers ask what it means. The fields are set at construction and have no setters. One
 * run of predicates compares the code alone; the wider ones may also look at status, message or
 * details, so several can hold for one error and the narrower has to be tested first: a 429 with
 * slow_down satisfies isSlowDown() and isRateLimited(). isAnswerLost() and isOutcomeUnknown()
 * differ too: a 503 with device_busy satisfies the first but not the second, and cancelled() does
 * the reverse.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::api {

// The one error of every service call: an error answer, an answer that never came, a cancelled transfer or a session
// that changed underneath. Screens test the named predicates instead of comparing codes.
class ApiException : public std::exception {
 public:
  // The arguments are kept as given: nothing checks that code and status fit together or that the
  // details are an object. The constructor is not explicit, which is what lets the factories
  // return a braced list.
  ApiException(std::string code, std::string message, bool retryable, int status,
               std::optional<nlohmann::json> details = std::nullopt);

  // The error of an answer outside 2xx; `body` is its decoded JSON (null when there is none).
  static ApiException fromBody(int status, const nlohmann::json& body);
  static ApiException network();
  // Not retryable, yet isOutcomeUnknown() holds, because the request may already have been carried
  // out when the wait was given up.
  static ApiException cancelled();
  // Errors the client makes itself.
  static ApiException sessionChanged();
  // Has status 401, so isUnauthorized() holds as well as isInvalidRefresh(). sessionChanged() has
  // the same status but the code unauthorized.
  static ApiException invalidRefresh();
  // Keeps the status it is given, so a 200 with no bytes remains a 200 here and isOutcomeUnknown()
  // returns false.
  static ApiException emptyImage(int status);
  // An answer, or a picture, past what the client reads into memory.
  static ApiException answerTooLarge(int status);
  static ApiException pictureTooLarge(int status);

  // code(), message() and details() return references into this object; copy the value if it has
  // to outlive the exception.
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  // From fromBody() this is the service's own flag, or false when the error object has no boolean
  // there. Without an error object it is true for 429 and for 500 and up.
  bool retryable() const { return retryable_; }
  int status() const { return status_; }  // 0 when nothing was received
  const std::optional<nlohmann::json>& details() const { return details_; }

  std::string toString() const;
  // Points at text built in the constructor: the caller gets a bare pointer, so the string behind
  // it has to live as long as the exception.
  const char* what() const noexcept override { return text_.c_str(); }

  // Predicates that test one code.
  bool isAccountDeletionScheduled() const { return is("account_deletion_scheduled"); }
  // These compare the whole code, letter case included, and ignore the status. The codes all
  // differ, so at most one of the group holds for an error.
  bool isAccountLocked() const { return is("account_locked"); }
  bool isAccountSuspended() const { return is("account_suspended"); }
  bool isAgreementRequired() const { return is("agreement_required"); }
  bool isAlreadyAnswered() const { return is("already_answered"); }
  bool isAlreadyRated() const { return is("already_rated"); }
  bool isAlreadyShared() const { return is("already_shared"); }
  bool isAlreadyVerified() const { return is("already_verified"); }
  // Looks at the code alone; attachmentTooManyBytes() asks for status 413 on top, so whenever that
  // holds, this does too.
  bool isAttachmentTooLarge() const { return is("attachment_too_large"); }
  bool isBackgroundUnavailable() const { return is("background_unavailable"); }
  bool isBiometricLocked() const { return is("biometric_locked"); }
  bool isBiometricNotAllowed() const { return is("biometric_not_allowed"); }
  bool isBiometricOff() const { return is("biometric_off"); }
  bool isBiometricUnavailable() const { return is("biometric_unavailable"); }
  bool isCancelled() const { return is("cancelled"); }
  bool isCannotShareWithSelf() const { return is("cannot_share_with_self"); }
  bool isCardPaymentsDisabled() const { return is("card_payments_disabled"); }
  bool isCheckoutUnavailable() const { return is("checkout_unavailable"); }
  bool isCodeExpired() const { return is("code_expired"); }
  bool isCodeRecentlySent() const { return is("code_recently_sent"); }
  bool isCurrentEmailCodeRequired() const { return is("current_email_code_required"); }
  bool isDeletionNotScheduled() const { return is("deletion_not_scheduled"); }
  bool isDeviceBusy() const { return is("device_busy"); }
  bool isDeviceInUse() const { return is("device_in_use"); }
  bool isDeviceLimitReached() const { return is("device_limit_reached"); }
  bool isDeviceMaintenance() const { return is("device_maintenance"); }
  bool isDeviceNotFound() const { return is("device_not_found"); }
  bool isDeviceNotReady() const { return is("device_not_ready"); }
  bool isDeviceNotRunning() const { return is("device_not_running"); }
  bool isDeviceOffline() const { return is("device_offline"); }
  bool isDeviceSuspended() const { return is("device_suspended"); }
  bool isDevicesNotRenewable() const { return is("devices_not_renewable"); }
  // The code behind this name is operation_in_progress; search for that when following it to the
  // service.
  bool isDuplicateAction() const { return is("operation_in_progress"); }
  bool isEmailNotVerified() const { return is("email_not_verified"); }
  bool isExpiredDevice() const { return is("device_expired"); }
  bool isFileNotFound() const { return is("file_not_found"); }
  bool isFreeTrialAppOnly() const { return is("free_trial_app_only"); }
  bool isFreeTrialUsed() const { return is("free_trial_used"); }
  bool isIdempotencyConflict() const { return is("idempotency_conflict"); }
  // Makes isOutcomeUnknown() true at any status, so the attempt keeps its key.
  // idempotency_conflict does not, whatever its status.
  bool isIdempotencyInFlight() const { return is("idempotency_in_flight"); }
  bool isInsufficientBalance() const { return is("insufficient_balance"); }
  bool isInvalidBody() const { return is("invalid_body"); }
  bool isInvalidChallenge() const { return is("invalid_challenge"); }
  bool isInvalidCode() const { return is("invalid_code"); }
  bool isInvalidCredentials() const { return is("invalid_credentials"); }
  bool isInvalidModel() const { return is("invalid_model"); }
  bool isInvalidModelProfile() const { return is("invalid_model_profile"); }
  bool isInvalidOffer() const { return is("invalid_offer"); }
  bool isInvalidPaymentMethod() const { return is("invalid_payment_method"); }
  bool isInvalidProxy() const { return is("invalid_proxy"); }
  bool isInvalidRefresh() const { return is("invalid_refresh"); }
  bool isInvalidUserCode() const { return is("invalid_user_code"); }
  bool isInviteEmailMismatch() const { return is("invite_email_mismatch"); }
  bool isInvoiceNotFound() const { return is("invoice_not_found"); }
  bool isMsStoreKeyMismatch() const { return is("msstore_key_mismatch"); }
  bool isMsStoreNothingToCredit() const { return is("msstore_nothing_to_credit"); }
  bool isNoPaymentMethod() const { return is("no_payment_method"); }
  bool isNoScreenLock() const { return is("no_screen_lock"); }
  bool isNoSensor() const { return is("no_sensor"); }
  bool isNotAnUpgrade() const { return is("not_an_upgrade"); }
  // Needs the code not_found. A 404 without an error object has the code unknown instead and is
  // found by isRouteMissing().
  bool isNotFound() const { return is("not_found"); }
  bool isNothingToRefund() const { return is("nothing_to_refund"); }
  bool isOfferNotAvailable() const { return is("offer_not_available"); }
  bool isOwnerBalanceOwing() const { return is("owner_balance_owing"); }
  bool isOwnerOnly() const { return is("owner_only"); }
  bool isPasskeyRequired() const { return is("passkey_required"); }
  bool isPaymentActionRequired() const { return is("payment_action_required"); }
  bool isPaymentInProgress() const { return is("payment_in_progress"); }
  bool isPlayPaymentsDisabled() const { return is("play_payments_disabled"); }
  bool isProfileIncomplete() const { return is("profile_incomplete"); }
  bool isPromptGone() const { return is("prompt_gone"); }
  bool isProvisioningInProgress() const { return is("provisioning_in_progress"); }
  bool isProxyInUse() const { return is("proxy_in_use"); }
  bool isReauthRequired() const { return is("reauth_required"); }
  bool isRecipientNotFound() const { return is("recipient_not_found"); }
  bool isRefundInProgress() const { return is("refund_in_progress"); }
  bool isRenewConflict() const { return is("renew_conflict"); }
  bool isReopenWindow() const { return is("reopen_window"); }
  bool isRetentionElapsed() const { return is("retention_elapsed"); }
  // Separate from isDailyShareCap(), which looks for a rate limit with a limit in its details and
  // not for this code.
  bool isShareLimitReached() const { return is("share_limit_reached"); }
  bool isShareNotAccepted() const { return is("share_not_accepted"); }
  bool isShareNotPending() const { return is("share_not_pending"); }
  bool isSlowDown() const { return is("slow_down"); }
  bool isSubscriptionEnded() const { return is("subscription_ended"); }
  bool isTicketClosed() const { return is("ticket_closed"); }
  bool isTicketSolved() const { return is("ticket_solved"); }
  bool isTooManyAttempts() const { return is("too_many_attempts"); }
  bool isTransferInProgress() const { return is("transfer_in_progress"); }
  bool isTrialCapacity() const { return is("trial_capacity"); }
  bool isTwofactorRequired() const { return is("twofactor_required"); }
  bool isUnknownProduct() const { return is("unknown_product"); }
  bool isUnsupportedAttachment() const { return is("unsupported_attachment"); }
  bool isUnsupportedField() const { return is("unsupported_field"); }
  bool isUnusedTimeFirst() const { return is("unused_time_first"); }
  bool isUpgradeConflict() const { return is("upgrade_conflict"); }

  // Predicates with a wider test.
  bool isUnauthorized() const { return is("unauthorized") || status_ == 401; }
  bool isRateLimited() const { return is("rate_limited") || status_ == 429; }
  // A 501 without an error object holds here by its status and, having the code unknown, also
  // counts for isOutcomeUnknown().
  bool isNotImplemented() const { return is("not_implemented") || status_ == 501; }
  // Any 410 counts, whatever its code: a 410 with share_expired satisfies both this and
  // isShareExpired().
  bool isRequestExpired() const { return is("request_expired") || status_ == 410; }
  bool isUpdateRequired() const {
    // 426 is the HTTP status Upgrade Required, accepted even when none of the three codes came
    // with it.
    return is("app_too_old") || is("app_update_required") || is("upgrade_required") || status_ == 426;
  }
  // A 404 without an error body: the service has no such route.
  bool isRouteMissing() const { return status_ == 404 && is("unknown"); }
  // Any 404 counts here, even one with a code such as device_not_found. isFileOpUnavailable() is
  // stricter: a 404 with file_not_found does not satisfy it.
  bool isBulkUnavailable() const { return status_ == 404 || status_ == 405; }
  bool isFileOpUnavailable() const { return isRouteMissing() || status_ == 405 || isNotImplemented(); }
  // The request may have been carried out without its answer arriving.
  bool isAnswerLost() const { return is("network") || status_ == 502 || status_ == 503 || status_ == 504; }
  // Whether a change that moves money may have been made all the same: nothing came back (a transport failure, a
  // cancelled wait), a 5xx that names no outcome of its own, or the same key still being worked on. Such an
  // attempt keeps its idempotency key for the repeat; every other error is a definite answer and ends it.
  bool isOutcomeUnknown() const;
  bool isRegionUnavailable() const { return is("region_unavailable") || is("capacity_unavailable"); }
  bool isShareExpired() const { return is("share_expired") || is("invite_expired"); }
  bool isFolderTooLarge() const { return is("directory_too_large") || is("listing_too_large"); }
  bool isInvalidPath() const { return is("invalid_path") || is("bad_path") || is("invalid_name"); }
  bool isWeakPassword() const { return is("weak_password") || is("password_too_long"); }
  bool isUnknownField() const;
  // Implies isRateLimited(), so it has to be tested before the general rate limit.
  bool isDailyShareCap() const;
  bool attachmentTooManyBytes() const { return is("attachment_too_large") && status_ == 413; }

  // Detail readers; a missing or malformed detail gives none, an empty list, 0 or "".
  std::optional<std::int64_t> shortCents() const;
  std::optional<std::string> actionUrl() const;
  // An empty text is kept here, while actionUrl() turns one into none.
  std::optional<std::string> invalidField() const;
  std::vector<std::string> missingAgreements() const;
  std::vector<std::string> supportedFields() const;
  std::vector<std::string> unsupportedFields() const;
  // 0 can mean that the shares are used up or that the details are missing, so ask
  // isDailyShareCap() first.
  std::int64_t sharesLeftToday() const;
  std::string updateLatest() const;
  std::string updateMinimum() const;
  std::string updateUrl() const;

 private:
  bool is(std::string_view code) const { return code_ == code; }
  // Null when there are no details, they are not an object or the key is absent. Otherwise it
  // points into details_ and must not outlive this object. A JSON null comes back as a value, not
  // as a null pointer.
  const nlohmann::json* detail(std::string_view key) const;
  std::string detailText(std::string_view key) const;
  std::vector<std::string> _strings(std::string_view key) const;

  std::string code_;
  std::string message_;
  bool retryable_;
  int status_;
  // fromBody() stores an object or nothing, but the constructor accepts any JSON, which is why
  // detail() checks the type again.
  std::optional<nlohmann::json> details_;
  // Keep this the last member: its initialiser calls toString(), which reads members above it.
  std::string text_;
};

}  // namespace zelvo::api
