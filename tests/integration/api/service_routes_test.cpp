// Every route of the account, billing, sharing, proxy, support and notice operations: verb, path, body, key,
// bearer and how the answer is read, as one table against the fake cloud.
#include <gtest/gtest.h>

#include <functional>

#include "endpoint_fixture.h"

namespace zelvo::api::test {
namespace {

using fakecloud::Answer;
using nlohmann::json;

// What a row expects of the idempotency-key header: absent for none, a value beginning with
// "idem_" for fresh, and exactly "idem_caller" for caller. The last one holds only if the row's
// own call passes that same text to the operation.
enum class Key { none, fresh, caller };

// Rows fill this aggregate by position, so the order of the fields is part of every table below.
// Moving or inserting a field shifts the meaning of the initialisers, and a row that needs a query
// has to spell out key and bearer before it.
struct Route {
  const char* name;
  // The whole table is built before its first row runs. Whatever a row has to prepare, such as a
  // scripted answer or a changed account, therefore belongs inside this function, where it takes
  // effect just before the request.
  std::function<void()> call;  // runs the operation and checks what it read
  const char* method;
  // Without the query, which is compared on its own.
  std::string path;   // as sent, percent-encoded
  // Compared character by character, so the order of the keys counts, and so does the difference
  // between a field left out and one sent as null.
  std::string body;   // exact text; empty for no body at all
  // A row that says nothing about a key still asserts something: that the request carries no such
  // header.
  Key key = Key::none;
  // Whether a bearer token is sent at all; its value is not compared. Rows for public routes set
  // this to false, so a token leaking into them fails the row.
  bool bearer = true;
  // Without the question mark. Left empty, it asserts that no query is sent.
  std::string query = {};
};

// Each test hands one table to check(), which runs the operations in order and compares the last
// request the fake cloud recorded with the row. The cloud keeps its state from row to row within a
// test, so later rows may build on what earlier ones created.
class ServiceRoutes : public Endpoints {
 protected:
  // Two things are checked per row: the row's call judges how the answer was read, and the lines
  // after it judge what was sent. A mismatch in the request is reported and the next row still
  // runs.
  void check(const std::vector<Route>& routes) {
    for (const Route& route : routes) {
      // Every row fails at the same source lines, so the row's name in the trace is what tells
      // them apart.
      SCOPED_TRACE(route.name);
      // Drops the requests of earlier rows; otherwise a call that sends nothing would be compared
      // with its predecessor's request.
      cloud.clearRequests();
      route.call();
      // Has to be an ASSERT because back() on an empty list is undefined. It returns from check(),
      // so the remaining rows of the table do not run.
      ASSERT_FALSE(cloud.requests().empty());
      // If an operation sends more than one request, the last one is the one compared.
      const fakecloud::Request& sent = cloud.requests().back();
      EXPECT_EQ(sent.method, route.method);
      EXPECT_EQ(sent.path, route.path);
      // Compared as text, so the order of parameters matters: "arch=x86_64&platform=linux" would
      // not match with the two swapped.
      EXPECT_EQ(sent.query, route.query);
      EXPECT_EQ(sent.body, route.body);
      EXPECT_EQ(sent.bearer().has_value(), route.bearer);
      auto key = sent.header("idempotency-key");
      switch (route.key) {
        case Key::none:
          EXPECT_FALSE(key);
          break;
        case Key::fresh:
          // A generated key differs from run to run, so only its prefix can be checked. The test
          // for presence comes first because the header may be missing.
          EXPECT_TRUE(key && key->starts_with("idem_"));
          break;
        case Key::caller:
          // A missing header compares unequal to the text, so this covers absence as well.
          EXPECT_EQ(key, "idem_caller");
          break;
      }
    }
  }
  // The next answer of a route, once.
  void answer(const char* method, const char* pathTemplate, const json& body) {
    // The template carries placeholders such as {phone} where the row's path has the real id. The
    // final 1 limits the script to one use, so a later row on the same route gets the cloud's own
    // answer again.
    cloud.script(method, pathTemplate, Answer::json(body), 1);
  }
};

// The rows share the demo account. The current password is planted by the row that changes it, and
// the confirmed address that one row takes away is put back before the e-mail code rows need it.
TEST_F(ServiceRoutes, Account) {
  // An id the cloud does not have to know: reading "acc_x" back shows that the scripted answer was
  // parsed.
  const json account = {{"id", "acc_x"}, {"name", "New"}};
  // Optional proofs that are not given are left out of the body instead of being sent as null or
  // as an empty text: the e-mail change with the address only sends new_email and nothing else.
  // Operations without any input still differ: some POST an empty object, and the row says "{}"
  // for them, while the GET and DELETE rows expect no body.
  check({
      {"update the name",
       [&] { EXPECT_EQ(run(api->updateAccount("Ada")).name(), "Ada"); },
       "PATCH", "/v1/account", R"({"name":"Ada"})"},
      {"date of birth, account at the top level",
       [&] {
         // Here the account's fields are the answer itself, while the cancelled deletion further
         // down wraps them in "account". Both shapes have to be read.
         answer("PUT", "/v1/account/date-of-birth", account);
         EXPECT_EQ(run(api->setDateOfBirth("1990-02-03")).id(), "acc_x");
       },
       "PUT", "/v1/account/date-of-birth", R"({"date_of_birth":"1990-02-03"})"},
      {"cancel a deletion with a code only",
       [&] {
         // support_only stands beside the account object, not inside it, and the account handed
         // back must still show a suspension. The first proof is empty and so is missing from the
         // body, which holds the code alone.
         answer("POST", "/v1/account/deletion/cancel", {{"account", account}, {"support_only", true}});
         EXPECT_TRUE(run(api->cancelAccountDeletion({std::nullopt, "123456"})).suspension());
       },
       "POST", "/v1/account/deletion/cancel", R"({"code":"123456"})"},
      {"preferences go out unchanged",
       [&] { EXPECT_EQ(run(api->updatePreferences({{"theme", "dark"}}))["theme"], "dark"); },
       "PATCH", "/v1/account/preferences", R"({"theme":"dark"})"},
      {"notification settings",
       [&] { EXPECT_EQ(run(api->updateNotificationSettings({{"spent_cents", 5}})).json()["spent_cents"], 5); },
       "PATCH", "/v1/account/notification-settings", R"({"spent_cents":5})"},
      {"push token", [&] { run(api->registerPushToken("linux", "tok")); }, "POST", "/v1/push-tokens",
       R"({"platform":"linux","token":"tok"})"},
      {"legal texts are public", [&] { EXPECT_EQ(run(api->legalDocuments()).size(), 2u); }, "GET", "/v1/legal", "",
       Key::none, false},
      {"sessions", [&] { EXPECT_EQ(run(api->accountSessions())[1].id(), "sess_phone"); }, "GET",
       "/v1/account/sessions", ""},
      {"end one session", [&] { run(api->revokeSession("sess_phone")); }, "DELETE",
       "/v1/account/sessions/sess_phone", ""},
      {"end the others", [&] { EXPECT_EQ(run(api->revokeOtherSessions()), 1); }, "DELETE", "/v1/account/sessions",
       ""},
      {"password",
       [&] {
         // Planted straight into the cloud's account, so that the current password sent below
         // matches the stored one whatever the account began with.
         cloud.accounts().find(fakecloud::kDemoAccountId)->password = "old-secret";
         run(api->changePassword("old-secret", "new-secret-1"));
       },
       "POST", "/v1/account/password", R"({"current_password":"old-secret","new_password":"new-secret-1"})"},
      {"e-mail change with every proof",
       [&] { run(api->requestEmailChange("a@b.test", {"pw", "111111"}, "222222")); }, "POST",
       "/v1/account/email/change",
       R"({"new_email":"a@b.test","password":"pw","code":"111111","current_email_code":"222222"})"},
      {"e-mail change with the address only",
       [&] { run(api->requestEmailChange("a@b.test", {}, std::nullopt)); }, "POST", "/v1/account/email/change",
       R"({"new_email":"a@b.test"})"},
      {"confirm the new address", [&] { EXPECT_FALSE(run(api->confirmEmailChange("123456")).id().empty()); },
       "POST", "/v1/account/email/change/confirm", R"({"code":"123456"})"},
      {"resend the verification",
       [&] {
         // A reference into the stored account, not a copy, so both assignments around the call
         // change what the cloud itself holds.
         auto& verified = cloud.accounts().find(fakecloud::kDemoAccountId)->extra["email_verified"];
         verified = false;
         run(api->resendEmailVerification());
         // The e-mail code further down needs a confirmed address.
         verified = true;
       },
       "POST",
       "/v1/account/verify-email/resend", "{}"},
      {"authenticator set-up", [&] { EXPECT_EQ(run(api->setupTwoFactor()).secret(), "JBFHX9CSUMMI2IFV"); }, "POST",
       "/v1/account/2fa/setup", "{}"},
      {"authenticator on", [&] { run(api->enableTwoFactor("123456")); }, "POST", "/v1/account/2fa/enable",
       R"({"code":"123456"})"},
      {"authenticator off", [&] { run(api->disableTwoFactor("123456")); }, "POST", "/v1/account/2fa/disable",
       R"({"code":"123456"})"},
      {"e-mail code", [&] { run(api->sendEmailTwoFactorCode()); }, "POST", "/v1/account/2fa/email/send", "{}"},
      {"e-mail factor on", [&] { run(api->enableEmailTwoFactor("123456")); }, "POST",
       "/v1/account/2fa/email/enable", R"({"code":"123456"})"},
      {"e-mail factor off", [&] { run(api->disableEmailTwoFactor("123456")); }, "POST",
       "/v1/account/2fa/email/disable", R"({"code":"123456"})"},
      {"passkeys", [&] { EXPECT_TRUE(run(api->passkeys()).empty()); }, "GET", "/v1/account/passkeys", ""},
      {"delete a passkey",
       [&] {
         // The answer is an empty object: the operation has to succeed without reading anything
         // from it.
         answer("DELETE", "/v1/account/passkeys/{passkey}", json::object());
         run(api->deletePasskey("pk_1"));
       },
       "DELETE", "/v1/account/passkeys/pk_1", ""},
  });
}

// Amounts are whole cents and the rows add up: the wallet reads 0, the checkout of 500 answers
// with a page and credits nothing, and the top-up of 700 then leaves a balance of exactly 700.
TEST_F(ServiceRoutes, Billing) {
  // The subscription rows show who supplies the idempotency key. Without one from the caller a
  // fresh key is made, as for auto-renew, renew, extend, upgrade and refund; a key passed in goes
  // out unchanged, so a repeated renewal can be recognised as the same one. An empty coupon is
  // left out of the body of the extension.
  check({
      {"plans are public", [&] { EXPECT_EQ(run(api->plans())[1].id(), "pro"); }, "GET", "/v1/plans", "", Key::none,
       false},
      {"payment options are public", [&] { EXPECT_TRUE(run(api->paymentOptions()).checkout()); }, "GET",
       "/v1/billing/payment-options", "", Key::none, false},
      {"coupon preview", [&] { EXPECT_EQ(run(api->previewCoupon("SAVE10", "pro", "month")).totalCents(), 899); },
       "POST", "/v1/billing/coupons/preview", R"({"code":"SAVE10","plan":"pro","term":"month"})"},
      {"wallet", [&] { EXPECT_EQ(run(api->wallet()).balanceCents(), 0); }, "GET", "/v1/billing/wallet", ""},
      {"wallet activity",
       [&] {
         // The caller names no page size, yet limit=50 is expected in the query: it is the
         // operation's default. An empty nextCursor marks the last page.
         Page<ApiWalletEntry> page = run(api->walletActivity());
         EXPECT_EQ(page.items.at(0).amountCents(), 1000);
         EXPECT_FALSE(page.nextCursor);
       },
       "GET", "/v1/billing/wallet/activity", "", Key::none, true, "limit=50"},
      {"checkout saving the card", [&] { EXPECT_FALSE(run(api->walletCheckout(500, true)).empty()); }, "POST",
       "/v1/billing/wallet/checkout", R"({"amount_cents":500,"save_card":true})"},
      {"checkout without a page in the answer",
       [&] {
         // An answer without an address gives an empty string, not a failure, so callers have to
         // test for it. The body also shows that save_card is sent when true and left out when
         // false.
         answer("POST", "/v1/billing/wallet/checkout", json::object());
         EXPECT_EQ(run(api->walletCheckout(500, false)), "");
       },
       "POST", "/v1/billing/wallet/checkout", R"({"amount_cents":500})"},
      {"top-up with the caller's key",
       [&] { EXPECT_EQ(run(api->topUpWallet(700, "idem_caller", "pm_visa")).balanceCents(), 700); }, "POST",
       "/v1/billing/wallet/topup", R"({"amount_cents":700,"payment_method_id":"pm_visa"})", Key::caller},
      {"cards skip what is not an object",
       [&] {
         // The list holds an object, the text "x" and another object. Two cards come back, so the
         // odd entry is dropped on its own and the one behind it is still read.
         answer("GET", "/v1/billing/payment-methods", {{"payment_methods", {{{"id", "a"}}, "x", {{"id", "b"}}}}});
         EXPECT_EQ(run(api->paymentMethods()).size(), 2u);
       },
       "GET", "/v1/billing/payment-methods", ""},
      {"card set-up", [&] { EXPECT_FALSE(run(api->paymentMethodSetup()).empty()); }, "POST",
       "/v1/billing/payment-methods/setup", "{}"},
      {"default card", [&] { EXPECT_TRUE(run(api->setDefaultPaymentMethod("pm_visa")).at(0).isDefault()); },
       "PATCH", "/v1/billing/payment-methods/pm_visa", R"({"is_default":true})"},
      {"delete a card", [&] { run(api->deletePaymentMethod("pm_visa")); }, "DELETE",
       "/v1/billing/payment-methods/pm_visa", ""},
      {"invoices of one kind", [&] { EXPECT_EQ(run(api->invoices("topup")).at(0).id(), "inv_2"); }, "GET",
       "/v1/billing/invoices", "", Key::none, true, "kind=topup"},
      {"an invoice's PDF",
       [&] {
         // Kept in a variable because begin() and end() in the next line must belong to the same
         // buffer.
         const Bytes pdf = run(api->invoicePdfBytes("inv_2"));
         // rfind with position 0 can match at the start only, so this is a prefix test; the rest
         // of the document is not compared.
         EXPECT_EQ(std::string(pdf.begin(), pdf.end()).rfind("%PDF-1.4\n% ZC-1002\n", 0), 0u);
       },
       "GET", "/v1/billing/invoices/inv_2/pdf", ""},
      {"subscription",
       [&] { EXPECT_EQ(run(api->subscriptionView("ph_work")).json()["subscription"]["term"], "quarter"); }, "GET",
       "/v1/devices/ph_work/subscription", ""},
      {"auto-renew off", [&] { EXPECT_FALSE(run(api->updateSubscription("ph_work", false, std::nullopt)).autoRenew()); },
       "PATCH", "/v1/devices/ph_work/subscription", R"({"auto_renew":false})", Key::fresh},
      {"renew", [&] { EXPECT_EQ(run(api->renewSubscription("ph_work")).id(), "sub_ph_work"); }, "POST",
       "/v1/devices/ph_work/subscription/renew", "", Key::fresh},
      {"renew repeated with the caller's key", [&] { run(api->renewSubscription("ph_work", "idem_caller")); },
       "POST", "/v1/devices/ph_work/subscription/renew", "", Key::caller},
      {"extend with an empty coupon", [&] { run(api->extendSubscription("ph_work", "year", "")); }, "POST",
       "/v1/devices/ph_work/subscription/extend", R"({"term":"year"})", Key::fresh},
      {"upgrade quote", [&] { run(api->upgradeQuote("ph_work")); }, "GET", "/v1/devices/ph_work/subscription/upgrade",
       ""},
      {"upgrade, whatever the answer",
       [&] {
         // None of the usual fields are in this answer and the result is ignored. The row passes
         // as long as reading it does not fail, so the caller does not see an error for an upgrade
         // the service accepted.
         answer("POST", "/v1/devices/{phone}/subscription/upgrade", {{"weird", {1, 2}}});
         run(api->upgradeSubscription("ph_work", "pro"));
       },
       "POST", "/v1/devices/ph_work/subscription/upgrade", R"({"plan_id":"pro"})", Key::fresh},
      {"refund quote", [&] { run(api->refundQuote("ph_work")); }, "GET", "/v1/devices/ph_work/subscription/refund",
       ""},
      {"refund", [&] { run(api->refundSubscription("ph_work", "unused")); }, "POST",
       "/v1/devices/ph_work/subscription/refund", R"({"scope":"unused"})", Key::fresh},
      {"bulk renew, each phone once, terms left out when empty",
       [&] {
         // Three ids go in, but the second "ph_work" is dropped before sending, so the body and
         // the results have two entries in the order of first appearance.
         auto lines = run(api->bulkRenew({"ph_work", "gone", "ph_work"}, "idem_caller", std::nullopt)).results();
         // Guards the indexing below. Inside this lambda an ASSERT leaves only the lambda, so
         // check() still goes on to compare the request.
         ASSERT_EQ(lines.size(), 2u);
         EXPECT_TRUE(lines[0].ok());
         // An unknown phone fails in its own line; the call as a whole still succeeds and the
         // other phone is renewed.
         EXPECT_FALSE(lines[1].ok());
       },
       "POST", "/v1/devices/bulk/renew", R"({"device_ids":["ph_work","gone"]})", Key::caller},
      {"bulk renew with a term and terms",
       [&] { run(api->bulkRenew({"ph_work"}, "idem_caller", "month", {{"ph_work", "year"}})); }, "POST",
       "/v1/devices/bulk/renew", R"({"device_ids":["ph_work"],"term":"month","terms":{"ph_work":"year"}})",
       Key::caller},
  });
}

TEST_F(ServiceRoutes, SharingAndTransfers) {
  // 1893456000 seconds is midnight UTC at the start of 2030, and the extra 5 ms must come out as
  // ".005Z". This proves that the fraction is kept and padded to three digits.
  const Instant end = Instant(std::chrono::seconds(1893456000)) + std::chrono::milliseconds(5);
  // Where a caller gives two alternatives, one wins: an account number replaces the address, and a
  // fixed end replaces the 7 days, so the first row's body has neither email nor expires_in_days.
  // With no end at all, expires_in_days goes out as null, because leaving it out would not say
  // that the share has no end. The rows after it work on the sh_1 made there, which has to exist
  // before it is accepted and left.
  check({
      {"share by account number only",
       [&] { EXPECT_EQ(run(api->createShare("ph_work", {"a@b.test", 123456789012}, {end, 7})).id(), "sh_1"); },
       "POST", "/v1/devices/ph_work/shares", R"({"account_number":123456789012,"expires_at":"2030-01-01T00:00:00.005Z"})",
       Key::fresh},
      {"share by address for some days", [&] { run(api->createShare("ph_work", {"a@b.test", std::nullopt}, {{}, 7})); },
       "POST", "/v1/devices/ph_work/shares", R"({"email":"a@b.test","expires_in_days":7})", Key::fresh},
      {"a share without an end", [&] { run(api->updateShare("ph_work", "sh_1", {})); }, "PATCH",
       "/v1/devices/ph_work/shares/sh_1", R"({"expires_in_days":null})"},
      {"the phone's shares", [&] { EXPECT_EQ(run(api->deviceShares("ph_work")).size(), 2u); }, "GET",
       "/v1/devices/ph_work/shares", ""},
      {"resend", [&] { run(api->resendShareInvite("ph_work", "sh_1")); }, "POST",
       "/v1/devices/ph_work/shares/sh_1/resend", "{}"},
      {"fingerprint with a password",
       [&] { EXPECT_TRUE(run(api->setShareBiometric("ph_work", "sh_1", true, {"pw", std::nullopt})).json().contains("id")); },
       "PUT", "/v1/devices/ph_work/shares/sh_1/biometric", R"({"allowed":true,"password":"pw"})"},
      {"revoke", [&] { run(api->revokeShare("ph_work", "sh_2")); }, "DELETE", "/v1/devices/ph_work/shares/sh_2", "",
       Key::fresh},
      {"accept", [&] { EXPECT_EQ(run(api->acceptShare("sh_1")).id(), "sh_1"); }, "POST", "/v1/shares/sh_1/accept",
       "{}"},
      {"incoming", [&] { EXPECT_TRUE(run(api->incomingShares()).empty()); }, "GET", "/v1/shares", ""},
      {"leave", [&] { run(api->leaveShare("sh_1")); }, "DELETE", "/v1/shares/sh_1", ""},
      {"decline",
       [&] {
         // No row creates sh_9, so the cloud is told what to answer; only the request and the
         // reading of an empty object matter.
         answer("POST", "/v1/shares/{share}/decline", json::object());
         run(api->declineShare("sh_9"));
       },
       "POST", "/v1/shares/sh_9/decline", "{}"},
      {"invitation read without a session", [&] { run(api->shareInvite("inv_1")); }, "GET", "/v1/shares/invites/inv_1",
       "", Key::none, false},
      {"invitation accepted", [&] { EXPECT_EQ(run(api->acceptShareInvite("inv_1")).id(), "sh_inv_1"); }, "POST",
       "/v1/shares/invites/inv_1/accept", "{}"},
      {"bulk share with a fresh key",
       [&] {
         // The repeated phone is sent once and gives one result line. json::array makes the
         // recipients a list even with a single entry. The empty expiry becomes null, and since no
         // key is passed, a fresh one is expected.
         auto lines = run(api->bulkShare({"ph_work", "ph_work"}, json::array({{{"email", "a@b.test"}}}), {},
                                         std::nullopt))
                          .results();
         EXPECT_EQ(lines.size(), 1u);
       },
       "POST", "/v1/devices/bulk/shares",
       R"({"device_ids":["ph_work"],"recipients":[{"email":"a@b.test"}],"expires_in_days":null})", Key::fresh},
      {"offer a transfer, empty message left out",
       [&] {
         // The carry object goes out as given, while the empty message does not appear in the body
         // at all.
         EXPECT_EQ(run(api->offerTransfer("ph_work", {"a@b.test", std::nullopt}, {{"files", true}}, "")).status(),
                   "pending");
       },
       "POST", "/v1/devices/ph_work/transfer", R"({"email":"a@b.test","carry":{"files":true}})", Key::fresh},
      {"incoming transfers", [&] { EXPECT_TRUE(run(api->incomingTransfers()).empty()); }, "GET", "/v1/transfers", ""},
      {"accept a transfer", [&] { EXPECT_EQ(run(api->acceptTransfer("tr_1")).id(), "tr_1"); }, "POST",
       "/v1/transfers/tr_1/accept", "{}"},
      {"decline a transfer",
       [&] {
         // An earlier row has already accepted tr_1, so the answer to declining it is scripted and
         // does not depend on the transfer's state.
         answer("POST", "/v1/transfers/{transfer}/decline", json::object());
         run(api->declineTransfer("tr_1"));
       },
       "POST", "/v1/transfers/tr_1/decline", "{}"},
      {"cancel a transfer",
       [&] {
         // Scripted for the same reason; the path names the phone, not the transfer.
         answer("DELETE", "/v1/devices/{phone}/transfer", json::object());
         run(api->cancelTransfer("ph_work"));
       },
       "DELETE", "/v1/devices/ph_work/transfer", ""},
  });
}

TEST_F(ServiceRoutes, Proxies) {
  // Neither user name nor password is set, and the two routes report that differently: setting a
  // phone's proxy sends the user name as null and leaves the password out, while updating a saved
  // proxy leaves out both.
  const ProxyFields proxy{"socks5", "10.0.0.1", 1080, std::nullopt, std::nullopt};
  // The order matters here. px_1 is saved and then used by ph_work; because of that the update
  // lists one phone, the plain deletion is refused with proxy_in_use, and the deletion with detach
  // releases one phone.
  check({
      {"no proxy yet", [&] { EXPECT_FALSE(run(api->deviceProxy("ph_work"))); }, "GET", "/v1/devices/ph_work/proxy",
       ""},
      {"set by hand, user name null, no password",
       [&] { run(api->setDeviceProxy("ph_work", proxy, {"example.test"})); }, "PUT", "/v1/devices/ph_work/proxy",
       R"({"scheme":"socks5","host":"10.0.0.1","port":1080,"username":null,"bypass":["example.test"]})"},
      {"switched off", [&] { run(api->setDeviceProxyEnabled("ph_work", false)); }, "PATCH",
       "/v1/devices/ph_work/proxy", R"({"enabled":false})"},
      {"save one with a name", [&] { EXPECT_EQ(run(api->createSavedProxy("Home", {"http", "h", 8080, "u", "p"})).id(), "px_1"); },
       "POST", "/v1/proxies", R"({"name":"Home","scheme":"http","host":"h","port":8080,"username":"u","password":"p"})"},
      {"use the saved one", [&] { run(api->useSavedProxy("ph_work", {}, "px_1")); }, "PUT", "/v1/devices/ph_work/proxy",
       R"({"proxy_id":"px_1","bypass":[]})"},
      {"saved list", [&] { EXPECT_EQ(run(api->savedProxies()).size(), 1u); }, "GET", "/v1/proxies", ""},
      {"update lists the phones using it",
       [&] {
         // The answer has two parts, the saved proxy and the phones that use it; the one phone is
         // ph_work, attached two rows earlier.
         auto [saved, phones] = run(api->updateSavedProxy("px_1", "Home", proxy));
         EXPECT_EQ(saved.id(), "px_1");
         EXPECT_EQ(phones.size(), 1u);
       },
       "PATCH", "/v1/proxies/px_1", R"({"name":"Home","scheme":"socks5","host":"10.0.0.1","port":1080})"},
      {"delete without detach sends no query",
       [&] { EXPECT_EQ(failureOf(api->deleteSavedProxy("px_1", false)).code(), "proxy_in_use"); }, "DELETE",
       "/v1/proxies/px_1", ""},
      {"delete with detach", [&] { EXPECT_EQ(run(api->deleteSavedProxy("px_1", true)).size(), 1u); }, "DELETE",
       "/v1/proxies/px_1", "", Key::none, true, "detach=true"},
      {"import",
       [&] {
         // The caller's json keeps its keys sorted, so the body reads host, port, scheme although
         // they are written here in another order. Bodies built from ProxyFields begin with the
         // scheme instead.
         EXPECT_EQ(run(api->importSavedProxies(json::array({{{"scheme", "http"}, {"host", "a"}, {"port", 1}}}))).json()["created"].size(),
                   1u);
       },
       "POST", "/v1/proxies/import", R"({"proxies":[{"host":"a","port":1,"scheme":"http"}]})"},
      {"cleared", [&] { run(api->clearDeviceProxy("ph_work")); }, "DELETE", "/v1/devices/ph_work/proxy", ""},
  });
}

TEST_F(ServiceRoutes, SupportAndNotices) {
  // The last field is unset and must not appear in the body.
  NewTicket ticket{"Slow", "It lags", "performance", "low", "ph_work", std::nullopt};
  // The ticket rows follow one ticket, tk_1, from opening to reopening: it starts with one
  // message, so the reply becomes msg_2. In the rows for read notices, true for all sends only
  // that flag even when ids are given, and a call without arguments sends ids as null.
  check({
      {"open a ticket as JSON", [&] { EXPECT_EQ(run(api->createSupportTicket(ticket, std::nullopt)).id(), "tk_1"); },
       "POST", "/v1/support/tickets",
       R"({"subject":"Slow","body":"It lags","category":"performance","severity":"low","device_id":"ph_work"})"},
      // The new one beside the conversation every account of the double starts with.
      {"tickets", [&] { EXPECT_EQ(run(api->supportTickets()).size(), 2u); }, "GET", "/v1/support/tickets", ""},
      {"one ticket with its messages", [&] { EXPECT_EQ(run(api->supportTicket("tk_1")).messages.size(), 1u); }, "GET",
       "/v1/support/tickets/tk_1", ""},
      {"reply as JSON", [&] { EXPECT_EQ(run(api->replyToSupportTicket("tk_1", "More", std::nullopt)).id(), "msg_2"); },
       "POST", "/v1/support/tickets/tk_1/messages", R"({"body":"More"})"},
      {"read", [&] { run(api->markSupportTicketRead("tk_1")); }, "POST", "/v1/support/tickets/tk_1/read", ""},
      {"rate", [&] { run(api->rateSupportTicket("tk_1", 5)); }, "POST", "/v1/support/tickets/tk_1/rate",
       R"({"score":5})"},
      {"solve", [&] { EXPECT_EQ(run(api->solveSupportTicket("tk_1")).json()["status"], "solved"); }, "POST",
       "/v1/support/tickets/tk_1/solve", ""},
      {"reopen", [&] { run(api->reopenSupportTicket("tk_1")); }, "POST", "/v1/support/tickets/tk_1/reopen", ""},
      {"contact", [&] { EXPECT_EQ(run(api->supportContact())["email"], "support@example.test"); }, "GET",
       "/v1/support/contact", ""},
      {"news, public, lenient",
       [&] {
         // The number 3 among the articles is skipped and the one object is kept. The limit of 20
         // is the operation's default.
         answer("GET", "/v1/news", json::array({{{"id", "a"}}, 3}));
         EXPECT_EQ(run(api->news()).size(), 1u);
       },
       "GET", "/v1/news", "", Key::none, false, "limit=20"},
      {"live incidents from a bare list",
       [&] {
         // The answer is a plain array with no object around it, and its one entry must still be
         // found.
         answer("GET", "/v1/news/live", json::array({{{"slug", "a"}}}));
         EXPECT_EQ(run(api->liveIncidents()).size(), 1u);
       },
       "GET",
       "/v1/news/live", "", Key::none, false},
      {"help index", [&] { EXPECT_EQ(run(api->kbIndex()).at(0)["id"], "start"); }, "GET", "/v1/kb", "", Key::none,
       false},
      {"a public article", [&] { EXPECT_EQ(run(api->requestPublic("/v1/news/post_1"))["post"]["id"], "post_1"); },
       "GET", "/v1/news/post_1", "", Key::none, false},
      {"notifications", [&] { EXPECT_EQ(run(api->notifications(50)).unreadCount, 3); }, "GET", "/v1/notifications",
       "", Key::none, true, "limit=50"},
      {"all read, ids ignored", [&] { run(api->markNotificationsRead(true, std::vector<std::string>{"n1"})); }, "POST",
       "/v1/notifications/read", R"({"all":true})"},
      {"some read", [&] { run(api->markNotificationsRead(false, std::vector<std::string>{"n1"})); }, "POST",
       "/v1/notifications/read", R"({"ids":["n1"]})"},
      {"none given", [&] { run(api->markNotificationsRead()); }, "POST", "/v1/notifications/read",
       R"({"ids":null})"},
      {"release without an architecture", [&] { EXPECT_EQ(run(api->appRelease(std::nullopt)).json()["version"], "1.13.39"); },
       "GET", "/v1/app/release", "", Key::none, false, "platform=linux"},
      {"release for one architecture", [&] { run(api->appRelease("x86_64")); }, "GET", "/v1/app/release", "",
       Key::none, false, "arch=x86_64&platform=linux"},
      {"flags", [&] { EXPECT_EQ(run(api->featureFlags()), std::set<std::string>{"bulk_share"}); }, "GET", "/v1/flags",
       ""},
  });
}

}  // namespace
}  // namespace zelvo::api::test
