// Shares of phones, invitation links, bulk shares and ownership transfers. A share or transfer one account makes
// reaches the account it names (by e-mail address or account number): accepting a share puts a copy of the phone
// with its "shared_from" into that account's list, accepting a transfer moves the phone.
#include <glib.h>

#include <map>
#include <memory>

#include "cloud/api_routes.h"
#include "cloud/fake_cloud.h"
#include "cloud/route_helpers.h"
#include "cloud/seed.h"

namespace zelvo::fakecloud {
namespace {

using Json = nlohmann::json;

// Answers the sharing and handover requests of the fake cloud from one in-memory Sharing, which
// the three install functions hold together through a shared_ptr. A share starts as "pending" on
// the owner's phone, shows up for the account it names and turns "active" on accept, which puts a
// copy of the phone into the accepting account's list. Ending it, from either side, goes through
// endShare, which takes back the copy and the count. A transfer runs from "pending" to accepted,
// declined or cancelled, and moves the phone instead of copying it. Stored records hold account
// ids, so they pass through shown before they are answered.
constexpr long long kTransferLife = 7 * 24 * 3600;

// Both maps are sorted by id as text, and the lists the routes answer follow that order: "sh_10"
// comes before "sh_2". A share that was declined stays here with its new status, while a revoked
// or left one is erased.
struct Sharing {
  std::map<std::string, Json> shares;     // share id -> share, with "device_id" and "owner"
  std::map<std::string, Json> transfers;  // transfer id -> transfer, with "device_id" and "from"
  // Raised before use, so the first share is "sh_1". It never goes down, so the id of an erased
  // share is not given out again.
  int nextShare = 0;
  int nextTransfer = 0;
};

Answer shareNotFound() { return Answer::error(404, "not_found", "This share no longer exists."); }

// Copies only the two end fields, so nothing else in a request body can change a share. It works
// on its own copy, which the caller has to store. A body that isn't an object contains neither key
// and leaves the share as it was.
Json withEnd(Json share, const Json& body) {
  if (body.contains("expires_at")) share["expires_at"] = body["expires_at"];
  if (body.contains("expires_in_days")) share["expires_in_days"] = body["expires_in_days"];
  return share;
}

// A share or transfer body names its recipient by address or by account number.
bool namesRecipient(const Json& body) {
  // The type counts as well as the key: an account number sent as a string does not name anyone.
  // The contains check has to come first, because [] on a const Json must not be used with a
  // missing key.
  return (body.contains("email") && body["email"].is_string()) ||
         (body.contains("account_number") && body["account_number"].is_number_integer());
}

// Whether `account` is the one a share or transfer names (`emailKey` and `numberKey` are its recipient fields).
bool addressedTo(const Json& record, const Account& account, const char* emailKey, const char* numberKey) {
  // An integer account number decides alone, and the address beside it is then not looked at. With
  // 402815937477 in the record only the account of that number matches, whatever the e-mail field
  // says.
  if (record.contains(numberKey) && record[numberKey].is_number_integer()) {
    return record[numberKey].get<std::int64_t>() == account.number;
  }
  const std::string email = record.value(emailKey, "");
  return !email.empty() && g_ascii_strcasecmp(email.c_str(), account.email.c_str()) == 0;
}

// What the service shows of a share: never the owner's account id.
Json shown(Json record) {
  // One function serves both kinds of record: a share keeps its maker under "owner", a transfer
  // under "from", and erasing a key that isn't there does nothing. The record is taken by value,
  // so the stored one keeps its fields.
  record.erase("owner");
  record.erase("from");
  return record;
}

// A null phone is allowed, since the owner's phone may have left the list while its share is still
// stored.
void addToShareCount(Json* phone, int by) {
  if (!phone) return;
  // A phone without the field counts from 0, and the result never falls below 0: a count of 0 with
  // `by` -1 stays 0.
  const std::int64_t count = phone->value("share_count", std::int64_t{0}) + by;
  (*phone)["share_count"] = count < 0 ? 0 : count;
}

// A pending share counts too, because newShare raises the count as soon as the share is made. The
// list of a phone's shares and the drop in endShare use this same test, so the three agree.
bool countsAsShared(const Json& share) {
  const std::string status = share.value("status", "pending");
  return status == "pending" || status == "active";
}

// Ends a share: the recipient's copy of the phone goes and the owner's count drops.
void endShare(FakeCloud& cloud, Json& share, const char* status) {
  const std::string phone = share.value("device_id", "");
  // Must run before the status changes below, because the old status tells whether this share is
  // still in the count. If a pending share is declined, the count goes from 1 to 0; deleting it
  // later finds "declined" and leaves the count alone.
  if (countsAsShared(share)) addToShareCount(cloud.phones().find(share.value("owner", ""), phone), -1);
  // Only an accept that added a copy sets "holder", so a share that was never accepted removes no
  // phone. Erasing the key afterwards keeps a second call from removing a phone the account may
  // have got in another way.
  if (share.contains("holder")) cloud.phones().remove(share["holder"].get<std::string>(), phone);
  share.erase("holder");
  share["status"] = status;
}

using PhoneHandler = std::function<Answer(const Request&, const std::string& account, const std::string& phone)>;

// A phone of the signed-in account that is its own, not one shared with it.
Responder onOwnPhone(FakeCloud& cloud, PhoneHandler handle) {
  // The sign-in check comes first, then the phone is looked up anew on each request. A phone
  // shared with the account gets the same answer as an unknown one, so a recipient can't share it
  // on or hand it over. Handlers behind this wrapper can count on the phone being in the account's
  // list.
  return signedIn(cloud, [&cloud, handle = std::move(handle)](const Request& request, const std::string& account) {
    const std::string phone = request.params.at("phone");
    const Json* found = cloud.phones().find(account, phone);
    if (!found || found->contains("shared_from")) return noSuchPhone();
    return handle(request, account, phone);
  });
}

// `recipient` says who gets the share and `body` when it ends. A single share passes its body for
// both; a bulk share passes one entry of its recipients with the common body, so that all its
// shares get the same end. The returned copy still has "owner" in it.
Json newShare(FakeCloud& cloud, Sharing& state, const std::string& account, const std::string& phone,
              const Json& recipient, const Json& body) {
  const std::string id = "sh_" + std::to_string(++state.nextShare);
  const Account* owner = cloud.accounts().find(account);
  // Points at the stored phone, so raising the count through it below changes the owner's list
  // itself.
  Json* record = cloud.phones().find(account, phone);
  Json share = {{"id", id},
                {"device_id", phone},
                {"device_name", record ? record->value("name", "") : ""},
                {"owner", account},
                {"owner_email", owner ? owner->email : ""},
                {"status", "pending"},
                {"created_at", isoFromNow(0)}};
  if (recipient.contains("email")) share["email"] = recipient["email"];
  if (recipient.contains("account_number")) share["account_number"] = recipient["account_number"];
  state.shares[id] = withEnd(share, body);
  addToShareCount(record, 1);
  return state.shares[id];
}

void installOwnShares(FakeCloud& cloud, std::shared_ptr<Sharing> state) {
  cloud.route("GET", "/v1/devices/{phone}/shares",
              onOwnPhone(cloud, [state](const Request&, const std::string&, const std::string& phone) {
                Json list = Json::array();
                // Shares that were declined are still stored but fail countsAsShared, so the
                // owner's list leaves them out.
                for (const auto& [id, share] : state->shares)
                  if (share["device_id"] == phone && countsAsShared(share)) list.push_back(shown(share));
                return Answer::json({{"shares", list}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/shares",
              onOwnPhone(cloud, [&cloud, state](const Request& request, const std::string& account,
                                                const std::string& phone) {
                const Json body = request.json();
                if (!body.is_object() || !namesRecipient(body)) return unreadableBody();
                return Answer::json({{"share", shown(newShare(cloud, *state, account, phone, body, body))}}, 201);
              }));
  cloud.route("PATCH", "/v1/devices/{phone}/shares/{share}",
              onOwnPhone(cloud, [state](const Request& request, const std::string&, const std::string&) {
                auto it = state->shares.find(request.params.at("share"));
                if (it == state->shares.end()) return shareNotFound();
                // Replaces the end fields only; recipient, status and id stay. A body without
                // either field is no error and answers the share unchanged.
                it->second = withEnd(it->second, request.json());
                return Answer::json({{"share", shown(it->second)}});
              }));
  cloud.route("DELETE", "/v1/devices/{phone}/shares/{share}",
              onOwnPhone(cloud, [&cloud, state](const Request& request, const std::string&, const std::string&) {
                auto it = state->shares.find(request.params.at("share"));
                if (it == state->shares.end()) return shareNotFound();
                // endShare needs the stored record to find the owner and the holder, so it has to
                // run before the erase, which also makes `it` unusable.
                endShare(cloud, it->second, "revoked");
                state->shares.erase(it);
                return Answer::json({{"ok", true}});
              }));
  cloud.route("POST", "/v1/devices/{phone}/shares/{share}/resend",
              onOwnPhone(cloud, [state](const Request& request, const std::string&, const std::string&) {
                // Resending changes nothing in the stored share; the answer only tells whether the
                // share exists.
                if (!state->shares.contains(request.params.at("share"))) return shareNotFound();
                return Answer::json({{"ok", true}});
              }));
  cloud.route("PUT", "/v1/devices/{phone}/shares/{share}/biometric",
              onOwnPhone(cloud, [state](const Request& request, const std::string&, const std::string&) {
                auto it = state->shares.find(request.params.at("share"));
                if (it == state->shares.end()) return shareNotFound();
                // Not const on purpose of the next check: [] on a mutable object adds a missing
                // "allowed" as null, which is then refused as not a boolean.
                Json body = request.json();
                if (!body.is_object() || !body["allowed"].is_boolean()) return unreadableBody();
                it->second["allow_biometric"] = body["allowed"];
                return Answer::json({{"share", shown(it->second)}});
              }));
}

void installIncoming(FakeCloud& cloud, std::shared_ptr<Sharing> state) {
  cloud.route("GET", "/v1/shares", signedIn(cloud, [&cloud, state](const Request&, const std::string& account) {
                const Account* me = cloud.accounts().find(account);
                Json list = Json::array();
                for (const auto& [id, share] : state->shares) {
                  // An unknown account gets an empty list. Shares the account made itself are left
                  // out even if they name its own address.
                  if (me && share.value("owner", "") != account && addressedTo(share, *me, "email", "account_number"))
                    list.push_back(shown(share));
                }
                return Answer::json({{"shares", list}});
              }));
  cloud.route("POST", "/v1/shares/{share}/accept",
              signedIn(cloud, [&cloud, state](const Request& request, const std::string& account) {
                auto it = state->shares.find(request.params.at("share"));
                if (it == state->shares.end()) return shareNotFound();
                Json& share = it->second;
                const std::string phone = share.value("device_id", "");
                const std::string owner = share.value("owner", "");
                share["status"] = "active";
                // The recipient's list gains the phone as shared from its owner.
                const Json* original = cloud.phones().find(owner, phone);
                // The copy is made once: a repeated accept finds the phone in the list already and
                // adds no second one. An owner who accepts an own share gets no copy either, so no
                // "holder" is set and a later endShare won't remove the owner's phone.
                if (original && owner != account && !cloud.phones().find(account, phone)) {
                  Json copy = *original;
                  // An open handover is the owner's matter, so the copy doesn't carry it, and the
                  // copy starts with no shares of its own.
                  copy.erase("pending_transfer");
                  copy["share_count"] = 0;
                  // This key is what marks the phone as not the account's own: onOwnPhone and the
                  // bulk route refuse a phone that has it.
                  copy["shared_from"] = {{"share_id", share["id"]}, {"owner_email", share.value("owner_email", "")}};
                  if (share.contains("expires_at")) copy["shared_from"]["expires_at"] = share["expires_at"];
                  cloud.phones().add(account, copy);
                  share["holder"] = account;
                }
                return Answer::json({{"share", shown(share)}});
              }));
  cloud.route("POST", "/v1/shares/{share}/decline",
              signedIn(cloud, [&cloud, state](const Request& request, const std::string&) {
                auto it = state->shares.find(request.params.at("share"));
                if (it == state->shares.end()) return shareNotFound();
                // The record stays in the map as "declined", unlike with DELETE below, which also
                // erases it.
                endShare(cloud, it->second, "declined");
                return Answer::json({{"ok", true}});
              }));
  cloud.route("DELETE", "/v1/shares/{share}", signedIn(cloud, [&cloud, state](const Request& request, const std::string&) {
                auto it = state->shares.find(request.params.at("share"));
                if (it == state->shares.end()) return shareNotFound();
                endShare(cloud, it->second, "left");
                state->shares.erase(it);
                return Answer::json({{"ok", true}});
              }));
  // Public: an invitation is read before signing in. Codes starting with "inv_" exist.
  cloud.route("GET", "/v1/shares/invites/{code}", [](const Request& request) {
    const std::string code = request.params.at("code");
    if (!code.starts_with("inv_")) return Answer::error(404, "invite_not_found", "This invitation does not exist.");
    return Answer::json({{"code", code}, {"device_name", "Work phone"}, {"owner_name", "Demo"}});
  });
  cloud.route("POST", "/v1/shares/invites/{code}/accept", signedIn(cloud, [](const Request& request, const std::string&) {
                const std::string code = request.params.at("code");
                if (!code.starts_with("inv_"))
                  return Answer::error(404, "invite_not_found", "This invitation does not exist.");
                // Nothing is stored for an invitation: code "inv_7" answers share id "sh_inv_7",
                // but the share map gains no such entry.
                return Answer::json({{"share", {{"id", "sh_" + code}, {"status", "accepted"}}}});
              }));
  cloud.route("POST", "/v1/devices/bulk/shares",
              signedIn(cloud, [&cloud, state](const Request& request, const std::string& account) {
                const Json body = request.json();
                if (!body.is_object() || !body.contains("device_ids") || !body.contains("recipients"))
                  return unreadableBody();
                // Each phone is paired with each recipient, phone by phone: 2 phones and 3
                // recipients give 6 lines. A phone that can't be shared fails in its own lines
                // only, and the answer as a whole still succeeds.
                Json lines = Json::array();
                for (const Json& id : body["device_ids"]) {
                  // An id that isn't a string is treated as a phone that was not found, as
                  // get<std::string> would throw on it.
                  const Json* found = id.is_string() ? cloud.phones().find(account, id.get<std::string>()) : nullptr;
                  const bool mine = found && !found->contains("shared_from");
                  for (const Json& recipient : body["recipients"]) {
                    Json line = {{"device_id", id}, {"ok", mine}};
                    // Copies the recipient's fields into the line, so that each result tells whom
                    // it is about.
                    if (recipient.is_object()) line.update(recipient);
                    if (!mine) {
                      line["code"] = "device_not_found";
                      line["message"] = "This phone was not found.";
                    }
                    if (mine && recipient.is_object()) {
                      line["share_id"] = newShare(cloud, *state, account, id.get<std::string>(), recipient, body)["id"];
                    }
                    lines.push_back(line);
                  }
                }
                return Answer::json({{"results", lines}});
              }));
}

// The open transfer of a phone, if any.
Json* openTransfer(Sharing& state, const std::string& phone) {
  // Answered and cancelled transfers stay in the map, so the status must be checked too. The
  // pointer leads to the stored record, not to a copy.
  for (auto& [id, transfer] : state.transfers)
    if (transfer["device_id"] == phone && transfer.value("status", "") == "pending") return &transfer;
  return nullptr;
}

void installTransfers(FakeCloud& cloud, std::shared_ptr<Sharing> state) {
  cloud.route("POST", "/v1/devices/{phone}/transfer",
              onOwnPhone(cloud, [&cloud, state](const Request& request, const std::string& account,
                                                const std::string& phone) {
                const Json body = request.json();
                // "carry" is required here because it is read below with [] from a const body.
                if (!body.is_object() || !namesRecipient(body) || !body.contains("carry")) return unreadableBody();
                // Keeps a phone to one pending transfer at a time. After a decline or a cancel a
                // new one can be made.
                if (openTransfer(*state, phone))
                  return Answer::error(409, "transfer_in_progress", "This phone is already being handed over.");
                Json* record = cloud.phones().find(account, phone);
                const Account* sender = cloud.accounts().find(account);
                const std::string id = "tr_" + std::to_string(++state->nextTransfer);
                // Plan, region and version are copied from the phone as it is now, so the
                // recipient can see them without having the phone in its list. The transfer's end
                // is written as 7 * 24 * 3600 = 604800 seconds from now.
                Json transfer = {{"id", id},
                                 {"device_id", phone},
                                 {"device_name", record->value("name", "")},
                                 {"from", account},
                                 {"from_email", sender ? sender->email : ""},
                                 {"status", "pending"},
                                 {"plan", record->value("plan", "")},
                                 {"region", record->value("region", "")},
                                 {"android_version", record->value("android_version", "")},
                                 {"created_at", isoFromNow(0)},
                                 {"expires_at", isoFromNow(kTransferLife)},
                                 {"carry", body["carry"]}};
                if (sender) transfer["from_account_number"] = sender->number;
                if (body.contains("email")) transfer["to_email"] = body["email"];
                if (body.contains("account_number")) transfer["to_account_number"] = body["account_number"];
                if (body.contains("message")) transfer["message"] = body["message"];
                // The transfer is kept in two places, here in full and on the phone without the
                // sender's id. Cancelling, accepting and declining therefore erase
                // "pending_transfer" from the phone as well as setting the status.
                state->transfers[id] = transfer;
                (*record)["pending_transfer"] = shown(transfer);
                return Answer::json({{"transfer", shown(transfer)}}, 201);
              }));
  // Not only on an own phone: withdrawing an offer the other side already took answers "not_found".
  cloud.route("DELETE", "/v1/devices/{phone}/transfer",
              signedIn(cloud, [&cloud, state](const Request& request, const std::string& account) {
                const std::string phone = request.params.at("phone");
                for (auto& [id, transfer] : state->transfers) {
                  if (transfer["device_id"] != phone || transfer.value("from", "") != account) continue;
                  const std::string status = transfer.value("status", "");
                  if (status == "accepted") return Answer::error(404, "not_found", "This phone was handed over.");
                  // A declined or cancelled transfer of the same phone is passed over, so that a
                  // later pending one can still be found.
                  if (status != "pending") continue;
                  transfer["status"] = "cancelled";
                  if (Json* record = cloud.phones().find(account, phone)) record->erase("pending_transfer");
                  return Answer::json({{"ok", true}});
                }
                // Reached when no transfer answered above: a phone the account doesn't have and a
                // phone that isn't being handed over get different errors.
                if (!cloud.phones().find(account, phone)) return noSuchPhone();
                return Answer::error(404, "transfer_not_found", "This phone is not being handed over.");
              }));
  cloud.route("GET", "/v1/transfers", signedIn(cloud, [&cloud, state](const Request&, const std::string& account) {
                const Account* me = cloud.accounts().find(account);
                Json list = Json::array();
                for (const auto& [id, transfer] : state->transfers) {
                  if (me && transfer.value("from", "") != account && transfer.value("status", "") == "pending" &&
                      addressedTo(transfer, *me, "to_email", "to_account_number"))
                    list.push_back(shown(transfer));
                }
                return Answer::json({{"transfers", list}});
              }));
  // Both verbs share one handler. The verb is turned into a bool when the route is installed and
  // captured by value, so the handler doesn't depend on the loop variable.
  for (const char* verb : {"accept", "decline"})
    cloud.route("POST", std::string("/v1/transfers/{transfer}/") + verb,
                signedIn(cloud, [&cloud, state, accept = std::string(verb) == "accept"](const Request& request,
                                                                                         const std::string& account) {
                  auto it = state->transfers.find(request.params.at("transfer"));
                  // Only a pending transfer can be answered, so a second accept or decline gets
                  // the same 404 as an unknown id and can't move the phone again.
                  if (it == state->transfers.end() || it->second.value("status", "") != "pending")
                    return Answer::error(404, "not_found", "This transfer no longer exists.");
                  Json& transfer = it->second;
                  const std::string phone = transfer.value("device_id", "");
                  const std::string from = transfer.value("from", "");
                  transfer["status"] = accept ? "accepted" : "declined";
                  Json* record = cloud.phones().find(from, phone);
                  // Done before the phone is copied below, so the new owner's phone arrives
                  // without the mark of the finished handover.
                  if (record) record->erase("pending_transfer");
                  // The phone moves to its new owner.
                  if (accept && record && from != account) {
                    // `record` points into the sender's list, so the phone is copied before it is
                    // removed there. Its share count starts again at 0 with the new owner.
                    Json moved = *record;
                    moved["share_count"] = 0;
                    cloud.phones().remove(from, phone);
                    cloud.phones().add(account, std::move(moved));
                  }
                  Json answer = shown(transfer);
                  // The sender's message is answered a second time under "note"; without a message
                  // the key is absent.
                  if (transfer.contains("message")) answer["note"] = transfer["message"];
                  return Answer::json({{"transfer", answer}});
                }));
}

}  // namespace

void installSharingRoutes(FakeCloud& cloud) {
  // The handlers capture this pointer by value and keep the state alive after this function
  // returns. Each call makes a fresh state, so two clouds don't see each other's shares.
  auto state = std::make_shared<Sharing>();
  // Before the phone routes: "bulk" would otherwise be read as a phone id.
  installIncoming(cloud, state);
  installOwnShares(cloud, state);
  installTransfers(cloud, state);
}

}  // namespace zelvo::fakecloud
