#pragma once

// What the app has done at start-up, before the user opens any phone.

namespace zelvo::bench {

// The DTLS certificate made and the codec decided: H.264, the only codec the double's phone sends.
void prepareMediaLikeTheApp();

}  // namespace zelvo::bench
