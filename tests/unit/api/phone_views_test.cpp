/*
 * Pins down how loosely shaped answers about cloud phones are read: the device, its detail page,
 * screenshots, device profiles and the result of applying a profile. Most tests are tables of
 * small JSON texts with the values expected from the getters. Three rules recur: several keys can
 * carry one value and have a fixed precedence, values of an unexpected type mostly read as absent,
 * and a few getters throw instead. When a key or a precedence changes, the matching table has to
 * change with it.
 */
#include "core/api/dto/phone_views.h"

#include <gtest/gtest.h>

namespace zelvo::api {
namespace {

// Builds a device from a literal; malformed text would throw here, before any getter is tried.
ApiDevice device(const char* text) { return ApiDevice(Json::parse(text)); }

TEST(ApiDevice, PlanRegionBonusAndRenewal) {
  // "plan" may be a text or an object with an id, and it wins over "plan_id". An empty text does
  // not count as a plan, so the first row falls back to p2.
  const std::pair<const char*, const char*> plans[] = {
      {R"({"plan": "", "plan_id": "p2"})", "p2"},
      {R"({"plan": {"id": "p3"}, "plan_id": "p2"})", "p3"},
      {R"({"plan": "p1", "plan_id": "p2"})", "p1"},
      {R"({})", ""},
  };
  for (const auto& [text, plan] : plans) {
    SCOPED_TRACE(text);
    EXPECT_EQ(device(text).planId(), plan);
  }
  // A null counts as missing here, so the second key is used.
  EXPECT_EQ(device(R"({"region": null, "region_code": "eu"})").region(), "eu");
  // Negative hours are raised to 0 and fractions are cut, so 2.7 gives 2.
  EXPECT_EQ(device(R"({"bonus_hours": -5})").bonusHours(), 0);
  EXPECT_EQ(device(R"({"bonus_hours": 2.7})").bonusHours(), 2);
  EXPECT_EQ(device(R"({})").state(), "offline");

  // The text form is accepted in any case, but the number 1 is not taken for true. Unknown stays
  // distinct from false, hence the optional.
  const std::pair<const char*, std::optional<bool>> renew[] = {
      {R"({"can_renew": "TRUE"})", true}, {R"({"can_renew": 1})", std::nullopt}, {R"({})", std::nullopt}};
  for (const auto& [text, canRenew] : renew) {
    SCOPED_TRACE(text);
    EXPECT_EQ(device(text).canRenew(), canRenew);
  }
  // Asks whether the key is there, not whether it has a usable value, so a null counts as carried.
  EXPECT_TRUE(device(R"({"can_renew": null})").carriesCanRenew());
}

TEST(ApiDevice, TrialAndOffer) {
  struct Case {
    const char* json;
    bool trial;
    std::optional<std::string> offer;
  };
  // An explicit false wins over an offer, although the offer itself is still reported. An offer
  // alone implies a trial, unless it is empty. If "trial" is an object, the device is on trial and
  // the offer inside it beats the outer one.
  const Case cases[] = {
      {R"({"trial": false, "offer": "spring"})", false, "spring"},
      {R"({"trial": {"offer": "x"}, "offer": "spring"})", true, "x"},
      {R"({"offer": ""})", false, std::nullopt},
      {R"({"offer": "spring"})", true, "spring"},
      {R"({"trial": "True"})", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(device(c.json).isTrial(), c.trial);
    EXPECT_EQ(device(c.json).offer(), c.offer);
  }
}

TEST(ApiDevice, StreamResolutionAndQuality) {
  using Size = std::optional<std::int64_t>;
  struct Case {
    const char* json;
    Size width;
    Size height;
    std::optional<StreamQualityChoice> quality;
  };
  // Width and height are split at a small "x" or at the multiplication sign; a capital "X" does
  // not split, and three parts give nothing. Each side is read by itself, so "wide x 1920" still
  // has a height. Values inside "stream" come first, but a null there falls back to the outer key.
  // Quality names match despite capitals, as in "Balanced", but not with spaces around them.
  const Case cases[] = {
      {R"({"resolution": "1080 x 1920"})", 1080, 1920, std::nullopt},
      {R"({"resolution": "1080X1920"})", std::nullopt, std::nullopt, std::nullopt},
      {"{\"resolution\": \"1080\u00D71920\u00D72\"}", std::nullopt, std::nullopt, std::nullopt},
      {"{\"resolution\": \"720\u00D71280\"}", 720, 1280, std::nullopt},
      {R"({"resolution": "wide x 1920"})", std::nullopt, 1920, std::nullopt},
      {R"({"resolution": {"width": 1080.6}})", 1080, std::nullopt, std::nullopt},
      {R"({"stream": {"resolution": "720x1280"}, "resolution": "1080x1920"})", 720, 1280, std::nullopt},
      {R"({"stream": {"resolution": null}, "resolution": "1080x1920"})", 1080, 1920, std::nullopt},
      {R"({"stream": {"quality": "Data Saver"}, "stream_quality": "high"})", std::nullopt, std::nullopt,
       StreamQualityChoice::dataSaver},
      {R"({"stream_quality": " HIGH "})", std::nullopt, std::nullopt, std::nullopt},
      {R"({"stream_quality": "Balanced"})", std::nullopt, std::nullopt, StreamQualityChoice::balanced},
      {R"({"stream_quality": "ultra"})", std::nullopt, std::nullopt, std::nullopt},
      {R"({"resolution": 1080})", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const models::StreamPreference stream = device(c.json).stream();
    EXPECT_EQ(stream.width, c.width);
    EXPECT_EQ(stream.height, c.height);
    EXPECT_EQ(stream.quality, c.quality);
    // Holds for each row, even those whose values cannot be read: the presence of one of the keys
    // is enough.
    EXPECT_TRUE(device(c.json).carriesStream());
  }
  EXPECT_FALSE(device(R"({"id": "p"})").carriesStream());
  // A "stream" that is no object and a quality that is no text are errors, unlike the numeric
  // resolution in the table, which just reads as unknown.
  EXPECT_THROW(device(R"({"stream": "fast"})").stream(), JsonTypeError);
  EXPECT_THROW(device(R"({"stream_quality": 3})").stream(), JsonTypeError);
}

TEST(ApiDevice, TestedGettersNeverFail) {
  // Each of these fields has a type its getter does not expect, and each getter must answer none
  // or false without throwing.
  const ApiDevice odd = device(
      R"({"thumbnail": 1, "restart_schedule": "daily", "maintenance": [], "pending_transfer": true,
          "shared_from": "x", "offer": 4, "can_renew": [], "trial": 2, "model_on_device": "yes"})");
  EXPECT_FALSE(odd.thumbnail());
  EXPECT_FALSE(odd.restartSchedule());
  EXPECT_FALSE(odd.maintenance());
  EXPECT_FALSE(odd.pendingTransfer());
  EXPECT_FALSE(odd.sharedFrom());
  EXPECT_FALSE(odd.offer());
  EXPECT_FALSE(odd.canRenew());
  EXPECT_FALSE(odd.isTrial());
  EXPECT_FALSE(odd.modelOnDevice());
  // The id is missing here, and it is the required field: it throws instead of returning a
  // default.
  EXPECT_THROW(odd.id(), JsonTypeError);
}

TEST(ApiDeviceDetail, CarriesTheTopLevelTransferIntoTheDevice) {
  // The transfer stands beside the device in this answer, and the getter adds it to the device it
  // returns.
  const ApiDeviceDetail detail(Json::parse(R"({"device": {"id": "p"}, "pending_transfer": {"id": "t1"}})"));
  ASSERT_TRUE(detail.device().pendingTransfer());
  EXPECT_EQ(detail.device().pendingTransfer()->id(), "t1");
  EXPECT_FALSE(detail.json()["device"].contains("pending_transfer"));  // the answer itself is unchanged

  // The device has the key itself, with null. Its own statement wins, so the outer transfer is not
  // carried in.
  const ApiDeviceDetail keptNull(Json::parse(R"({"device": {"id": "p", "pending_transfer": null},
                                                 "pending_transfer": {"id": "t1"}})"));
  EXPECT_FALSE(keptNull.device().pendingTransfer());
  EXPECT_FALSE(keptNull.subscription());
  EXPECT_THROW(ApiDeviceDetail(Json::parse(R"({"device": null})")).device(), JsonTypeError);
  EXPECT_THROW(ApiDeviceDetail(Json::parse(R"({})")).device(), JsonTypeError);
}

TEST(ApiScreenshot, PathFromQueryElseRawTail) {
  struct Case {
    const char* url;
    const char* path;
    const char* filename;
  };
  // The path comes from the "path" parameter, percent-decoded and without the fragment:
  // "b%20c.png#top" ends as "b c.png". The file name is the part after the last slash. An address
  // without that parameter gives two empty texts, even if its own path ends in a picture name.
  const Case cases[] = {
      {"https://files.example.com/s?path=%2Fsdcard%2FPictures%2Fa.png&x=1", "/sdcard/Pictures/a.png", "a.png"},
      // The service's own form: relative to its origin.
      {"/shots?path=%2Fsdcard%2Fb%20c.png#top", "/sdcard/b c.png", "b c.png"},
      // Not decodable: as it stands.
      {"/shots?path=%zz.png", "%zz.png", "%zz.png"},
      {"https://files.example.com/s?path=", "", ""},
      {"https://files.example.com/s/c.png", "", ""},
      {"relative?path=/sdcard/c.png", "/sdcard/c.png", "c.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    // The double braces make an object with the single key "url", not an array of two texts.
    const ApiScreenshot shot(Json{{"url", c.url}});
    EXPECT_EQ(shot.path(), c.path);
    EXPECT_EQ(shot.filename(), c.filename);
  }
}

TEST(ApiDeviceProfile, ListCompletenessAndNames) {
  // The null under "profiles" is skipped in favour of "device_profiles". Of its four entries, the
  // one without an id and the bare number are dropped, which leaves two.
  const std::vector<ApiDeviceProfile> profiles = ApiDeviceProfile::listFrom(Json::parse(
      R"({"profiles": null, "device_profiles": [{"id": "px", "complete": {"14": true, "15": "true"}},
          {"name": "no id"}, 3, {"id": "s24", "name": "Galaxy", "complete": [true]}]})"));
  ASSERT_EQ(profiles.size(), 2u);
  // Without a name the id stands in for it.
  EXPECT_EQ(profiles[0].name(), "px");
  // The version is looked up by its number, so "Android 14" and "14" both reach the key "14".
  EXPECT_TRUE(profiles[0].completeFor("Android 14"));
  EXPECT_TRUE(profiles[0].completeFor("14"));
  EXPECT_FALSE(profiles[0].completeFor("Android 15"));  // only the JSON true counts
  EXPECT_FALSE(profiles[0].completeFor("16"));
  EXPECT_EQ(profiles[1].name(), "Galaxy");
  // An array is no map of versions, so nothing counts as complete, but the profile itself is kept.
  EXPECT_TRUE(profiles[1].complete().empty());

  // "items" is a third key for the list. A bare array at the top and an object in place of the
  // list both give an empty result, not an error.
  EXPECT_EQ(ApiDeviceProfile::listFrom(Json::parse(R"({"items": [{"id": "a"}]})")).size(), 1u);
  EXPECT_TRUE(ApiDeviceProfile::listFrom(Json::parse(R"([{"id": "a"}])")).empty());
  EXPECT_TRUE(ApiDeviceProfile::listFrom(Json::parse(R"({"profiles": {"id": "a"}})")).empty());
}

TEST(ApiProfileApply, OutcomeErrorAndDevice) {
  struct Case {
    const char* json;
    ProfileApplyOutcome outcome;
    const char* error;
    std::optional<std::string> deviceId;
  };
  // The outcome is chosen in a fixed order: restarting, then an error, then a pending model, else
  // unchanged. The error text is read independently, so the first row reports "busy" although it
  // is restarting. A false or null error is none, and the text "true" does not count as
  // restarting. In the third row the answer has no "device" but an id of its own, so it is read as
  // the device itself.
  const Case cases[] = {
      {R"({"restarting": true, "restart_error": "busy", "device": {"id": "p"}})", ProfileApplyOutcome::restarting,
       "busy", "p"},
      {R"({"restart_error": {"message": "adb down"}, "model_pending": true})", ProfileApplyOutcome::restartError,
       "adb down", std::nullopt},
      {R"({"restart_error": false, "model_pending": true, "id": "q"})", ProfileApplyOutcome::modelPending, "", "q"},
      {R"({"restart_error": null, "restarting": "true", "device": {"id": 5}})", ProfileApplyOutcome::unchanged, "",
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const ApiProfileApply apply(Json::parse(c.json));
    EXPECT_EQ(apply.outcome(), c.outcome);
    EXPECT_EQ(apply.restartError(), c.error);
    const std::optional<ApiDevice> changed = apply.device();
    // Reduces the device to its id, so that an absent device, as with the numeric id 5, compares
    // as none.
    EXPECT_EQ(changed ? std::optional<std::string>(changed->id()) : std::nullopt, c.deviceId);
  }
}

}  // namespace
}  // namespace zelvo::api
