#pragma once

namespace zelvo::fakecloud {

class FakeCloud;

// The default answers of the service: sign-in and tokens, the account, phones and stream sessions.
void installApiRoutes(FakeCloud& cloud);
void installAuthRoutes(FakeCloud& cloud);
void installSignInRoutes(FakeCloud& cloud);
void installPhoneRoutes(FakeCloud& cloud);

}  // namespace zelvo::fakecloud
