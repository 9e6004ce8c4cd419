#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::api {
class ApiException;
}

namespace zelvo::checkout {

// How one submission of an order of new phones ended.
enum class PurchaseEnd { backedOut, created, refused, regionSoldOut };

// The idempotency keys of one order: entry i belongs to the i-th ordered phone. The same order submitted again
// reuses them; a changed order, or a definite end of it, forgets them.
class PurchaseKeys {
 public:
  explicit PurchaseKeys(std::function<std::string()> newKey);

  // Grows the list to `count` fresh keys (the kept ones stay) and gives a copy of it.
  std::vector<std::string> forOrder(std::size_t count);
  void forget() { keys_.clear(); }
  const std::vector<std::string>& kept() const { return keys_; }

 private:
  std::function<std::string()> newKey_;
  std::vector<std::string> keys_;
};

// What a refusal of the first phone of an order leads to.
struct PurchaseRefusal {
  enum class FollowUp {
    none,
    refreshRegions,    // the region has no capacity: read the regions again
    offerRefused,      // the offer is gone for this account: mark it, then read the offers again
    reloadOffers,      // the free trial is only in the phone app: read the offers again
    freeTrialRefused,  // the free trial was used
    topUp,             // not enough balance: the add-money sheet for the order, no toast
  };
  bool forgetKeys = false;
  FollowUp followUp = FollowUp::none;
  std::optional<std::string> toast;  // the error toast's sentence; none for a top-up
  bool tryAgain = false;             // the toast offers "Try again"
  PurchaseEnd end = PurchaseEnd::refused;

  bool operator==(const PurchaseRefusal&) const = default;
};
PurchaseRefusal purchaseRefusal(const api::ApiException& refusal);

// The toast after some phones of an order were made and the next was not: it says nothing was charged for the rest
// only when the service answered definitely; without an answer the next phone may exist.
std::string partialPurchaseText(std::size_t made, std::size_t ordered, const api::ApiException& stop);
// Whether the stopping request may have made its phone all the same.
bool purchaseAnswerLost(const api::ApiException& stop);

// "Purchase complete. Pro 1 is being set up" or "Purchase complete. 3 phones are being set up".
std::string purchaseAnnouncement(const std::vector<std::string>& madeNames);

inline constexpr const char* kAutoRenewLeftOn = "Auto-renew is still on. You can turn it off in the phone's subscription.";

// ---- The coupon box ------------------------------------------------------------------------------------------

inline constexpr const char* kEnterCouponCode = "Enter a code.";
inline constexpr const char* kCouponCodeSample = "SPRING25";

// The sentence under the coupon field for a refused code.
std::string couponRefusalText(const api::ApiException& refusal);

// The state of one coupon box, apart from its widgets. A started check carries a generation; its answer counts
// only while that generation is still the newest and the box still checks it.
class CouponCheck {
 public:
  struct Started {
    std::uint64_t generation = 0;
    std::string code;  // without surrounding white space
  };

  bool open() const { return open_; }
  bool checking() const { return checking_; }
  const std::optional<std::string>& error() const { return error_; }
  std::uint64_t generation() const { return generation_; }

  void openBox() { open_ = true; }
  // Starts a check of the typed text; none (and the "Enter a code." error) when it holds only blanks.
  std::optional<Started> apply(std::string_view typed);
  // The check of `generation` got its preview: true when it counts (checking then ends).
  bool accepted(std::uint64_t generation);
  // The check of `generation` was refused: true when it counts (checking ends and the error is shown).
  bool refused(std::uint64_t generation, const api::ApiException& refusal);
  // The user edited the field: a shown error or a running check is forgotten, and the error cleared.
  void edited();
  // Another plan or term: a running check is forgotten; the error stays.
  void forget();

 private:
  bool current(std::uint64_t generation) const { return checking_ && generation == generation_; }

  bool open_ = false;
  bool checking_ = false;
  std::optional<std::string> error_;
  std::uint64_t generation_ = 0;
};

}  // namespace zelvo::checkout
