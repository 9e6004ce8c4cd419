#include "ui/screens/learn/learn_pages.h"

#include "ui/app/pages.h"
#include "ui/screens/learn/learn_categories.h"
#include "ui/screens/learn/learn_screen.h"

namespace zelvo::ui {

void defineLearnPages() {
  Pages::define(PageKey::learn, [](const PageArgs&) { return std::make_unique<LearnScreen>(true); });
  // Back leaves the column as a panel's only page does: the shell then shows the phones.
  Pages::define(PageKey::learnCategories,
                [](const PageArgs& args) { return std::make_unique<LearnCategories>(nullptr, args.onOpen); });
}

}  // namespace zelvo::ui
