// Stream session and phone routes: paths, bodies, keys and how answers are read.
#include <gtest/gtest.h>

#include <algorithm>

#include "cloud/offer_routes.h"
#include "core/api/webrtc/stream_ticket_keeper.h"
#include "core/util/debug_log.h"
#include "endpoint_fixture.h"

namespace zelvo::api::test {
namespace {

using fakecloud::Answer;
using nlohmann::json;

// Two asks for the same phone must make two sessions. They differ in their idempotency key,
// without which the second could be taken for a repeat of the first.
TEST_F(Endpoints, StreamSessionsCarryFreshKeysAndEncodedIds) {
  ApiStreamSession first = run(StreamTicketKeeper::ask(*api, "ph_work"));
  ApiStreamSession second = run(StreamTicketKeeper::ask(*api, "ph_work"));
  EXPECT_NE(first.sessionId(), second.sessionId());
  auto sent = cloud.requestsTo("POST", "/v1/devices/{phone}/sessions");
  ASSERT_EQ(sent.size(), 2u);
  // An ordinary session is asked for with no body at all; only the background kind further down
  // sends one.
  EXPECT_TRUE(sent[0].body.empty());
  ASSERT_TRUE(sent[0].header("idempotency-key"));
  EXPECT_NE(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));

  ApiStreamSession background = run(StreamTicketKeeper::ask(*api, "ph_work", StreamSessionKind::background));
  EXPECT_EQ(cloud.requestsTo("POST", "/v1/devices/{phone}/sessions").back().json(), json({{"background", true}}));
  EXPECT_TRUE(cloud.streams().find(background.sessionId())->background);

  // The answer is scripted because the phone id here is made up to hold a slash. Encoded as %2F,
  // the slash stays inside the id's own path segment instead of splitting it in two.
  cloud.script("POST", "/v1/devices/{phone}/sessions", Answer::json({{"session_id", "s"}}), 1);
  run(StreamTicketKeeper::ask(*api, "a/b"));
  EXPECT_EQ(cloud.requests().back().path, "/v1/devices/a%2Fb/sessions");
}

TEST_F(Endpoints, ReissuedTicketNamesTheSessionAskedFor) {
  // One answer leaves the session id out and the other names a different session. In both cases
  // the result must carry the id the caller asked for, while the ticket comes from the answer.
  const json answers[] = {{{"ticket", "t2"}, {"gateway_url", "ws://127.0.0.1:1"}},
                          {{"session_id", "other"}, {"ticket", "t2"}, {"gateway_url", "ws://127.0.0.1:1"}}};
  for (const json& answer : answers) {
    SCOPED_TRACE(answer.dump());
    cloud.script("POST", "/v1/sessions/{session}/ticket", Answer::json(answer), 1);
    ApiStreamSession session = run(api->reissueStreamTicket("s 1/x"));
    EXPECT_EQ(session.sessionId(), "s 1/x");
    EXPECT_EQ(session.ticket(), "t2");
    EXPECT_EQ(cloud.requests().back().path, "/v1/sessions/s%201%2Fx/ticket");
    // Unlike opening a session, asking for a new ticket carries no idempotency key.
    EXPECT_FALSE(cloud.requests().back().header("idempotency-key"));
  }
  ApiStreamSession held = run(StreamTicketKeeper::ask(*api, "ph_work"));
  EXPECT_NO_THROW(run(api->closeStreamSession(held.sessionId())));
  // Once closed, the session can't be given a new ticket, and the refusal reaches the caller as an
  // ordinary failure.
  EXPECT_EQ(failureOf(api->reissueStreamTicket(held.sessionId())).code(), "not_found");
}

TEST_F(Endpoints, WarmingNeverFails) {
  std::vector<std::string> lines;
  auto sink = addDebugLogSink([&](const std::string& line) { lines.push_back(line); });
  // The one-shot 503 meets the first warming call. Any answer shows that the connection is open,
  // so a server error is neither thrown nor logged.
  cloud.script("GET", "/healthz", Answer::empty(503), 1);
  run(api->warmConnection());
  run(api->preconnect());
  // One request from warmConnection and four from preconnect.
  EXPECT_EQ(cloud.requestsTo("GET", "/healthz").size(), 5u);
  EXPECT_TRUE(lines.empty());

  // With nothing listening at this address the connections fail outright. The calls still return
  // normally, and the failures show only as log lines: one for warming and four for opening ahead,
  // one per attempted connection.
  CloudPhoneApi::Options nowhere;
  nowhere.baseUrl = "http://127.0.0.1:1";
  CloudPhoneApi unreachable(std::move(nowhere));
  run(unreachable.warmConnection());
  run(unreachable.preconnect());
  auto count = [&](std::string_view start) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
  };
  EXPECT_EQ(count("api: connection not warmed ("), 1);
  EXPECT_EQ(count("api: connection not opened ahead ("), 4);
}

TEST_F(Endpoints, PhonesArePagedAndRead) {
  // The server's page is smaller than the 100 the client asks for, so the first answer has to come
  // with a cursor to the rest.
  cloud.phones().setPageSize(5);
  Page<ApiDevice> first = run(api->devices(std::nullopt));
  EXPECT_EQ(cloud.requests().back().query, "limit=100");
  ASSERT_EQ(first.items.size(), 5u);
  EXPECT_EQ(first.items.front().id(), "ph_work");
  ASSERT_TRUE(first.nextCursor);
  Page<ApiDevice> second = run(api->devices(first.nextCursor));
  EXPECT_EQ(cloud.requests().back().query, "cursor=" + *first.nextCursor + "&limit=100");
  EXPECT_NE(second.items.front().id(), first.items.front().id());

  // A list with a stray element, here the number 5 after a valid phone, fails as a whole instead
  // of dropping the element. A null list, scripted next, reads as empty.
  cloud.script("GET", "/v1/devices", Answer::json({{"devices", {{{"id", "a"}}, 5}}}), 1);
  EXPECT_THROW(run(api->devices(std::nullopt)), JsonTypeError);
  cloud.script("GET", "/v1/devices", Answer::json({{"devices", nullptr}}), 1);
  EXPECT_TRUE(run(api->devices(std::nullopt)).items.empty());

  EXPECT_EQ(run(api->device("ph_social")).device().name(), "Social media");
  EXPECT_TRUE(failureOf(api->device("nope")).isDeviceNotFound());
}

TEST_F(Endpoints, NewPhoneBodies) {
  struct Case {
    const char* name;
    const char* offer;
    const char* coupon;
    bool autoRenew;
    std::string body;
  };
  // Bodies are compared as text, so the order of the keys counts too. An offer replaces both the
  // term and the coupon, an empty offer or coupon is left out, and auto_renew is written only when
  // it is off.
  const Case cases[] = {
      {"offer wins over term and coupon", "off_1", "SAVE", true,
       R"({"plan":"pro","region":"eu-west","android_version":"Android 14","offer":"off_1","name":"Mine"})"},
      {"empty offer: term and coupon", "", "SAVE", true,
       R"({"plan":"pro","region":"eu-west","android_version":"Android 14","term":"month","name":"Mine","coupon":"SAVE"})"},
      {"auto-renew off, empty coupon", "", "", false,
       R"({"plan":"pro","region":"eu-west","android_version":"Android 14","term":"month","name":"Mine","auto_renew":false})"},
  };
  NewPhoneOrder order;
  order.plan = "pro";
  order.region = "eu-west";
  order.androidVersion = "Android 14";
  order.name = "Mine";
  order.term = "month";
  cloud.billing().credit(std::string(fakecloud::kDemoAccountId), 10000);
  // Puts the offer that the first case orders by id into the fake cloud's list.
  fakecloud::offersOf(cloud).push_back({{"id", "off_1"}, {"plan", "pro"}, {"hours", 72}, {"price_cents", 0}});
  int attempt = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    order.offer = c.offer;
    order.coupon = c.coupon;
    order.autoRenew = c.autoRenew;
    // The caller owns the key and it must go out unchanged. A new one per case, idem_caller_1 to
    // idem_caller_3, keeps an order from being taken for a repeat of the one before.
    const std::string key = "idem_caller_" + std::to_string(++attempt);
    ApiDevice made = run(api->createDevice(order, key));
    auto sent = cloud.requestsTo("POST", "/v1/devices").back();
    EXPECT_EQ(sent.body, c.body);
    EXPECT_EQ(sent.header("idempotency-key"), key);
    EXPECT_EQ(made.name(), "Mine");
  }
  // An id at the top level isn't enough to make a phone: the answer is refused with a type error.
  cloud.script("POST", "/v1/devices", Answer::json({{"id", "x"}}), 1);
  EXPECT_THROW(run(api->createDevice(order, "k")), JsonTypeError);
}
TEST_F(Endpoints, StreamSettingsBodies) {
  struct Case {
    const char* name;
    bool clear;          // both quality and resolution
    const char* quality;  // none when null
    std::int64_t width;   // none when 0
    std::int64_t height;  // none when 0
    std::string body;
  };
  // Clearing beats a value set in the same change, so the first case sends nulls although quality
  // and size are filled in. A resolution needs both sides: a width of 1080 alone is dropped, and
  // the request still goes out with an empty object.
  const Case cases[] = {
      {"clears send nulls", true, "high", 1080, 1920, R"({"stream_quality":null,"resolution":null})"},
      {"quality and size", false, "high", 1080, 1920,
       R"({"stream_quality":"high","resolution":{"width":1080,"height":1920}})"},
      {"width without height", false, nullptr, 1080, 0, "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StreamSettingsChange change;
    change.clearQuality = change.clearResolution = c.clear;
    if (c.quality) change.quality = c.quality;
    if (c.width) change.width = c.width;
    if (c.height) change.height = c.height;
    EXPECT_EQ(run(api->updateDeviceStream("ph_work", change)).id(), "ph_work");
    EXPECT_EQ(cloud.requestsTo("PATCH", "/v1/devices/{phone}").back().body, c.body);
  }
  // The caller names only the profile; the client adds the two true flags itself.
  run(api->applyDeviceProfile("ph_work", "pixel-8"));
  EXPECT_EQ(cloud.requests().back().body, R"({"model_profile":"pixel-8","model_on_device":true,"restart":true})");
  EXPECT_EQ(run(api->deviceProfiles()).size(), 2u);
}

TEST_F(Endpoints, PowerLockAndReset) {
  EXPECT_NO_THROW(run(api->stopDevice("ph_work")));
  EXPECT_EQ(cloud.phones().find(fakecloud::kDemoAccountId, "ph_work")->value("state", ""), "offline");
  EXPECT_TRUE(only("POST", "/v1/devices/{phone}/stop").header("idempotency-key"));

  EXPECT_TRUE(run(api->lockDevice("ph_work")));
  // Only a real false reads as not locked. A missing value or a string such as "no" counts as
  // locked, as does the plain answer above.
  const std::pair<json, bool> locks[] = {
      {json::object(), true}, {{{"locked", false}}, false}, {{{"locked", "no"}}, true}};
  for (const auto& [answer, locked] : locks) {
    cloud.script("POST", "/v1/devices/{phone}/lock", Answer::json(answer), 1);
    EXPECT_EQ(run(api->lockDevice("ph_work")), locked) << answer.dump();
  }
  EXPECT_EQ(run(api->resetDevice("ph_work", ResetMode::factory)), ResetMode::factory);
  EXPECT_EQ(cloud.requests().back().body, R"({"mode":"factory"})");
  // The mode the service reports wins over the one asked for: factory was requested, soft was
  // answered, and soft is returned.
  cloud.script("POST", "/v1/devices/{phone}/reset", Answer::json({{"mode", "soft"}}), 1);
  EXPECT_EQ(run(api->resetDevice("ph_work", ResetMode::factory)), ResetMode::soft);
}

TEST_F(Endpoints, BulkPowerSendsEachPhoneOnce) {
  // The repeated ph_work is sent once, at its first place, so four ids become three. The phone
  // that doesn't exist is still sent, and the service answers for it.
  ApiBulkPower result = run(api->bulkPower(PowerAction::stop, {"ph_work", "ph_social", "ph_work", "gone"}, "idem_b"));
  auto sent = only("POST", "/v1/devices/bulk/power");
  EXPECT_EQ(sent.body, R"({"action":"stop","device_ids":["ph_work","ph_social","gone"]})");
  EXPECT_EQ(sent.header("idempotency-key"), "idem_b");
  auto lines = result.results();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].ok());
  EXPECT_EQ(lines[0].state(), "offline");
  // One phone's refusal doesn't fail the call. It is the third line of the result, in the order of
  // the ids sent, with its own error code.
  EXPECT_FALSE(lines[2].ok());
  EXPECT_EQ(lines[2].error().code(), "device_not_found");
}

TEST_F(Endpoints, BulkPowerWaitsLongerThanOtherCalls) {
  // Switched before the call starts, so that the call's time limit runs on the clock moved by hand
  // below.
  VirtualClock& time = virtualTime();
  cloud.script("POST", "/v1/devices/bulk/power", Answer::json(json::object()).withDelay(std::chrono::seconds(60)));
  zelvo::test::RunningTask running(api->bulkPower(PowerAction::start, {"ph_work"}, "k"));
  // Waits until the server has the request. Moving the clock earlier could end the call before
  // anything was sent.
  ASSERT_TRUE(zelvo::test::runLoopUntil([&] { return !cloud.requestsTo("POST", "/v1/devices/bulk/power").empty(); },
                                        std::chrono::seconds(10)));
  zelvo::test::drainLoop();
  // The limit lies at 310 seconds: after 309 the call must still be waiting, and one more second
  // ends it. The scripted delay of 60 seconds doesn't follow this clock, so no answer arrives in
  // between.
  time.advance(std::chrono::seconds(309));
  zelvo::test::drainLoop();
  EXPECT_FALSE(running.done());
  time.advance(std::chrono::seconds(1));
  ASSERT_TRUE(zelvo::test::runLoopUntil([&] { return running.done(); }, std::chrono::seconds(5)));
  try {
    running.result();
    ADD_FAILURE() << "no failure";
  } catch (const ApiException& error) {
    // The request had reached the server, so the phones may have been switched although the caller
    // got no answer. The failure has to say so.
    EXPECT_TRUE(error.isAnswerLost());
  }
}

TEST_F(Endpoints, FingerprintConfirmation) {
  EXPECT_TRUE(run(api->setBiometric("ph_work", true)));
  cloud.script("PUT", "/v1/devices/{phone}/biometric", Answer::json(json::object()), 1);
  EXPECT_FALSE(run(api->setBiometric("ph_work", false)));  // no "enabled": the value sent
  // Turns the fingerprint on again after the false sent above, before the enrolment and the wake
  // that leads to a prompt.
  run(api->setBiometric("ph_work", true));
  run(api->enrollBiometric("ph_work"));
  run(api->biometricWake("ph_work"));
  auto prompt = run(api->biometric("ph_work")).prompt();
  ASSERT_TRUE(prompt);
  ApiBiometricChallenge challenge = run(api->biometricChallenge("ph_work", prompt->promptId()));
  EXPECT_EQ(cloud.requests().back().body, R"({"prompt_id":")" + prompt->promptId() + "\"}");
  run(api->biometricTouch("ph_work", challenge.challengeId(), {{"type", "public-key"}, {"id", "mock:x"}}));
  EXPECT_EQ(cloud.requests().back().json()["credential"]["id"], "mock:x");
  // The touch settles the prompt: it is gone afterwards, and the log holds one entry.
  EXPECT_FALSE(run(api->biometric("ph_work")).prompt());
  EXPECT_EQ(run(api->biometricLog("ph_work", std::nullopt)).entries().size(), 1u);
  run(api->biometricLog("ph_work", "c 2"));
  // A space in a query value becomes a plus sign, whereas the session path tested above writes it
  // as %20.
  EXPECT_EQ(cloud.requests().back().query, "before=c+2");
  EXPECT_TRUE(failureOf(api->biometricChallenge("ph_work", "stale")).isPromptGone());
}

TEST_F(Endpoints, ThumbnailsAndSchedules) {
  // A thumbnail that isn't an object reads as none instead of failing. The script is used up by
  // that call, so the next one gets the fake cloud's own picture.
  cloud.script("POST", "/v1/devices/{phone}/thumbnail/refresh", Answer::json({{"thumbnail", 5}}), 1);
  EXPECT_FALSE(run(api->refreshThumbnail("ph_work")));
  EXPECT_EQ(run(api->refreshThumbnail("ph_work"))->width(), 360);
  EXPECT_FALSE(run(api->screenshot("ph_work")).url().empty());
  EXPECT_TRUE(only("POST", "/v1/devices/{phone}/screenshot").header("idempotency-key"));

  const json schedule = {{"enabled", true}, {"time", "04:00"}};
  EXPECT_EQ(run(api->setRestartSchedule("ph_work", schedule)).id(), "ph_work");
  EXPECT_EQ(cloud.requests().back().json(), schedule);
  run(api->clearRestartSchedule("ph_work"));
  // Clearing leaves the schedule in the stored phone as null, not as a missing key; at() would
  // throw on one.
  EXPECT_TRUE(cloud.phones().find(fakecloud::kDemoAccountId, "ph_work")->at("restart_schedule").is_null());
  run(api->renameDevice("ph_work", "Renamed"));
  EXPECT_EQ(run(api->device("ph_work")).device().name(), "Renamed");
  // Deletion comes last because every step above needs the phone.
  run(api->deleteDevice("ph_work"));
  EXPECT_TRUE(only("DELETE", "/v1/devices/{phone}").header("idempotency-key"));
}

}  // namespace
}  // namespace zelvo::api::test
