#pragma once

#include <string>

namespace zelvo::fakecloud {

class FakeCloud;

// Gives the account eleven more notifications beside its seeded five: every place a tap leads to and every kind,
// read and unread, under all three day headings; one names "ph_gone", a phone no account lists.
void seedEveryNotificationTarget(FakeCloud& cloud, const std::string& account);

}  // namespace zelvo::fakecloud
