#pragma once

#include <gio/gio.h>

#include "core/util/async/task.h"
#include "core/util/gptr.h"

typedef struct _SoupSession SoupSession;
typedef struct _SoupMessage SoupMessage;

namespace zelvo {

// libsoup's asynchronous sends as tasks. Both keep a reference to the session and the message while they run and
// watch the awaiting task's cancellation. Transport failures throw GioError; an HTTP error status is not a failure
// here (read it from the message).

// Resolves once the response headers arrived, with the body still to be read from the stream.
Task<GPtr<GInputStream>> soupSend(SoupSession* session, SoupMessage* message, int ioPriority = G_PRIORITY_DEFAULT);

// Resolves with the whole (transport-decoded) body.
Task<GPtr<GBytes>> soupSendAndRead(SoupSession* session, SoupMessage* message, int ioPriority = G_PRIORITY_DEFAULT);

}  // namespace zelvo
