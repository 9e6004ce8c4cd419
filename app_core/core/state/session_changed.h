#pragma once

namespace zelvo {

// Which part of the session changed.
struct SessionChanged {
  enum class Topic {
    signedIn,     // a session began or ended
    firstLoad,    // the session's first loads (or a viewer window's start) ended, or are tried again
    supportOnly,  // support-only mode began or ended
    link,         // a link or invitation waits to be opened
    realtime,     // the realtime channel connected or lost its connection
  };
  Topic topic;
};

}  // namespace zelvo
