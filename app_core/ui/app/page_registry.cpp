#include "ui/app/pages.h"

#include "ui/screens/viewer/viewer_page.h"

namespace zelvo::ui {

// Each area adds its pages and actions here as it lands; what is missing stays a titled placeholder.
void definePages() {
  defineViewerPages();
}

}  // namespace zelvo::ui
