#pragma once

namespace zelvo::ui {

// A phone's settings and its reset-and-delete page in the table of pages.
void definePhoneToolPages();

}  // namespace zelvo::ui
