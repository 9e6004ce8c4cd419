#include "core/util/redact.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace zelvo {
namespace {

struct RedactCase {
  const char* name;
  std::string input;
  std::string expected;
};

void PrintTo(const RedactCase& c, std::ostream* out) { *out << c.name; }

class Redact : public ::testing::TestWithParam<RedactCase> {};

TEST_P(Redact, MasksEverySecretAndNothingElse) {
  EXPECT_EQ(redactSecrets(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Redact,
    ::testing::Values(
        RedactCase{"ticket in a URL", "gateway: connecting wss://127.0.0.1:9/stream?phone=p1&ticket=tk_9a8b7c&v=2",
                   "gateway: connecting wss://127.0.0.1:9/stream?phone=p1&ticket=***&v=2"},
        RedactCase{"ticket at the end and token in a sentence", "open ticket=abc-def, then token=xyz.",
                   "open ticket=***, then token=***"},
        RedactCase{"ticket in JSON", R"(api: <- {"ticket":"tk_1","expires_in":30})",
                   R"(api: <- {"ticket":"***","expires_in":30})"},
        RedactCase{"spaced JSON with an escaped quote inside the value",
                   R"({ "password" : "p\"ss\\" , "email": "a@b.c" })", R"({ "password" : "***" , "email": "a@b.c" })"},
        RedactCase{"all the token members",
                   R"({"access_token":"a","refresh_token":"r","id_token":"i","token":"t","device_secret":"d"})",
                   R"({"access_token":"***","refresh_token":"***","id_token":"***","token":"***",)"
                   R"("device_secret":"***"})"},
        RedactCase{"a numeric password", R"({"password":123456,"n":1})", R"({"password":***,"n":1})"},
        RedactCase{"JSON escaped into a string", R"(log {"line":"{\"ticket\":\"t\\\"k\",\"a\":1}"})",
                   R"(log {"line":"{\"ticket\":\"***\",\"a\":1}"})"},
        RedactCase{"a cut-off JSON value hides the rest", R"(api: -> {"refresh_token":"abc)",
                   R"(api: -> {"refresh_token":"***)"},
        RedactCase{"bearer header", "api: Authorization: Bearer eyJhbGciOi.J9x_y-z/w== sent",
                   "api: Authorization: Bearer *** sent"},
        RedactCase{"bearer in a header map, any case", R"({"authorization":"bearer abc123"})",
                   R"({"authorization":"bearer ***"})"},
        RedactCase{"keys in another letter case", "TICKET=abc Password=hunter2", "TICKET=*** Password=***"},
        RedactCase{"form body", "grant_type=refresh_token&refresh_token=r1&client_id=c",
                   "grant_type=refresh_token&refresh_token=***&client_id=c"},
        RedactCase{"names that only begin with a secret word are not secrets",
                   R"(tickets=3 {"token_type":"Bearer","ticket_id":"t1","tokens":"x","token_count":2})",
                   R"(tickets=3 {"token_type":"Bearer","ticket_id":"t1","tokens":"x","token_count":2})"},
        RedactCase{
            "compound names ending in a secret word",
            R"(new_password=n1&x=1 {"totp_secret":"s","session_token":"t","my_token":7,"Old_Password":"o"})",
            R"(new_password=***&x=1 {"totp_secret":"***","session_token":"***","my_token":***,"Old_Password":"***"})"},
        RedactCase{"a code only as a bare pair", R"(?code=654321&state=s {"code":"invalid_body"} error_code=7)",
                   R"(?code=***&state=s {"code":"invalid_body"} error_code=7)"},
        RedactCase{"basic credentials", "Authorization: Basic dXNlcjpwYXNz\r\n; a basic setup",
                   "Authorization: Basic ***\r\n; a basic setup"},
        RedactCase{"the password of an address", "proxy http://bob:pa55@10.0.0.1:3128/ and https://host/x@y",
                   "proxy http://bob:***@10.0.0.1:3128/ and https://host/x@y"},
        RedactCase{"camel-case token names", R"({"refreshToken":"r","accessToken":"a"} refreshToken=r&accessToken=a)",
                   R"({"refreshToken":"***","accessToken":"***"} refreshToken=***&accessToken=***)"},
        RedactCase{"device code, PKCE verifier, API key and passwd",
                   R"(user_code=WDJB-MJHT&code_verifier=v1 {"api_key":"k","apiKey":"k2"} passwd=p&device_code_len=8)",
                   R"(user_code=***&code_verifier=*** {"api_key":"***","apiKey":"***"} passwd=***&device_code_len=8)"},
        RedactCase{"cookie header lines", "Cookie: sid=abc; theme=dark\r\nSet-Cookie: sid=def; Path=/\nnext",
                   "Cookie: ***\r\nSet-Cookie: ***\nnext"},
        RedactCase{"words like the new names stay", R"({"tokenType":"x","user_codes":2} a cookie jar, cookies: 3)",
                   R"({"tokenType":"x","user_codes":2} a cookie jar, cookies: 3)"},
        RedactCase{"empty and null values stay", R"(token= {"ticket":null,"password":""})",
                   R"(token= {"ticket":null,"password":""})"},
        RedactCase{"text without secrets is unchanged", "viewer[reconnect]: attempt 2 in 400 ms (code 4001)",
                   "viewer[reconnect]: attempt 2 in 400 ms (code 4001)"},
        RedactCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<RedactCase>& info) {
      std::string name;
      for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(RedactLong, HandlesLargeBodiesInLinearTime) {
  std::string body = R"({"items":[)";
  for (int i = 0; i < 20000; ++i) body += R"({"id":"p)" + std::to_string(i) + R"(","token":"secret"},)";
  body += "]}";
  std::string out = redactSecrets(body);
  EXPECT_EQ(out.find("secret"), std::string::npos);
  EXPECT_NE(out.find(R"("id":"p19999")"), std::string::npos);
}

}  // namespace
}  // namespace zelvo
