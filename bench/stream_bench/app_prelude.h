#pragma once

// What the app has done at start-up, before the user opens any phone.

namespace zelvo::api {
class StreamingMemory;
}  // namespace zelvo::api

namespace zelvo::bench {

// The DTLS certificate made and the client's codec decided: H.264, the only codec the double's phone sends.
void prepareMediaLikeTheApp(api::StreamingMemory& streaming);

}  // namespace zelvo::bench
