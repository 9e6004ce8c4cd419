#pragma once

#include "core/util/async/completer.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// Asks before fingerprint unlock is switched on; true only when the user confirmed.
Future<bool> confirmFingerprintUnlock(Gtk::Widget& context);

// This desktop app can neither add nor use a passkey: says so in a warning toast and gives false.
bool offerAddPasskey(Gtk::Widget& context);

}  // namespace zelvo::ui
