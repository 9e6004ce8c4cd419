#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>
#include <utility>

#include "core/support/article_address.h"

namespace zelvo::ui {

// The full page of one help-centre guide or news post. For now it shows the article's address on the public
// site; the article itself is loaded once the support screens provide it.
class ArticleScreen : public Gtk::Box {
 public:
  ArticleScreen(ArticleKind kind, std::string slug);

  ArticleKind kind() const { return kind_; }
  const std::string& slug() const { return slug_; }

  // The article an address names (kind and slug), or none: see articleFromAddress.
  static std::optional<std::pair<ArticleKind, std::string>> fromUrl(const std::string& address);

 private:
  ArticleKind kind_;
  std::string slug_;
  Gtk::Label title_;
};

}  // namespace zelvo::ui
