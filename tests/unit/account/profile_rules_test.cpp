/*
 * Tables for the profile rules on names, pictures and email addresses. The checks take what was
 * typed and return a sentence about the problem, or nothing when it is fine. The refusal functions
 * take the service's exception and choose a sentence from its code or status, and fall back to the
 * service's own message for the others tried here. One further function turns a refused
 * confirmation into an expired code when the pending change is gone.
 */
#include "core/account/profile_rules.h"

#include <gtest/gtest.h>

#include "core/api/api_exception.h"

namespace zelvo::account {
namespace {

// The message is the same for every code, so a test that gets it back knows that no wording of the
// app's own was chosen.
api::ApiException profileRefusal(const char* code, int status = 400) {
  return api::ApiException(code, "The service's own words.", false, status);
}

TEST(ProfileRules, TheNameTable) {
  const std::string sixty(60, 'a');
  // In UTF-16 units this would be 59 + 2 = 61, so accepting it shows that the limit counts neither
  // bytes nor those units.
  const std::string astral = std::string(59, 'a') + "\xF0\x9F\x98\x80";  // 60 code points, 63 bytes
  // The pairs sit on both sides of the limit: 60 code points pass and 61 do not, with or without
  // an emoji among them. The check expects a name already trimmed, so a blank one arrives here as
  // empty.
  const struct {
    const char* name;
    std::string trimmed;
    std::optional<std::string> problem;
  } cases[] = {
      {"blank", "", "Enter your name."},
      {"sixty", sixty, std::nullopt},
      {"sixty with a character outside the basic plane", astral, std::nullopt},
      {"sixty-one", sixty + "b", "Keep it under 60 characters."},
      {"sixty-one with an emoji", astral + "b", "Keep it under 60 characters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(nameProblem(c.trimmed), c.problem);
  }
  EXPECT_FALSE(nameChanged("  Ada  ", "Ada")) << "blanks added change nothing";
  EXPECT_TRUE(nameChanged("Ada L", "Ada"));
  EXPECT_EQ(nameRefusal(profileRefusal("invalid_name")), "That name won't work: 1 to 60 characters.");
  EXPECT_EQ(nameRefusal(profileRefusal("rate_limited")), "The service's own words.");
}

TEST(ProfileRules, PictureRefusals) {
  EXPECT_EQ(avatarRefusal(profileRefusal("unsupported_image")), "Choose a PNG or JPEG photo.");
  EXPECT_EQ(avatarRefusal(profileRefusal("image_too_large", 413)), "That photo is over 8 MB. Pick a smaller one.");
  // A 404 with a code that says nothing more is read as a server without this feature, not as a
  // missing picture.
  EXPECT_EQ(avatarRefusal(profileRefusal("unknown", 404)), "Profile pictures aren't available on this server yet");
  EXPECT_EQ(avatarRefusal(profileRefusal("server_error", 500)), "The service's own words.");
}

TEST(ProfileRules, TheNewAddressSheetsChecks) {
  const struct {
    const char* address;
    bool hasPassword;
    const char* password;
    std::optional<std::string> problem;
  } cases[] = {
      {"ada@new.test", true, "secret", std::nullopt},
      {"ada@new.test", false, "", std::nullopt},
      {"ada@new.test", true, "", "Enter your password."},
      {"", false, "", "Enter an email address."},
      {"ada", false, "", "Enter an email address."},
      {"ada@new", false, "", "Enter an email address."},
      {"ada@.test", false, "", "Enter an email address."},
      {"ada@new.", false, "", "Enter an email address."},
      {"@new.test", false, "", "Enter an email address."},
      {"a da@new.test", false, "", "Enter an email address."},
      {"ada@@new.test", false, "", "Enter an email address."},
      {"ada@x@new.test", false, "", "Enter an email address."},
      {"a@b.c", false, "", std::nullopt},
      {"ada@mail.new.test", false, "", std::nullopt},
      {"DEMO@Zelvo.Test", true, "secret", "That's already your address."},
      {"\xC3\x84" "da@zelvo.test", false, "", "That's already your address."},  // Äda and äda
      {"demo@zelvo.test", true, "", "That's already your address."},           // the address is checked first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // Only the row starting with a capital Ä is compared with the lowercase ä address. The
    // literals are split after the escape because d and a are hex digits and would otherwise be
    // read as part of it.
    const std::string current = std::string(c.address).starts_with("\xC3\x84") ? "\xC3\xA4" "da@zelvo.test"
                                                                                : "demo@zelvo.test";
    EXPECT_EQ(newEmailProblem(c.address, current, c.hasPassword, c.password), c.problem);
  }
}

TEST(ProfileRules, AddressChangeRefusalsAndTheNote) {
  // Here too the 404 stands for a server without the feature, and a code with no wording of its
  // own, such as invalid_email, keeps the service's message.
  const struct {
    const char* code;
    int status;
    const char* text;
  } cases[] = {
      {"unknown", 404, "Changing your email isn't available on this server yet"},
      {"invalid_credentials", 403, "Wrong password"},
      {"email_taken", 409, "That address already has an account"},
      {"same_email", 409, "That's already your address"},
      {"code_recently_sent", 429, "A code was sent a moment ago"},
      {"invalid_email", 400, "The service's own words."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(emailChangeRefusal(profileRefusal(c.code, c.status)), c.text);
  }
  // At the confirming step both codes mean that the pending change cannot be completed, so they
  // come back as code_expired with the status kept and no retry. For email_taken this differs from
  // the request step above, where it has a sentence of its own.
  for (const char* gone : {"no_pending_change", "email_taken"}) {
    const auto lapsed = lapsedConfirmation(profileRefusal(gone, 409));
    // Must stop here on an empty result, since the lines below dereference it; the streamed code
    // tells which of the two failed.
    ASSERT_TRUE(lapsed) << gone;
    EXPECT_EQ(lapsed->code(), "code_expired");
    EXPECT_EQ(lapsed->status(), 409);
    EXPECT_FALSE(lapsed->retryable());
  }
  // A mistyped code leaves the pending change alive, so nothing is converted.
  EXPECT_FALSE(lapsedConfirmation(profileRefusal("invalid_code")));
  // The flag tells whether the account has a password: with false the note leaves out the password
  // and is otherwise the same.
  EXPECT_EQ(emailNote(true),
            "To change it we send a code to the new address and ask for your password. Your phones and everything on "
            "them stay exactly as they are.");
  EXPECT_EQ(emailNote(false),
            "To change it we send a code to the new address. Your phones and everything on them stay exactly as they "
            "are.");
}

}  // namespace
}  // namespace zelvo::account
