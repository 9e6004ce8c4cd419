#pragma once

#include "core/models/cloud_phone.h"
#include "core/models/phone_list_source.h"
#include "core/models/phone_notes.h"
#include "ui/widgets/toast.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// The checks screens run before they open or act on a phone. Each shows its hold toast (the clock icon; the
// accent colour, or the maintenance colour for maintenance) and returns true when it holds the phone; for no
// phone, or a phone it lets through, it shows nothing and returns false.
bool holdForSetup(Gtk::Widget& context, const models::CloudPhone* phone);
bool holdForMaintenance(Gtk::Widget& context, const models::CloudPhone* phone);
// Asks the phone list above `context` whether the record is settled; without one nothing is held.
bool holdForFresh(Gtk::Widget& context, const models::CloudPhone* phone);
bool holdForFresh(Gtk::Widget& context, const models::CloudPhone* phone, const models::PhoneListSource& phones);

// A hold's toast: the clock icon on the accent or the maintenance colour, the default duration, no action.
ToastOptions holdToastOptions(const models::PhoneHold& hold);
// Shows a hold's toast over `context`.
void showHold(Gtk::Widget& context, const models::PhoneHold& hold);

}  // namespace zelvo::ui
