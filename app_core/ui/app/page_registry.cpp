#include "ui/app/pages.h"

#include "ui/screens/auth/login_screen.h"

namespace zelvo::ui {

// Each area adds its pages and actions here as it lands; what is missing stays a titled placeholder.
void definePages() {
  Pages::define(PageKey::login, [](const PageArgs&) { return std::make_unique<LoginScreen>(); });
}

}  // namespace zelvo::ui
