/*
 * Checks the views used when one device signs in with the help of another, and the list of
 * sessions an account has open. The session cases take a user agent text apart to name the phone
 * and its system, with fallbacks for browsers and unknown clients. The polling cases are lenient:
 * unknown statuses keep the wait going, and an unusable session reads as none instead of throwing.
 */
#include "core/api/dto/device_login_views.h"

#include <gtest/gtest.h>

namespace zelvo::api {
namespace {

using namespace std::chrono_literals;

TEST(ApiAccountSession, ReadsThePhoneAppsUserAgent) {
  struct Case {
    const char* name;
    Json object;
    std::string title, model, osVersion, detail;
    bool app;
  };
  // An app label starts with one of two product names, and its parentheses hold parts split at
  // semicolons. Blanks are trimmed and empty parts skipped, so "( Android 13 ;; SM-S911B )" gives
  // the system "Android 13" and the model "SM-S911B". The SDK name of an emulator is not accepted
  // as a model. The title is the model, then the device field, then the whole label, then "Unknown
  // device". The detail joins the app or client name with the system and leaves out an empty part,
  // as "Linux" alone shows.
  const Case cases[] = {
      {"model and Android version", Json{{"device_label", "Zelvo Cloud/1.4.0 (Android 14; Pixel 8; UQ1A.240205)"}},
       "Pixel 8", "Pixel 8", "Android 14", "Zelvo Cloud app · Android 14", true},
      {"older product name", Json{{"device_label", "CloudPhone/1.0 ( Android 13 ;; SM-S911B )"}}, "SM-S911B",
       "SM-S911B", "Android 13", "Zelvo Cloud app · Android 13", true},
      {"Android version only", Json{{"device", "My phone"}, {"device_label", "Zelvo Cloud/1.4.0 (Android 14)"}},
       "My phone", "", "Android 14", "Zelvo Cloud app · Android 14", true},
      {"an emulator", Json{{"device_label", "Zelvo Cloud/1.4.0 (Android 14; SDK built for x86)"}},
       "Zelvo Cloud/1.4.0 (Android 14; SDK built for x86)", "", "Android 14", "Zelvo Cloud app · Android 14", true},
      {"no parentheses", Json{{"device_label", "Zelvo Cloud/1.4.0"}, {"os", "Android"}}, "Zelvo Cloud/1.4.0", "",
       "Android", "Zelvo Cloud app · Android", true},
      {"a browser", Json{{"device", "Chrome"}, {"client", "Chrome 120"}, {"os", "Windows 11"}}, "Chrome", "",
       "Windows 11", "Chrome 120 · Windows 11", false},
      {"another product", Json{{"device_label", "ZelvoCloud/2 (Android 14; Pixel)"}, {"os", "Linux"}},
       "ZelvoCloud/2 (Android 14; Pixel)", "", "Linux", "Linux", false},
      {"nothing known", Json::object(), "Unknown device", "", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ApiAccountSession session(c.object);
    EXPECT_EQ(session.isCloudPhoneApp(), c.app);
    EXPECT_EQ(session.title(), c.title);
    EXPECT_EQ(session.model(), c.model);
    EXPECT_EQ(session.osVersion(), c.osVersion);
    EXPECT_EQ(session.detail(), c.detail);
  }
}

TEST(ApiDeviceLoginStart, PollIntervalInWholeSecondsAtLeastOne) {
  // Fractions are cut off, so 3.9 gives 3 seconds, and anything below one is raised to 1, so that
  // a zero or negative answer cannot cause polling without a pause. A missing value or a text such
  // as "5" gives the default of 2.
  const std::pair<Json, std::chrono::seconds> cases[] = {
      {Json{{"poll_interval_seconds", 0}}, 1s},   {Json::object(), 2s},
      {Json{{"poll_interval_seconds", 3.9}}, 3s}, {Json{{"poll_interval_seconds", "5"}}, 2s},
      {Json{{"poll_interval_seconds", -4}}, 1s},  {Json{{"poll_interval_seconds", 7}}, 7s},
  };
  for (const auto& [object, interval] : cases) {
    SCOPED_TRACE(object.dump());
    EXPECT_EQ(ApiDeviceLoginStart(object).pollInterval(), interval);
  }
}

TEST(ApiDeviceLoginPoll, StatusFallsBackToPending) {
  EXPECT_EQ(ApiDeviceLoginPoll(Json{{"status", "approved"}}).status(), DeviceLoginStatus::approved);
  EXPECT_EQ(ApiDeviceLoginPoll(Json{{"status", "denied"}}).status(), DeviceLoginStatus::denied);
  // Only "approved" and "denied" are told apart here; another word, a number or no status at all
  // reads as pending.
  EXPECT_EQ(ApiDeviceLoginPoll(Json{{"status", "expired"}}).status(), DeviceLoginStatus::pending);
  EXPECT_EQ(ApiDeviceLoginPoll(Json{{"status", 1}}).status(), DeviceLoginStatus::pending);
  EXPECT_EQ(ApiDeviceLoginPoll(Json::object()).status(), DeviceLoginStatus::pending);
}

TEST(ApiDeviceLoginPoll, SessionOnlyWithBothTokensAndWithTheAnswersSuspension) {
  // A session that lacks a token, is not an object or has a malformed account gives none, where
  // AuthSession::fromJson would throw a type error for the same object.
  EXPECT_EQ(ApiDeviceLoginPoll(Json{{"session", {{"access_token", "a"}}}}).session(), std::nullopt);
  EXPECT_EQ(ApiDeviceLoginPoll(Json{{"session", "a"}}).session(), std::nullopt);
  EXPECT_EQ(ApiDeviceLoginPoll(Json{{"session", {{"access_token", "a"}, {"refresh_token", "r"}, {"account", 1}}}})
                .session(),
            std::nullopt);

  const auto plain = ApiDeviceLoginPoll(Json{{"session", {{"access_token", "a"}, {"refresh_token", "r"}}}}).session();
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->accessToken, "a");
  EXPECT_EQ(plain->suspension, std::nullopt);

  // The suspension fields stand beside the session here, and the reader carries them into it so
  // that the caller finds them in one place. A null code is accepted as no code.
  const auto lifted = ApiDeviceLoginPoll(Json{{"support_only", true},
                                              {"support_email", "desk@x.test"},
                                              {"suspended_message", "On hold."},
                                              {"suspended_code", nullptr},
                                              {"session", {{"access_token", "a"}, {"refresh_token", "r"}}}})
                          .session();
  ASSERT_TRUE(lifted && lifted->suspension);
  EXPECT_EQ(lifted->suspension->message, "On hold.");
  EXPECT_EQ(lifted->suspension->supportEmail, "desk@x.test");

  // When both levels describe a suspension, the one inside the session wins and the outer one is
  // not used.
  const auto own = ApiDeviceLoginPoll(Json{{"support_only", true},
                                           {"suspended_message", "Outer."},
                                           {"session",
                                            {{"access_token", "a"},
                                             {"refresh_token", "r"},
                                             {"support_only", true},
                                             {"suspended_message", "Inner."}}}})
                       .session();
  ASSERT_TRUE(own && own->suspension);
  EXPECT_EQ(own->suspension->message, "Inner.");
}

TEST(ApiDeviceLoginRequest, ShowsKnownPlatformsInTheirOwnSpelling) {
  // Known platforms are matched without regard to case and shown in their usual spelling, so
  // "WINDOWS" becomes "Windows". An unknown name such as "BeOS" is passed on unchanged, and an
  // empty one stays empty.
  const std::pair<const char*, const char*> cases[] = {
      {"MacOS", "macOS"}, {"WINDOWS", "Windows"}, {"ios", "iOS"}, {"Android", "Android"}, {"BeOS", "BeOS"}, {"", ""}};
  for (const auto& [platform, label] : cases) {
    SCOPED_TRACE(platform);
    EXPECT_EQ(ApiDeviceLoginRequest(Json{{"client", {{"platform", platform}}}}).platformLabel(), label);
  }
  // A request without a status counts as pending, and a missing client object gives an empty name
  // instead of an error.
  const ApiDeviceLoginRequest bare(Json::object());
  EXPECT_TRUE(bare.isPending());
  EXPECT_EQ(bare.clientName(), "");
}

}  // namespace
}  // namespace zelvo::api
