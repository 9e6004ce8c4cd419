/*
 * Checks the views over biometric state, prompts, the log and the challenge, each built straight
 * from parsed JSON. The state view decides whether a prompt exists at all, and the prompt view
 * then reads its fields more strictly. Reasons fall back to a general value, while wrongly typed
 * ids and flags throw.
 */
#include "core/api/dto/biometric_views.h"

#include <gtest/gtest.h>

namespace zelvo::api {
namespace {

// A prompt counts only as an object whose "prompt_id" is text. An id of 7 therefore gives no
// prompt here, whereas asking a prompt view directly for that id throws.
TEST(ApiBiometricState, PromptOnlyWithATextId) {
  struct Case {
    const char* json;
    std::optional<std::string> promptId;
  };
  const Case cases[] = {
      {R"({})", std::nullopt},
      {R"({"prompt": null})", std::nullopt},
      {R"({"prompt": "p1"})", std::nullopt},
      {R"({"prompt": {"reason": "enroll"}})", std::nullopt},
      {R"({"prompt": {"prompt_id": 7}})", std::nullopt},
      {R"({"prompt": {"prompt_id": "p1"}})", "p1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::optional<ApiBiometricPrompt> prompt = ApiBiometricState(Json::parse(c.json)).prompt();
    // Maps a missing prompt to an empty optional so that both outcomes fit one comparison.
    EXPECT_EQ(prompt ? std::optional<std::string>(prompt->promptId()) : std::nullopt, c.promptId);
  }
}

TEST(ApiBiometricPrompt, ReasonAndOpen) {
  // The match is exact and case-sensitive; upper case, null, a number and a missing key all give
  // the app reason.
  const std::pair<const char*, BiometricReason> reasons[] = {
      {R"({"reason": "lockscreen"})", BiometricReason::lockscreen},
      {R"({"reason": "enroll"})", BiometricReason::enroll},
      {R"({"reason": "LOCKSCREEN"})", BiometricReason::app},
      {R"({"reason": null})", BiometricReason::app},
      {R"({"reason": 2})", BiometricReason::app},
      {R"({})", BiometricReason::app},
  };
  for (const auto& [json, reason] : reasons) {
    SCOPED_TRACE(json);
    EXPECT_EQ(ApiBiometricPrompt(Json::parse(json)).reason(), reason);
    EXPECT_EQ(ApiBiometricLogEntry(Json::parse(json)).reason(), reason);
  }
  // A missing flag means open, but a flag given as text throws instead of falling back to that
  // default.
  EXPECT_TRUE(ApiBiometricPrompt(Json::object()).open());
  EXPECT_FALSE(ApiBiometricPrompt(Json::parse(R"({"prompt_id": "p", "open": false})")).open());
  EXPECT_THROW(ApiBiometricPrompt(Json::parse(R"({"open": "true"})")).open(), JsonTypeError);
  EXPECT_THROW(ApiBiometricPrompt(Json::parse(R"({"prompt_id": 7})")).promptId(), JsonTypeError);
}

TEST(ApiBiometricState, UnavailableIsOneEmptyInstance) {
  const ApiBiometricState& state = ApiBiometricState::unavailable();
  // Comparing addresses proves that both calls return the same object, so a reference to it can be
  // kept.
  EXPECT_EQ(&state, &ApiBiometricState::unavailable());
  EXPECT_FALSE(state.enabled() || state.available() || state.enrolled() || state.mayTouch());
  EXPECT_FALSE(state.prompt());
}

TEST(ApiBiometricLog, EntriesCursorAndWhoAnswered) {
  const ApiBiometricLog log(Json::parse(R"({"entries": [
      {"id": "e1", "by": {"you": true, "name": "Ann"}},
      {"id": "e2", "by": {"you": false, "name": "", "number": "1234-5678"}},
      "junk",
      {"id": "e3", "by": {"name": "Bea"}},
      {"id": "e4", "by": null}]})"));
  const std::vector<ApiBiometricLogEntry> entries = log.entries();
  // Five items go in and the text one is dropped, which moves e3 and e4 down to indexes 2 and 3.
  ASSERT_EQ(entries.size(), 4u);
  // An empty optional means the user answered, even though a name is given. For others an empty
  // name falls back to the number, and a null "by" gives an empty string rather than an empty
  // optional.
  EXPECT_EQ(entries[0].byWhom(), std::nullopt);
  EXPECT_EQ(entries[1].byWhom(), "1234-5678");
  EXPECT_EQ(entries[2].byWhom(), "Bea");
  EXPECT_EQ(entries[3].byWhom(), "");
  EXPECT_EQ(log.next(), std::nullopt);

  const ApiBiometricLog empty(Json::parse(R"({"next": "c2"})"));
  EXPECT_TRUE(empty.entries().empty());
  EXPECT_EQ(empty.next(), "c2");

  const ApiBiometricChallenge challenge(Json::parse(R"({"challenge_id": "c", "options": {"rpId": "x"}})"));
  EXPECT_EQ(challenge.challengeId(), "c");
  EXPECT_EQ((*challenge.options())["rpId"], "x");
  // Missing options still give a value, an empty one, so dereferencing it works here.
  EXPECT_TRUE(ApiBiometricChallenge(Json::object()).options()->empty());
}

}  // namespace
}  // namespace zelvo::api
