/*
 * Holds the two prompts of the unlock page: a confirmation sheet whose answer comes later through
 * a future, and a warning toast that answers at once.
 */
#include "ui/screens/fingerprint_unlock/fingerprint_questions.h"

#include "core/theme/icons/app_icons.h"
#include "ui/widgets/confirmation_sheet.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

// Nothing is switched on here; the caller has to await the answer and send the change itself.
Future<bool> confirmFingerprintUnlock(Gtk::Widget& context) {
  return showConfirmationSheet(
      context, "Turn on fingerprint unlock?",
      "When your phone asks for a fingerprint, you confirm with your fingerprint, face or screen lock on your own "
      "device. Your fingerprint never leaves it: we only get a one-time passkey confirmation, and you see each one in "
      "the activity.",
      "Turn on",
      {.cancelLabel = "Not now",
       .icon = &icons::lock,
       .note = "Re-adding the fingerprint later makes banking apps ask you to sign in again. After the phone restarts, "
               "Android asks for its PIN once before the fingerprint works."});
}

bool offerAddPasskey(Gtk::Widget& context) {
  Toast::show(context,
              "Confirming needs a passkey, and the Linux app can't add or use one. Confirm from your phone or the web "
              "app",
              Toast::warning());
  // A constant false, so a caller cannot take the toast for a passkey that was added.
  return false;
}

}  // namespace zelvo::ui
