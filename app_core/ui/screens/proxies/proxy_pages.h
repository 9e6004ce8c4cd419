#pragma once

namespace zelvo::ui {

// The saved proxies page in the table of pages (the shell's tab, built with its tab's slug, or a page of its own)
// and a phone's own proxy page.
void defineProxyPages();

}  // namespace zelvo::ui
