#include "ui/app/pages.h"

namespace zelvo::ui {

// Each area adds its pages and actions here as it lands; what is missing stays a titled placeholder.
void definePages() {}

}  // namespace zelvo::ui
