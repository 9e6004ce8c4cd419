#pragma once

namespace zelvo::test {

// Pointer button `button` going down, or coming up, where the pointer stands, through the X server's test
// extension; returns once the server has it and before the toolkit hears it: a measurement from the user's press or
// release starts here.
void buttonDownNow(unsigned button);
void buttonUpNow(unsigned button);

}  // namespace zelvo::test
