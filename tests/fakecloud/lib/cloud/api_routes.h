#pragma once

namespace zelvo::fakecloud {

class FakeCloud;

// The default answers of the service: sign-in and tokens, the account, phones and stream sessions.
void installApiRoutes(FakeCloud& cloud);
void installAuthRoutes(FakeCloud& cloud);
void installPhoneRoutes(FakeCloud& cloud);
void installDeviceRoutes(FakeCloud& cloud);
void installFileRoutes(FakeCloud& cloud);

}  // namespace zelvo::fakecloud
