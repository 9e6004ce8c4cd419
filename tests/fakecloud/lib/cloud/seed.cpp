/*
 * Fills the stores with demo accounts, sessions and phones, with times set relative to now so that
 * the data does not age. Each phone starts from one template whose details vary with an index, and
 * special cases then overwrite single fields before the phone is added. seedDemo lays down the
 * fixed set, seedMorePhones adds any number of further phones to the demo account, and
 * bringDemoPhonesToRest changes phones already stored, so it comes after them.
 */
#include "cloud/seed.h"

#include "cloud/accounts.h"
#include "cloud/phones.h"

#include <glib.h>

namespace zelvo::fakecloud {

// UTC to the whole second; negative values lie in the past. 5400 gives a time 90 minutes ahead.
std::string isoFromNow(long long secondsFromNow) {
  GDateTime* now = g_date_time_new_now_utc();
  GDateTime* then = g_date_time_add_seconds(now, static_cast<gdouble>(secondsFromNow));
  gchar* text = g_date_time_format(then, "%Y-%m-%dT%H:%M:%SZ");
  std::string out(text);
  g_free(text);
  g_date_time_unref(then);
  g_date_time_unref(now);
  return out;
}

namespace {

constexpr long long kDay = 24 * 3600;

// The index sets plan, term, Android version, device code and ages. Index 6 gives "pro",
// "monthly", Android 14 and "ZC-4106", renews in 28 days, was created 70 days ago and last used 6
// hours ago.
nlohmann::json phone(std::string_view id, std::string_view name, std::string_view state, std::string_view model,
                     std::string_view region, int index) {
  return {{"id", id},
          {"name", name},
          {"state", state},
          {"state_progress", 0},
          {"plan", index % 3 == 0 ? "pro" : "basic"},
          {"term", index % 2 == 0 ? "monthly" : "quarterly"},
          {"android_version", index % 4 == 0 ? "Android 13" : "Android 14"},
          {"device_code", "ZC-" + std::to_string(4100 + index)},
          {"region", region},
          {"model", model},
          {"can_renew", true},
          {"share_count", 0},
          {"bonus_hours", 0},
          {"renews_on", isoFromNow((10 + index * 3) * kDay)},
          {"purchased_days", 30},
          {"created_at", isoFromNow(-(40 + index * 5) * kDay)},
          {"last_used_at", isoFromNow(-(index * 3600))},
          {"thumbnail",
           {{"captured_at", isoFromNow(-600 - index * 60)},
            {"etag", "\"thumb-" + std::string(id) + "-1\""},
            {"width", 720},
            {"height", 1280}}},
          {"stream", {{"quality", "auto"}, {"resolution", nullptr}}},
          {"restart_schedule", nullptr}};  // the service offers schedules; this phone has none
}

}  // namespace

void seedDemo(AccountStore& accounts, PhoneStore& phones) {
  accounts.add({std::string(kDemoAccountId), std::string(kDemoEmail), std::string(kDemoPassword), "Demo User",
                402815937461, nlohmann::json::object()});
  // Where the demo account is signed in besides the sign-ins of this run.
  accounts.addListedSession(std::string(kDemoAccountId),
                            {{"id", "sess_phone"},
                             {"device_label", "Zelvo Cloud/2.4.1 (Android 14; Pixel 8 Pro)"},
                             {"created_at", isoFromNow(-40 * 86400)},
                             {"last_seen_at", isoFromNow(-2 * 3600 - 600)},
                             {"ip", "203.0.113.24"},
                             {"sign_ins", 3}});
  // Describes its device in separate fields, where the session above has a single "device_label",
  // so clients meet both shapes.
  accounts.addListedSession(std::string(kDemoAccountId),
                            {{"id", "sess_browser"},
                             {"device", "Web browser"},
                             {"client", "Firefox 133"},
                             {"os", "Windows 11"},
                             {"created_at", isoFromNow(-9 * 86400)},
                             {"last_seen_at", isoFromNow(-3 * 86400 - 3600)},
                             {"ip", "198.51.100.7"}});
  accounts.add({std::string(kTwoFactorAccountId), std::string(kTwoFactorEmail), std::string(kTwoFactorPassword),
                "Two Factor", 402815937462,
                {{"twofactor_enabled", true}, {"twofactor_email_enabled", true}, {"passkey_count", 2}}});

  accounts.add({std::string(kSecondAccountId), std::string(kSecondEmail), std::string(kSecondPassword), "Sam Second",
                kSecondAccountNumber, nlohmann::json::object()});
  // Index 13 follows the demo account's 1 to 12, so its code "ZC-4113" is not taken by any of
  // them.
  phones.add(std::string(kSecondAccountId), phone(kSecondPhoneId, "Sam's phone", "online", "Pixel 8", "us-east", 13));

  // Accounts the app's gates stop: suspended, asked for the date of birth, deletion scheduled.
  accounts.add({"acc_held", "held@zelvo.test", "held-password", "Held Account", 402815937483,
                {{"support_only", true},
                 {"suspended_code", "payment_dispute"},
                 {"suspended_message", "This account is on hold while a payment is looked into."},
                 {"support_email", "help@zelvo.test"}}});
  accounts.add({"acc_newcomer", "newcomer@zelvo.test", "newcomer-password", "New Comer", 402815937494,
                {{"date_of_birth_required", true}}});
  // Asked for two days ago and due in 28, a period of 30 days in all.
  accounts.add({"acc_leaving", "leaving@zelvo.test", "leaving-password", "Leaving Soon", 402815937505,
                {{"deletion", {{"requested_at", isoFromNow(-2 * 86400)}, {"purge_at", isoFromNow(28 * 86400)}}}}});

  const std::string owner(kDemoAccountId);
  // Raised before each phone, so the first gets 1. A phone inserted in the middle shifts the plan,
  // code and dates of those after it; add new ones at the end to keep the rest unchanged.
  int index = 0;
  auto add = [&](nlohmann::json json) { phones.add(owner, std::move(json)); };

  add(phone("ph_work", "Work phone", "online", "Pixel 8", "eu-west", ++index));
  nlohmann::json social = phone("ph_social", "Social media", "online", "Galaxy S23", "eu-west", ++index);
  social["trial"] = {{"offer", "spring_trial"}};
  social["bonus_hours"] = 12;
  add(social);
  nlohmann::json games = phone("ph_games_1", "Game farm 1", "online", "Pixel 7", "us-east", ++index);
  // Replaces the template's automatic quality and null resolution with chosen values.
  games["stream"] = {{"quality", "balanced"}, {"resolution", {{"width", 720}, {"height", 1280}}}};
  games["restart_schedule"] = {
      {"time", "04:30"}, {"days", {"mon", "thu"}}, {"timezone_offset_minutes", 60}, {"next_at", isoFromNow(kDay)}};
  add(games);
  nlohmann::json games2 = phone("ph_games_2", "Game farm 2", "online", "Pixel 7", "us-east", ++index);
  games2["share_count"] = 2;
  add(games2);
  add(phone("ph_test", "Test bench", "offline", "Pixel 6", "eu-west", ++index));
  add(phone("ph_tablet", "Old tablet", "offline", "Galaxy Tab S8", "ap-south", ++index));

  nlohmann::json fresh = phone("ph_new", "New phone", "provisioning", "Pixel 8", "eu-west", ++index);
  fresh["state_progress"] = 40;
  fresh["operation"] = "provisioning";
  fresh["operation_step"] = "installing";
  // The template gives each phone a picture, but this one is still being installed and has none.
  fresh.erase("thumbnail");
  add(fresh);

  nlohmann::json booting = phone("ph_boot", "Booting", "starting", "Pixel 6", "us-east", ++index);
  booting["state_progress"] = 60;
  booting["operation"] = "starting";
  add(booting);

  nlohmann::json flaky = phone("ph_flaky", "Travel phone", "reconnecting", "Pixel 7a", "ap-south", ++index);
  add(flaky);

  nlohmann::json serviced = phone("ph_maint", "Server room", "maintenance", "Pixel 8", "eu-west", ++index);
  // Began 30 minutes ago and ends in 90, which agrees with "active" being true.
  serviced["maintenance"] = {{"starts_at", isoFromNow(-1800)},
                             {"ends_at", isoFromNow(5400)},
                             {"message", "Hardware upgrade in this region."},
                             {"active", true}};
  add(serviced);

  nlohmann::json unpaid = phone("ph_unpaid", "Unpaid", "suspended", "Galaxy S22", "us-east", ++index);
  unpaid["suspension_reason"] = "wallet_owing";
  unpaid["can_renew"] = true;
  add(unpaid);

  nlohmann::json expired = phone("ph_expired", "Last year", "expired", "Pixel 5", "eu-west", ++index);
  // The template would put index 12's renewal 46 days ahead, which does not fit an expired phone.
  expired["renews_on"] = isoFromNow(-20 * kDay);
  expired["can_renew"] = false;
  add(expired);
}

void bringDemoPhonesToRest(PhoneStore& phones) {
  const std::string owner(kDemoAccountId);
  for (const nlohmann::json& listed : phones.all(owner)) {
    // Only starting phones are moved on, such as "ph_boot"; those provisioning, reconnecting or in
    // maintenance stay as seeded.
    if (listed.value("state", "") != "starting") continue;
    // The listing only tells which phones to change; the change is made through the pointer that
    // find returns, and a phone it does not return is skipped.
    nlohmann::json* phone = phones.find(owner, listed.value("id", ""));
    if (phone == nullptr) continue;
    (*phone)["state"] = "online";
    phone->erase("operation");
  }
}

void seedMorePhones(PhoneStore& phones, int count) {
  // Mostly running or stopped, as real accounts are, with a few of every other state.
  static constexpr std::string_view kStates[] = {"online", "online", "online", "offline", "offline", "online",
                                                 "starting", "online", "maintenance", "expired", "online", "suspended"};
  static constexpr std::string_view kRegions[] = {"eu-west", "us-east", "ap-south"};
  static constexpr std::string_view kModels[] = {"Pixel 8", "Pixel 7", "Galaxy S23", "Pixel 6"};
  const std::string owner(kDemoAccountId);
  // Ids start again at "ph_more_1" on each call, and a count of 0 or less adds nothing.
  for (int i = 1; i <= count; ++i) {
    const std::string id = "ph_more_" + std::to_string(i);
    // Model and region follow from the state, as 4 and 3 both divide the 12 states. Phone 6 is
    // "starting", a "Galaxy S23" in "eu-west", and so is phone 18.
    const std::string_view state = kStates[static_cast<std::size_t>(i) % std::size(kStates)];
    nlohmann::json json = phone(id, "Farm phone " + std::to_string(i), state, kModels[i % std::size(kModels)],
                                kRegions[i % std::size(kRegions)], 12 + (i % 40));
    // The index passed above repeats every 40 phones and so would the template's code; counting
    // from 10001 keeps each one distinct within a call.
    json["device_code"] = "ZC-" + std::to_string(10000 + i);
    // One minute apart, from 1001 minutes ago for the first phone, so no two share a last use as
    // they would with the repeating index.
    json["last_used_at"] = isoFromNow(-(1000LL + i) * 60);
    // Must come before the subscription is built, since that copies "renews_on" and would
    // otherwise show a future date for an expired phone.
    if (state == "expired") {
      json["renews_on"] = isoFromNow(-5 * kDay);
    } else if (state == "starting") {
      json["operation"] = "starting";
      json["state_progress"] = 30;
    }
    // The list row carries its subscription, so the client needs no detail read per phone.
    json["subscription"] = {{"id", "sub_" + id},
                            {"status", state == "expired" ? "ended" : "active"},
                            {"term", json["term"]},
                            {"auto_renew", i % 2 == 0},
                            {"renews_on", json["renews_on"]}};
    phones.add(owner, std::move(json));
  }
}

}  // namespace zelvo::fakecloud
