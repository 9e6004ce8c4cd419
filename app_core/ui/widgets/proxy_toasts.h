#pragma once

#include <gtkmm/widget.h>

#include <string_view>

#include "core/models/proxy_records.h"
#include "core/viewer/viewer_proxy_switch.h"

namespace zelvo::ui {

// The toasts that end every change of a phone's proxy.
void announceProxySaved(Gtk::Widget& context, const models::ProxySaveResult& result);
void announceProxyOff(Gtk::Widget& context, const models::ProxySaveResult& result, std::string_view verb = "Removed");
void showProxyToast(Gtk::Widget& context, const viewer::ProxyToast& toast);

}  // namespace zelvo::ui
