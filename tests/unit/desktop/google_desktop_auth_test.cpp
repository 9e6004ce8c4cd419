// The pure parts of Google sign-in in the browser: tokens, the challenge, the authorization address, reading the
// loopback requests, the pages and the settings.
#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "core/desktop/google/google_desktop_auth.h"
#include "core/util/base64url.h"

namespace zelvo {
namespace {

// Filled by hand, so the expected address depends neither on the environment nor on the values of
// the build.
GoogleAuthSettings settings() {
  GoogleAuthSettings out;
  out.clientId = "123-abc.apps.googleusercontent.com";
  out.clientSecret = "GOCSPX-abcdefghijklmnopqrstuvwxyz12";
  out.authorizationEndpoint = "https://accounts.google.com/o/oauth2/v2/auth";
  out.tokenEndpoint = "https://oauth2.googleapis.com/token";
  return out;
}

TEST(GoogleDesktopAuth, RandomTokensAreUnpaddedBase64UrlOfTheirLength) {
  std::set<std::string> seen;
  // Base64 turns three bytes into four characters: 48 bytes give 64 and 24 give 32.
  for (auto [bytes, length] : {std::pair<std::size_t, std::size_t>{48, 64}, {24, 32}}) {
    for (int i = 0; i < 20; ++i) {
      const std::string token = GoogleDesktopAuth::randomToken(bytes);
      EXPECT_EQ(token.size(), length);
      EXPECT_EQ(token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                std::string::npos)
          << token;
      EXPECT_EQ(base64UrlDecode(token)->size(), bytes);
      seen.insert(token);
    }
  }
  // Two lengths with twenty tokens each; a repeated token would make the set smaller than 40.
  EXPECT_EQ(seen.size(), 40u);
}

TEST(GoogleDesktopAuth, ChallengeIsS256OfTheVerifier) {
  // The example of RFC 7636, appendix B.
  EXPECT_EQ(GoogleDesktopAuth::challengeFor("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(GoogleDesktopAuth, AuthorizationAddressCarriesItsParametersInOrder) {
  // Random in each run, so the expected challenge further down is computed from it and not written
  // out.
  const std::string verifier = GoogleDesktopAuth::randomToken(48);
  const std::string url = GoogleDesktopAuth::authorizationUrl(settings(), "http://127.0.0.1:40123", verifier,
                                                               "the-state", "the-nonce");
  const std::string endpoint = settings().authorizationEndpoint + "?";
  // Searching backwards from position 0 tests for a prefix. The case stops here on failure because
  // the query is cut off at that length next.
  ASSERT_EQ(url.rfind(endpoint, 0), 0u) << url;
  std::vector<std::pair<std::string, std::string>> params;
  GUriParamsIter iter;
  const std::string query = url.substr(endpoint.size());
  // The form flag reads + as a space, so the scope compares equal whether its spaces were written
  // as + or %20. The iterator points into query, which therefore has to outlive the loop.
  g_uri_params_iter_init(&iter, query.c_str(), -1, "&", G_URI_PARAMS_WWW_FORM);
  char* name = nullptr;
  char* value = nullptr;
  while (g_uri_params_iter_next(&iter, &name, &value, nullptr)) {
    // The iterator hands over ownership of both strings, so they are copied here and then freed.
    params.emplace_back(name, value);
    g_free(name);
    g_free(value);
  }
  // Compared as an ordered list, which means that a swapped, repeated or additional parameter
  // fails as well.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"client_id", "123-abc.apps.googleusercontent.com"},
      {"redirect_uri", "http://127.0.0.1:40123"},
      {"response_type", "code"},
      {"scope", "openid email profile"},
      {"code_challenge", GoogleDesktopAuth::challengeFor(verifier)},
      {"code_challenge_method", "S256"},
      {"state", "the-state"},
      {"nonce", "the-nonce"},
      {"prompt", "select_account"},
  };
  EXPECT_EQ(params, expected);
  // A SHA-256 digest has 32 bytes, which make 43 characters once the padding is left out.
  EXPECT_EQ(GoogleDesktopAuth::challengeFor(verifier).size(), 43u);
  // The secret must not appear in an address that is opened in the browser.
  EXPECT_EQ(url.find(settings().clientSecret), std::string::npos);
}

TEST(GoogleDesktopAuth, ReadsLoopbackRequests) {
  // Only the root path is read. An empty code or error counts as absent, and without either the
  // request is ignored with false. If one is present the state must equal the expected one; a
  // wrong, empty or missing state gives LoopbackIgnored with true. Values are percent-decoded, so
  // 4%2Fabc becomes 4/abc.
  const struct {
    const char* target;
    LoopbackRequest read;
  } cases[] = {
      {"/?code=4%2Fabc&state=S1", LoopbackCode{"4/abc"}},
      {"?code=abc&state=S1", LoopbackCode{"abc"}},
      {"/?state=S1&error=access_denied", LoopbackError{"access_denied"}},
      {"/?error=invalid_client&code=abc&state=S1", LoopbackError{"invalid_client"}},  // an error wins
      {"/?error=&code=abc&state=S1", LoopbackCode{"abc"}},
      {"/favicon.ico", LoopbackIgnored{false}},
      {"/callback?code=abc&state=S1", LoopbackIgnored{false}},
      {"/", LoopbackIgnored{false}},
      {"/?state=S1", LoopbackIgnored{false}},
      {"/?code=&state=S1", LoopbackIgnored{false}},
      {"/?code=abc&state=S2", LoopbackIgnored{true}},
      {"/?code=abc", LoopbackIgnored{true}},
      {"/?error=access_denied&state=", LoopbackIgnored{true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(GoogleDesktopAuth::readRedirect(c.target, "S1"), c.read);
  }
  // access_denied is what OAuth reports when the user declines, so it counts as cancelled; a
  // server error does not.
  EXPECT_TRUE(LoopbackError{"access_denied"}.cancelled());
  EXPECT_FALSE(LoopbackError{"server_error"}.cancelled());
}

TEST(GoogleDesktopAuth, PagesEscapeEveryTextAndCarryNoScript) {
  // Both arguments carry markup, because the first ends up in the body and the second in the
  // title, and each place has to escape it.
  const std::string page = GoogleDesktopAuth::page("Body <script>alert(1)</script> & \"more\"", "Head <i>'x'</i>");
  // Would also find a script in the page's own markup, not just the one passed in.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("Body &lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;more&quot;"), std::string::npos);
  EXPECT_NE(page.find("<title>Head &lt;i&gt;&apos;x&apos;&lt;/i&gt; | Zelvo Cloud</title>"), std::string::npos) << page;
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(page.find("http"), std::string::npos);  // nothing from outside
  // This drawing and the colour after it belong to the success page. The failure page brings its
  // own, and its last check makes sure that this drawing is not on it.
  EXPECT_NE(page.find("M7 12.5l3.2 3.2L17 9"), std::string::npos);
  EXPECT_NE(page.find("#2D3A1F"), std::string::npos);

  const std::string failed = GoogleDesktopAuth::failurePage(GoogleAuthFailure(google_sentences::kRefused, "x"));
  EXPECT_NE(failed.find("<h1>Couldn&apos;t sign you in</h1>"), std::string::npos) << failed;
  // The sentence of the failure is followed by the closing hint, joined by one space.
  EXPECT_NE(failed.find("Google refused the sign-in. Try again. You can close this tab and go back to the app."),
            std::string::npos);
  EXPECT_NE(failed.find("M12 7.5v5.5"), std::string::npos);
  EXPECT_NE(failed.find("#8A4A12"), std::string::npos);
  EXPECT_NE(failed.find("#E2914A"), std::string::npos);
  EXPECT_EQ(failed.find("M7 12.5l3.2 3.2L17 9"), std::string::npos);
}

TEST(GoogleDesktopAuth, FailureReadsAsItsSentenceAndKeepsItsCauseForCrashReports) {
  GoogleAuthFailure failure(google_sentences::kTimedOut);
  EXPECT_STREQ(failure.what(), "GoogleAuthFailure: Google sign-in timed out. Try again when you are ready.");
  // Compared as a whole map: the cause key is there even for a failure built without a cause.
  EXPECT_EQ(GoogleDesktopAuth::crashKeys(failure),
            (std::map<std::string, std::string>{{"google_cause", ""}, {"google_platform", "linux"}}));
  EXPECT_EQ(GoogleDesktopAuth::crashKeys(GoogleAuthFailure("s", "token endpoint 400 invalid_grant")).at("google_cause"),
            "token endpoint 400 invalid_grant");
}

TEST(GoogleAuthSettings, EnvironmentOverridesTheBuildSettings) {
  std::map<std::string, std::string> environment;
  // Captures the map by reference, so entries changed later are seen by the next resolve. Null
  // stands for an unset variable, and a returned pointer holds only until its entry changes.
  auto lookup = [&](const char* name) -> const char* {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : found->second.c_str();
  };
  // The map is still empty, so these are the values used when nothing is overridden.
  const GoogleAuthSettings built = GoogleAuthSettings::resolve(lookup);
  EXPECT_EQ(built.authorizationEndpoint, "https://accounts.google.com/o/oauth2/v2/auth");
  EXPECT_EQ(built.tokenEndpoint, "https://oauth2.googleapis.com/token");
  EXPECT_EQ(built.timeLimit, std::chrono::seconds(300));
  EXPECT_TRUE(built.opener);

  environment = {{"ZELVO_GOOGLE_CLIENT_ID", "id.apps.googleusercontent.com"},
                 {"ZELVO_GOOGLE_CLIENT_SECRET", "GOCSPX-secret"},
                 {"ZELVO_GOOGLE_AUTH_URL", "http://127.0.0.1:8080/google/auth"},
                 {"ZELVO_GOOGLE_TOKEN_URL", "http://127.0.0.1:8080/google/token"}};
  // Plain http is accepted for both addresses because they point at this machine's loopback
  // address.
  GoogleAuthSettings local = GoogleAuthSettings::resolve(lookup);
  EXPECT_EQ(local.clientId, "id.apps.googleusercontent.com");
  EXPECT_EQ(local.clientSecret, "GOCSPX-secret");
  EXPECT_EQ(local.authorizationEndpoint, "http://127.0.0.1:8080/google/auth");
  EXPECT_EQ(local.tokenEndpoint, "http://127.0.0.1:8080/google/token");
  EXPECT_TRUE(local.configured());

  // The code and the secret never travel in the clear to another machine.
  environment["ZELVO_GOOGLE_TOKEN_URL"] = "http://tokens.example.com/token";
  // The refused address is replaced by the default one, so the result still has an endpoint to
  // use.
  EXPECT_EQ(GoogleAuthSettings::resolve(lookup).tokenEndpoint, "https://oauth2.googleapis.com/token");

  local.clientSecret.clear();
  EXPECT_FALSE(local.configured());
  // Resolving again restores the secret cleared above, so that the client id is the only field
  // missing. The refused token address is still in the environment, but resolve answers it with
  // the https default.
  local = GoogleAuthSettings::resolve(lookup);
  local.clientId.clear();
  EXPECT_FALSE(local.configured());
  local = GoogleAuthSettings::resolve(lookup);
  // Set directly, past the check in resolve, to show that configured looks at the token address
  // itself.
  local.tokenEndpoint = "http://tokens.example.com/token";
  EXPECT_FALSE(local.configured());
}

TEST(Base64Url, ClaimsOfATokenAreReadOnlyFromThreeWellFormedParts) {
  const std::string claims = base64UrlEncode(R"({"nonce":"n1"})");
  // The claims come from the middle part; h and s merely fill the other two places.
  EXPECT_EQ(jwtClaims("h." + claims + ".s")->at("nonce"), "n1");
  EXPECT_EQ(base64UrlDecode("YQ"), "a");  // padding left out
  // Among these are too few and too many parts, characters outside the alphabet, JSON that is no
  // object, and bytes that are not UTF-8. They have to give an empty result and not throw.
  for (const std::string& bad : std::vector<std::string>{"h." + claims, "h." + claims + ".s.x", "h.!!!.s", "h." + base64UrlEncode("[1]") + ".s",
                                "h." + base64UrlEncode("\xff\xfe") + ".s", std::string("")}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(jwtClaims(bad));
  }
}

}  // namespace
}  // namespace zelvo
