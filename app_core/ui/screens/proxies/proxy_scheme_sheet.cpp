/*
 * Lets the user choose a proxy protocol from a sheet with a row for each. A tap closes the modal
 * with that row's name, which completes the Future that pickProxyScheme gave its caller; a
 * dismissal completes it with no value.
 */
#include "ui/screens/proxies/proxy_scheme_sheet.h"

#include "core/proxies/proxy_form.h"
#include "ui/screens/auth/auth_pieces.h"
#include "ui/widgets/app_sheet.h"
#include "ui/widgets/settings_rows.h"

namespace zelvo::ui {

ProxySchemeSheet::ProxySchemeSheet(const std::string& current) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
  set_name("proxy-scheme-sheet");
  setSheetTitle(title_, "Protocol");
  pack_start(title_, false, false);
  SettingsGroup::Options group;
  for (std::string_view scheme : {proxies::kSocks5, proxies::kHttp}) {
    const std::string name(scheme);
    SettingsRow::Options row{.title = name, .onTap = [this, name] { choose(name); }};
    // A current protocol that matches neither name leaves both rows unmarked.
    if (name == current) row.value = "Selected";
    rows_.push_back(std::make_unique<SettingsRow>(std::move(row)));
    // rows_ owns the rows and the group gets plain pointers, which stay valid as the vector grows
    // because the rows live on the heap.
    group.children.push_back(rows_.back().get());
  }
  group_ = std::make_unique<SettingsGroup>(std::move(group));
  group_->set_margin_top(16);
  pack_start(*group_, false, false);
  show_all();
}

ProxySchemeSheet::~ProxySchemeSheet() {
  if (group_) remove(*group_);
  group_.reset();
}

void ProxySchemeSheet::choose(const std::string& scheme) { popModal(*this, scheme); }

Future<std::optional<std::string>> pickProxyScheme(Gtk::Widget& context, const std::string& current) {
  return showAppSheet<std::string>(
      context, [&current] { return std::make_unique<AppSheet>(std::make_unique<ProxySchemeSheet>(current)); });
}

}  // namespace zelvo::ui
