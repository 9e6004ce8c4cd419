#include "ui/widgets/copy_and_confirm.h"

#include <gtkmm/clipboard.h>

#include "core/theme/icons/furniture_icons.h"
#include "ui/runtime/widget_watch.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

Task<void> copyAndConfirm(Gtk::Widget& context, std::string text, std::string confirmation, const IconSpec* icon) {
  WidgetWatch watch(&context);
  // Owned by the clipboard from here on: setting it is done at once, whatever becomes of the view.
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text(text);
  if (Gtk::Widget* still = watch.shown()) Toast::show(*still, std::move(confirmation), {.icon = icon ? icon : &icons::copyPages});
  co_return;
}

}  // namespace zelvo::ui
