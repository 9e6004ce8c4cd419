#pragma once

namespace zelvo::ui {

// A phone's reset-and-delete page in the table of pages.
void definePhoneToolPages();

}  // namespace zelvo::ui
