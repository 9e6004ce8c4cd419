/*
 * Turns the outcome of saving or removing a phone's proxy into a toast; both announce functions
 * let the viewer code choose the text and the warning flag, then share showProxyToast.
 */
#include "ui/widgets/proxy_toasts.h"

#include "core/theme/app_colors.h"
#include "core/theme/icons/furniture_icons.h"
#include "ui/widgets/toast.h"

namespace zelvo::ui {

void showProxyToast(Gtk::Widget& context, const viewer::ProxyToast& toast) {
  ToastOptions options;
  // A toast without the flag keeps the default icon and accent.
  if (toast.warning) {
    options.icon = &icons::warningMark;
    options.accent = theme::AppColors::warning();
  }
  Toast::show(context, toast.text, options);
}

void announceProxySaved(Gtk::Widget& context, const models::ProxySaveResult& result) {
  showProxyToast(context, viewer::proxySavedToast(result));
}

void announceProxyOff(Gtk::Widget& context, const models::ProxySaveResult& result, std::string_view verb) {
  showProxyToast(context, viewer::proxyOffToast(result, verb));
}

}  // namespace zelvo::ui
