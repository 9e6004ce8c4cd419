// The operations whose requests or answers bend the usual rules: merged accounts, bodiless deletes, kept and
// unkept pictures, ICE servers from revalidated regions, refusals read as results, and ids that look like paths.
#include <gtest/gtest.h>

#include <algorithm>

#include "cloud/offer_routes.h"
#include "core/util/debug_log.h"
#include "endpoint_fixture.h"

namespace zelvo::api::test {
namespace {

using fakecloud::Answer;
using nlohmann::json;

// A PNG answer with an etag, which is what lets the client keep the bytes and ask again with
// if-none-match.
Answer picture(std::string bytes, std::string etag) {
  Answer answer;
  answer.body = std::move(bytes);
  answer.contentType = "image/png";
  return answer.withEtag(std::move(etag));
}

TEST_F(Endpoints, AccountKeysBesideTheAccountAreMerged) {
  struct Case {
    const char* name;
    json answer;
    bool supportOnly;
    std::int64_t passkeys;
  };
  // Keys next to the account object fill in what the account itself lacks. They don't replace a
  // value inside it, so support_only stays false in the second case, and a null isn't copied. If
  // "account" isn't an object, the whole answer is read as the account, which is how the last case
  // gets its 3 passkeys.
  const Case cases[] = {
      {"beside only", {{"account", {{"id", "a"}}}, {"support_only", true}, {"passkey_count", 2}}, true, 2},
      {"inside wins", {{"account", {{"id", "a"}, {"support_only", false}}}, {"support_only", true}}, false, 0},
      {"null beside is not copied", {{"account", {{"id", "a"}}}, {"passkey_count", nullptr}}, false, 0},
      {"no account object: the top level, nothing merged", {{"id", "a"}, {"account", "x"}, {"passkey_count", 3}},
       false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cloud.script("GET", "/v1/account", Answer::json(c.answer), 1);
    ApiAccount account = run(api->account());
    EXPECT_EQ(account.id(), "a");
    // A suspension is present exactly when support_only ends up true after the merge.
    EXPECT_EQ(account.suspension().has_value(), c.supportOnly);
    EXPECT_EQ(account.passkeyCount(), c.passkeys);
  }
  // Other account answers are read as they come.
  cloud.script("PATCH", "/v1/account", Answer::json({{"account", {{"id", "b"}}}, {"support_only", true}}), 1);
  EXPECT_FALSE(run(api->updateAccount("x")).suspension());
}

TEST_F(Endpoints, AccountDeletionProofs) {
  struct Case {
    const char* name;
    IdentityProof proof;
    const char* body;
  };
  // An empty password counts as none, and with no code either the request has no body at all, not
  // an empty object. The texts are compared as they are, so the password has to come before the
  // code.
  const Case cases[] = {
      {"empty password, no code: no body", {"", std::nullopt}, ""},
      {"password before code", {"pw-1", "123456"}, R"({"password":"pw-1","code":"123456"})"},
      {"code only", {std::nullopt, "123456"}, R"({"code":"123456"})"},
  };
  // Emptied before the loop, because all three proofs, two of them without a password, must be
  // accepted for this one account.
  cloud.accounts().find(fakecloud::kDemoAccountId)->password = "";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ApiAccountDeletion deletion = run(api->deleteAccount(c.proof));
    EXPECT_TRUE(deletion.purgeAt());
    EXPECT_EQ(cloud.requestsTo("DELETE", "/v1/account").back().body, c.body);
  }
  EXPECT_TRUE(run(api->cancelAccountDeletion({})).json().contains("id"));
  EXPECT_EQ(cloud.requests().back().body, "");
  // The cancellation above already took the deletion back, so a second one has nothing to cancel
  // and is refused.
  EXPECT_EQ(failureOf(api->cancelAccountDeletion({})).code(), "deletion_not_scheduled");
}

TEST_F(Endpoints, AvatarIsKeptUntilChanged) {
  EXPECT_EQ(run(api->avatar()), std::nullopt);  // none yet: 204
  run(api->uploadAvatar(UploadSource::bytes("me.jpg", bytesOf("JPEGDATA")), "image/jpeg"));
  const auto upload = cloud.requestsTo("POST", "/v1/account/avatar").back();
  // The upload is a multipart form: the part needs the field name, the file name and the type the
  // caller gave.
  EXPECT_NE(upload.body.find("name=\"avatar\"; filename=\"me.jpg\"\r\nContent-Type: image/jpeg"), std::string::npos);

  EXPECT_EQ(run(api->avatar()), bytesOf("JPEGDATA"));
  EXPECT_EQ(run(api->avatar()), bytesOf("JPEGDATA"));  // a 304 gives the kept bytes
  // The second read still asks the service and sends the etag of the kept picture. Only the bytes
  // are spared, not the request.
  EXPECT_TRUE(cloud.requests().back().header("if-none-match"));
  EXPECT_EQ(cloud.requests().back().header("accept"), "image/jpeg");

  // A failed upload still forgets the kept picture.
  cloud.script("POST", "/v1/account/avatar", Answer::error(413, "too_large", "Too large."), 1);
  // The refusal is scripted, so the fake cloud still has the first picture. The client can't tell
  // from a failure whether the picture changed, so it drops its copy and the next read is a full
  // one.
  EXPECT_EQ(failureOf(api->uploadAvatar(UploadSource::bytes("me.jpg", bytesOf("X")), "image/jpeg")).status(), 413);
  EXPECT_EQ(run(api->avatar()), bytesOf("JPEGDATA"));
  EXPECT_FALSE(cloud.requests().back().header("if-none-match"));

  run(api->deleteAvatar());
  EXPECT_EQ(run(api->avatar()), std::nullopt);
  // Deleting drops the kept copy as well; otherwise this read would offer an etag for a picture
  // that no longer exists.
  EXPECT_FALSE(cloud.requests().back().header("if-none-match"));
  // A 200 without bytes is a failure, unlike the 204 above, which means there is no picture.
  cloud.script("GET", "/v1/account/avatar", picture("", "\"e\""), 1);
  EXPECT_EQ(failureOf(api->avatar()).code(), "empty_image");
}

TEST_F(Endpoints, PreferencesAreRevalidated) {
  EXPECT_EQ(run(api->preferences())["theme"], "system");
  EXPECT_EQ(run(api->preferences())["theme"], "system");
  EXPECT_TRUE(cloud.requests().back().header("if-none-match"));
  // Both reads went to the service: kept preferences are checked again and not simply reused.
  EXPECT_EQ(cloud.requestsTo("GET", "/v1/account/preferences").size(), 2u);
}

TEST_F(Endpoints, RegionsKeepTheirIceServers) {
  // Nothing is known before regions have been read, which differs from the empty list at the end
  // of this test.
  EXPECT_FALSE(api->iceServers());
  // The entry "stun:b" isn't an object and is left out, while the valid entry before it is kept.
  cloud.script("GET", "/v1/regions",
               Answer::json({{"regions", json::array()}, {"ice_servers", {{{"urls", "stun:a"}}, "stun:b"}}}), 1);
  run(api->regions());
  ASSERT_TRUE(api->iceServers());
  EXPECT_EQ(*api->iceServers(), std::vector<json>{json({{"urls", "stun:a"}})});

  cloud.script("GET", "/v1/regions", Answer::json({{"regions", {{{"code", "eu"}}}}}), 1);
  EXPECT_EQ(run(api->regions()).at(0).code(), "eu");
  // An answer without ice_servers removes the ones held from the answer before, so stale servers
  // aren't used.
  EXPECT_FALSE(api->iceServers());

  // A 304 replays the kept answer, and its servers are taken again.
  const Instant now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
  // Puts an answer straight into the client's store, so the 304 below has something to replay and
  // the etag sent can be told by its value, "r9".
  api->keptAnswers().keep("", "/v1/regions",
                          KeptAnswer{"\"r9\"", R"({"regions":[],"ice_servers":[{"urls":"stun:kept"}]})", now, {}});
  cloud.script("GET", "/v1/regions", Answer::empty(304), 1);
  EXPECT_TRUE(run(api->regions()).empty());
  EXPECT_EQ(cloud.requests().back().header("if-none-match"), "\"r9\"");
  ASSERT_TRUE(api->iceServers());
  EXPECT_EQ(api->iceServers()->at(0)["urls"], "stun:kept");

  // A list holding nothing usable gives an empty list, not an absent one. The regions key is
  // missing here as well, and that doesn't fail the call.
  cloud.script("GET", "/v1/regions", Answer::json({{"ice_servers", {"x"}}}), 1);
  run(api->regions());
  EXPECT_EQ(api->iceServers(), std::vector<json>{});
}

TEST_F(Endpoints, OffersReadAMissingRouteAsNone) {
  EXPECT_EQ(run(api->offers()).size(), fakecloud::seededOffers().size());  // the double's own list
  cloud.script("GET", "/v1/billing/offers", Answer::error(404, "unknown", "Not found."), 1);
  EXPECT_TRUE(run(api->offers()).empty());  // a service without the route
  // For offers both kinds of 404 mean none, with the code "not_found" or another. Any code will
  // not do for other statuses: the 403 below still reaches the caller.
  cloud.script("GET", "/v1/billing/offers", Answer::error(404, "not_found", "No."), 1);
  EXPECT_TRUE(run(api->offers()).empty());
  cloud.script("GET", "/v1/billing/offers", Answer::json({{"offers", {{{"id", "o"}, {"plan", "pro"}}}}}), 1);
  EXPECT_EQ(run(api->offers()).size(), 1u);
  cloud.script("GET", "/v1/billing/offers", Answer::error(403, "forbidden", "No."), 1);
  EXPECT_EQ(failureOf(api->offers()).status(), 403);
}

TEST_F(Endpoints, StrictListsFailOnAStrayElement) {
  // One bad element fails the whole list, so a caller can't mistake a shortened list for a
  // complete one. ICE servers are read more loosely, where a bad entry is skipped. A null list, as
  // for the shares below, still reads as empty.
  cloud.script("GET", "/v1/billing/invoices", Answer::json({{"invoices", {{{"id", "i"}}, "x"}}}), 1);
  EXPECT_THROW(run(api->invoices()), JsonTypeError);
  cloud.script("GET", "/v1/shares", Answer::json({{"shares", nullptr}}), 1);
  EXPECT_TRUE(run(api->incomingShares()).empty());
  cloud.script("GET", "/v1/support/tickets", Answer::json({{"tickets", {1}}}), 1);
  EXPECT_THROW(run(api->supportTickets()), JsonTypeError);
}

// Each call is a new attempt to pay, so it needs its own key; with a shared one the second renewal
// could be answered as a repeat of the first.
TEST_F(Endpoints, MoneyMovesGetAFreshKeyPerAttempt) {
  run(api->renewSubscription("ph_work"));
  run(api->renewSubscription("ph_work"));
  auto sent = cloud.requestsTo("POST", "/v1/devices/{phone}/subscription/renew");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
}

TEST_F(Endpoints, ClearingAProxyFallsBackOnlyWithoutTheRoute) {
  struct Case {
    const char* name;
    Answer refusal;
    bool fallsBack;
  };
  // The client tries DELETE first and falls back to PUT only if the service seems to lack that
  // route: a 405, or a 404 with no error body. A 404 that carries the code not_found comes from
  // the route itself, so it is passed on, as is a 500.
  const Case cases[] = {
      {"405", Answer::empty(405), true},
      {"missing route", Answer::empty(404), true},
      {"404 not_found", Answer::error(404, "not_found", "No proxy."), false},
      {"500", Answer::error(500, "internal", "Oops."), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must see only its own requests, since the number sent by PUT is what tells the
    // outcomes apart.
    cloud.clearRequests();
    cloud.script("DELETE", "/v1/devices/{phone}/proxy", c.refusal, 1);
    cloud.script("PUT", "/v1/devices/{phone}/proxy", Answer::json({{"applied", true}, {"from", "put"}}), 1);
    if (c.fallsBack) {
      EXPECT_EQ(run(api->clearDeviceProxy("ph_work")).json()["from"], "put");
      // The fallback clears the proxy by storing an empty one: blank scheme and host, port 0 and
      // no bypass entries.
      EXPECT_EQ(only("PUT", "/v1/devices/{phone}/proxy").body,
                R"({"scheme":"","host":"","port":0,"bypass":[]})");
    } else {
      EXPECT_EQ(failureOf(api->clearDeviceProxy("ph_work")).status(), c.refusal.status);
      EXPECT_TRUE(cloud.requestsTo("PUT", "/v1/devices/{phone}/proxy").empty());
    }
    // Cases that don't fall back leave the PUT answer unused, and it would otherwise wait for a
    // later case.
    cloud.clearScripts();
  }
}

TEST_F(Endpoints, ProxyAnswersWithoutTheirObject) {
  // A missing proxy and a null one both mean that the phone has none. A value of another type,
  // such as the string scripted after the loop, is an error.
  const std::pair<json, bool> phones[] = {{json::object(), false}, {{{"proxy", nullptr}}, false},
                                          {{{"proxy", {{"host", "h"}}}}, true}};
  for (const auto& [answer, some] : phones) {
    cloud.script("GET", "/v1/devices/{phone}/proxy", Answer::json(answer), 1);
    EXPECT_EQ(run(api->deviceProxy("ph_work")).has_value(), some) << answer.dump();
  }
  cloud.script("GET", "/v1/devices/{phone}/proxy", Answer::json({{"proxy", "h"}}), 1);
  EXPECT_THROW(run(api->deviceProxy("ph_work")), JsonTypeError);

  // This answer lacks the proxy itself. The saved proxy then reads as an empty object, and the
  // phones that use it are still returned.
  cloud.script("PATCH", "/v1/proxies/{proxy}", Answer::json({{"devices", {{{"device_id", "ph_work"}}}}}), 1);
  auto [saved, phonesUsing] = run(api->updateSavedProxy("px", "n", {"http", "h", 1, std::nullopt, std::nullopt}));
  EXPECT_TRUE(saved.json().empty());
  EXPECT_EQ(phonesUsing.size(), 1u);
}

TEST_F(Endpoints, AttachmentsAndDocuments) {
  // The same server under another host name. The client has to treat it as a foreign host, yet the
  // fake cloud still records what was sent there.
  const std::string other = "http://localhost:" + std::to_string(cloud.port());
  run(api->createSupportTicket({"S", "B", "c", "low", std::nullopt, "inv_1"},
                               CloudPhoneApi::Attachment{UploadSource::bytes("a.png", bytesOf("PNGDATA")), "image/png"}));
  const auto created = cloud.requestsTo("POST", "/v1/support/tickets").back();
  // A ticket with a file goes out as a multipart form, and without an idempotency key.
  EXPECT_FALSE(created.header("idempotency-key"));
  EXPECT_NE(created.body.find("name=\"invoice_id\"\r\n\r\ninv_1"), std::string::npos);
  EXPECT_NE(created.body.find("name=\"attachment\"; filename=\"a.png\"\r\nContent-Type: image/png"), std::string::npos);

  // By id on the API: kept and revalidated, with the bearer.
  EXPECT_EQ(run(api->supportAttachment("tk_1", "att_1", "")), bytesOf("PNGDATA"));
  EXPECT_EQ(cloud.requests().back().bearer(), bearer());
  EXPECT_EQ(cloud.requests().back().header("accept"), "image/png, image/jpeg, image/webp, image/*");
  EXPECT_EQ(run(api->supportAttachment("tk_1", "att_1", "")), bytesOf("PNGDATA"));
  // The picture fetched by id was kept, so the second read sends its etag.
  EXPECT_TRUE(cloud.requests().back().header("if-none-match"));

  // A relative address is on the API; an absolute one on another host gets no credentials.
  run(api->supportAttachment("tk_1", "", "/v1/support/tickets/tk_1/attachments/att_1"));
  EXPECT_EQ(cloud.requests().back().path, "/v1/support/tickets/tk_1/attachments/att_1");
  // Fetched by address, the picture is read in full although the same one is kept under its id.
  EXPECT_FALSE(cloud.requests().back().header("if-none-match"));
  // Bytes that differ from the stored file show that the result really came from this request and
  // not from a kept copy.
  cloud.script("GET", "/v1/support/tickets/{ticket}/attachments/{attachment}", picture("ELSEWHERE", "\"o\""), 1);
  EXPECT_EQ(run(api->supportAttachment("tk_1", "", other + "/v1/support/tickets/tk_1/attachments/att_1")),
            bytesOf("ELSEWHERE"));
  // Neither the bearer nor the device id may go to another host, or whoever runs that host could
  // act for the account.
  EXPECT_FALSE(cloud.requests().back().bearer());
  EXPECT_FALSE(cloud.requests().back().header("x-device-id"));

  // Documents are never kept.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(run(api->supportDocument("tk_1", "att_1", "")), bytesOf("PNGDATA"));
    EXPECT_FALSE(cloud.requests().back().header("if-none-match"));
    EXPECT_EQ(cloud.requests().back().header("accept"), "*/*");
  }
  EXPECT_EQ(failureOf(api->supportDocument("tk_1", "nope", "")).status(), 404);

  const auto reply = run(api->replyToSupportTicket(
      "tk_1", "see", CloudPhoneApi::Attachment{UploadSource::bytes("b.txt", bytesOf("T")), "text/plain"}));
  // The ticket's own file is att_1, so the file sent with the reply is the second.
  EXPECT_EQ(reply.json()["attachment"]["id"], "att_2");
}

TEST_F(Endpoints, NotificationCountsAndFlags) {
  cloud.script("GET", "/v1/notifications",
               Answer::json({{"notifications",
                              {{{"id", "1"}}, {{"id", "2"}, {"read_at", "2026-01-01T00:00:00Z"}}, {{"id", "3"}, {"read_at", "soon"}}}}}),
               1);
  NotificationPage page = run(api->notifications(0));
  // A limit of 0 is sent as it is, not taken for "no limit given" and dropped.
  EXPECT_EQ(cloud.requests().back().query, "limit=0");
  EXPECT_EQ(page.notifications.size(), 3u);
  // Entry 1 has no read time and the "soon" of entry 3 isn't a time, so both count as unread; only
  // entry 2 counts as read.
  EXPECT_EQ(page.unreadCount, 2);

  // A flag is on only if its value is the boolean true: the number 1 and the string "true" don't
  // count. Flags that come as a list, or not at all, turn nothing on.
  const std::pair<json, std::set<std::string>> flags[] = {
      {{{"flags", {{"a", true}, {"b", false}, {"c", 1}, {"d", "true"}}}}, {"a"}},
      {{{"flags", {"a"}}}, {}},
      {json::object(), {}},
  };
  for (const auto& [answer, on] : flags) {
    cloud.script("GET", "/v1/flags", Answer::json(answer), 1);
    EXPECT_EQ(run(api->featureFlags()), on) << answer.dump();
  }
}

TEST_F(Endpoints, IdsThatLookLikePathsStayOneSegment) {
  const std::string id = "../x?y";
  // The slash becomes %2F and the question mark %3F, while the dots may stay. Left as they are,
  // they would lead out of the collection and start a query, so the request would reach another
  // route.
  const std::string encoded = "..%2Fx%3Fy";
  struct Case {
    std::function<void()> call;
    const char* method;
    const char* pathTemplate;
    std::string path;
  };
  // The calls are wrapped in functions so that each runs inside the loop, after the request list
  // is cleared. None of these ids exists, so failureOf takes the expected refusal, which doesn't
  // matter here; only the request is checked.
  const Case cases[] = {
      {[&] { failureOf(api->revokeSession(id)); }, "DELETE", "/v1/account/sessions/{session}",
       "/v1/account/sessions/" + encoded},
      {[&] { failureOf(api->deletePasskey(id)); }, "DELETE", "/v1/account/passkeys/{passkey}",
       "/v1/account/passkeys/" + encoded},
      {[&] { failureOf(api->deletePaymentMethod(id)); }, "DELETE", "/v1/billing/payment-methods/{method}",
       "/v1/billing/payment-methods/" + encoded},
      {[&] { failureOf(api->acceptShare(id)); }, "POST", "/v1/shares/{share}/accept",
       "/v1/shares/" + encoded + "/accept"},
      {[&] { failureOf(api->shareInvite(id)); }, "GET", "/v1/shares/invites/{code}", "/v1/shares/invites/" + encoded},
      {[&] { failureOf(api->acceptTransfer(id)); }, "POST", "/v1/transfers/{transfer}/accept",
       "/v1/transfers/" + encoded + "/accept"},
      {[&] { failureOf(api->deleteSavedProxy(id, false)); }, "DELETE", "/v1/proxies/{proxy}",
       "/v1/proxies/" + encoded},
      {[&] { failureOf(api->supportTicket(id)); }, "GET", "/v1/support/tickets/{ticket}",
       "/v1/support/tickets/" + encoded},
      {[&] { failureOf(api->supportDocument(id, id, "")); }, "GET",
       "/v1/support/tickets/{ticket}/attachments/{attachment}",
       "/v1/support/tickets/" + encoded + "/attachments/" + encoded},
      {[&] { failureOf(api->subscriptionView(id)); }, "GET", "/v1/devices/{phone}/subscription",
       "/v1/devices/" + encoded + "/subscription"},
      {[&] { failureOf(api->revokeShare("ph_work", id)); }, "DELETE", "/v1/devices/{phone}/shares/{share}",
       "/v1/devices/ph_work/shares/" + encoded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    cloud.clearRequests();
    c.call();
    const auto sent = only(c.method, c.pathTemplate);
    EXPECT_EQ(sent.path, c.path);
    // An unencoded question mark would show up here, with "y" as the query.
    EXPECT_TRUE(sent.query.empty());
    // The fake cloud decodes the path parameters, and each must give back the exact id. The one
    // exception is the ordinary phone id in the share case.
    for (const auto& [name, value] : sent.params) {
      if (name != "phone" || value != "ph_work") {
        EXPECT_EQ(value, id) << name;
      }
    }
  }
}

TEST_F(Endpoints, SecretsStayOutOfTheLog) {
  // Declared before the sink that writes to it, so it is destroyed after the sink's handle.
  std::vector<std::string> lines;
  auto sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  CloudPhoneApi::Options nowhere;
  // Nothing listens here, so each call fails before any answer and logs that it couldn't be sent.
  // That log line is where a body or its values could slip through.
  nowhere.baseUrl = "http://127.0.0.1:1";
  CloudPhoneApi unreachable(std::move(nowhere));
  // The passwords and the payment method all contain the word "Secret", so one search finds any of
  // them. The code is digits only and is searched for by itself.
  failureOf(unreachable.changePassword("old-Secret-1", "new-Secret-2"));
  failureOf(unreachable.deleteAccount({"pw-Secret-3", "987654"}));
  failureOf(unreachable.topUpWallet(100, "k", "pm_Secret-4"));
  // Each failure was logged, so the lines looked at below are the ones that could have leaked.
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(),
                    [](const std::string& line) { return line.find(" could not be sent: ") != std::string::npos; }),
      3)
      << ::testing::PrintToString(lines);
  // Looks through every captured line, not just the three failures counted above.
  for (const std::string& line : lines)
    for (const char* secret : {"Secret", "987654"}) EXPECT_EQ(line.find(secret), std::string::npos) << line;
}

}  // namespace
}  // namespace zelvo::api::test
