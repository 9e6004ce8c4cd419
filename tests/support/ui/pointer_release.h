#pragma once

namespace zelvo::test {

// Pointer button `button` coming up where the pointer stands, through the X server's test extension; returns once
// the server has it and before the toolkit hears it: a measurement from the user's release starts here.
void buttonUpNow(unsigned button);

}  // namespace zelvo::test
