#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/api/dto/bulk_views.h"
#include "core/api/dto/json_view.h"

namespace zelvo::api {

// One share of a phone, as its owner sees it or as an incoming invitation.
class ApiShare : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readRequiredText("id"); }
  std::string deviceId() const { return readText("device_id"); }
  std::string deviceName() const { return readText("device_name"); }
  std::string ownerEmail() const { return readText("owner_email"); }
  std::string email() const { return readText("email"); }
  std::optional<std::int64_t> accountNumber() const { return readNumberOrNone("account_number"); }
  std::string status() const { return readText("status", "pending"); }
  std::optional<Instant> expiresAt() const { return readInstant("expires_at"); }
  std::optional<Instant> acceptedAt() const { return readInstant("accepted_at"); }
  std::optional<Instant> createdAt() const { return readInstant("created_at"); }
  std::optional<std::string> inviteUrl() const { return readTextOrNone("invite_url"); }
  bool allowBiometric() const { return readLooseFlag("allow_biometric"); }
  bool fromTransfer() const { return readLooseFlag("from_transfer"); }
};

// What an invitation link leads to, read without signing in.
class ApiShareInvite : public JsonView {
 public:
  using JsonView::JsonView;

  std::string deviceName() const { return readText("device_name"); }
  std::string status() const { return readText("status", "pending"); }
  std::optional<Instant> expiresAt() const { return readInstant("expires_at"); }
};

// A phone's "shared_from": the phone is shared with this account by its owner.
class ApiSharedFrom : public JsonView {
 public:
  using JsonView::JsonView;

  std::string shareId() const { return readText("share_id"); }
  std::string ownerEmail() const { return readText("owner_email"); }
  std::optional<Instant> expiresAt() const { return readInstant("expires_at"); }
  bool fromTransfer() const { return readLooseFlag("from_transfer"); }
  bool allowBiometric() const { return readLooseFlag("allow_biometric"); }
};

// One ownership transfer, made or received.
class ApiTransfer : public JsonView {
 public:
  using JsonView::JsonView;

  std::string id() const { return readText("id"); }
  std::string deviceId() const { return readText("device_id"); }
  std::string deviceName() const { return readText("device_name"); }
  std::string fromEmail() const { return readText("from_email"); }
  // A number, or a text of digits with any blanks and "-" between them; never fails.
  std::optional<std::int64_t> fromAccountNumber() const;
  std::string toEmail() const { return readText("to_email"); }
  std::optional<std::int64_t> toAccountNumber() const { return readNumberOrNone("to_account_number"); }
  std::string status() const { return readText("status", "pending"); }
  std::string plan() const { return readText("plan"); }
  std::string region() const { return readText("region"); }
  std::string androidVersion() const { return readText("android_version"); }
  std::string message() const { return readText("message"); }
  std::string note() const { return readText("note"); }
  std::optional<Instant> expiresAt() const { return readInstant("expires_at"); }
  std::optional<Instant> createdAt() const { return readInstant("created_at"); }
  JsonRef carry() const { return readObject("carry"); }
};

// One line of a bulk share: one phone and one recipient.
class ApiBulkShareLine : public ApiBulkLine {
 public:
  using ApiBulkLine::ApiBulkLine;

  std::string email() const { return readText("email"); }
  std::optional<std::int64_t> accountNumber() const { return readNumberOrNone("account_number"); }
};

class ApiBulkShare : public JsonView {
 public:
  using JsonView::JsonView;

  std::vector<ApiBulkShareLine> results() const { return ApiBulkLine::_linesAs<ApiBulkShareLine>(readRaw("results")); }
};

}  // namespace zelvo::api
