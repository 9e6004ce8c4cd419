#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/learn/article_content.h"
#include "core/support/article_address.h"
#include "core/util/async/alive_guard.h"
#include "core/util/async/task.h"
#include "ui/screens/account/account_page_frame.h"

namespace zelvo::ui {

class ArticleBodyView;
class ScreenHeader;

// One help-centre guide or news post in the app: loaded without sign-in when the page is first shown, its HTML body
// laid out in the theme's colours; after any failure, the way to the same page on the website.
class ArticleScreen : public AccountPageFrame {
 public:
  ArticleScreen(ArticleKind kind, std::string slug);
  ~ArticleScreen() override;

  ArticleKind kind() const { return kind_; }
  const std::string& slug() const { return slug_; }
  // The article's address on the public site.
  std::string webUrl() const { return articleWebAddress(kind_, slug_); }

  // The article an address names (kind and slug), or none: see articleFromAddress.
  static std::optional<std::pair<ArticleKind, std::string>> fromUrl(const std::string& address);
  // What a link tapped in a body does: another article page, the mail program, or the browser. Always handled.
  static void tap(Gtk::Widget& context, const std::string& address);

  enum class State { loading, failed, loaded };
  State state() const { return state_; }
  const std::optional<LoadedArticle>& article() const { return article_; }
  ArticleBodyView* bodyView() { return body_; }
  Gtk::Widget* headerPicture() { return headerPicture_; }
  Gtk::Widget* websiteButton() { return websiteButton_; }

 private:
  [[nodiscard]] Task<void> load(AliveWatch alive);
  void showState(State state);
  void openWebsite();

  ArticleKind kind_;
  std::string slug_;
  State state_ = State::loading;
  bool started_ = false;
  std::optional<LoadedArticle> article_;
  std::unique_ptr<ScreenHeader> header_;
  std::vector<std::unique_ptr<Gtk::Widget>> parts_;
  ArticleBodyView* body_ = nullptr;
  Gtk::Widget* headerPicture_ = nullptr;
  Gtk::Widget* websiteButton_ = nullptr;
  AliveGuard alive_;
};

}  // namespace zelvo::ui
