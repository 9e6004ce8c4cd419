#pragma once

#include <memory>

#include "core/models/phone_list_source.h"

namespace Gtk {
class Widget;
}

namespace zelvo::ui {

// The account's phone list as the views below `context` see it, or null when no app state lies above. The one
// place that ties the phone views outside the list (holds, the phone picker) to where the list is kept.
std::unique_ptr<models::PhoneListSource> phoneListOf(const Gtk::Widget& context);

}  // namespace zelvo::ui
