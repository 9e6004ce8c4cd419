/*
 * Shows one guide or news post as a page that moves from a spinner to either the article or a
 * failure notice. The constructor puts up the spinner and hooks the map signal, whose first firing
 * spawns `load`. `load` fetches and converts the answer, stores it in `article_` and hands over to
 * `showState`, which rebuilds the column for the new state. The widgets belong to `parts_` while
 * the column merely displays them, so they are taken out of the column before they are freed.
 * Links tapped in the body go through `tap`, which picks between a further article page, the mail
 * program and the browser.
 */
#include "ui/screens/support/article_screen.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/learn/article_body.h"
#include "core/platform/launcher.h"
#include "core/state/app_state.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_text.h"
#include "core/util/async/spawn.h"
#include "core/util/debug_log.h"
#include "ui/app/push_routes.h"
#include "ui/runtime/app_scope.h"
#include "ui/runtime/navigator.h"
#include "ui/theme/pango_text.h"
#include "ui/widgets/article_body/article_body_view.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/indicators.h"
#include "ui/widgets/news_thumbnail/news_thumbnail.h"
#include "ui/widgets/page_pieces.h"

namespace zelvo::ui {

using theme::AppColors;
using theme::AppText;

namespace {

// Opening the browser or the mail program may fail without a word.
Task<void> openQuietly(std::string address, bool inApp) {
  // The address is taken by value, so the coroutine keeps its own copy and does not depend on the
  // caller's string.
  if (inApp) {
    co_await Launcher::openInApp(std::move(address));
  } else {
    co_await Launcher::open(std::move(address));
  }
}

std::unique_ptr<Gtk::Label> articleLabel(const std::string& text, const theme::TextStyle& style) {
  auto label = std::make_unique<Gtk::Label>(text);
  label->set_xalign(0);
  label->set_line_wrap(true);
  // WRAP_WORD_CHAR breaks inside a word when the word alone is wider than the line, so a long
  // title cannot force the page wider.
  label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
  label->set_selectable(false);
  applyTextStyle(*label, style);
  return label;
}

}  // namespace

ArticleScreen::ArticleScreen(ArticleKind kind, std::string slug) : kind_(kind), slug_(std::move(slug)) {
  set_name("article-screen");
  header_ = std::make_unique<ScreenHeader>(ScreenHeader::Options{.title = "", .onBack = [this] {
                                                                      // The navigator is looked up at the press, because
                                                                      // the page is not yet inside one while its
                                                                      // constructor runs.
                                                                      if (Navigator* navigator = Navigator::of(*this))
                                                                        navigator->maybePop();
                                                                    }});
  setHeader(header_.get());
  showState(State::loading);
  // The load belongs to the page: it starts once the page is shown and is dropped when the page goes.
  signal_map().connect([this] {
    // Mapping can happen again whenever the page is hidden and shown, so the flag limits the page
    // to one load. Nothing resets it, which means a failed load is not tried again by returning to
    // the page.
    if (started_) return;
    started_ = true;
    spawn("learn", "article", load(alive_.watch()), alive_.token());
  });
}

ArticleScreen::~ArticleScreen() {
  // Members are destroyed before the base class, so the frame must let go of `header_` and of the
  // column's children while they still exist.
  setHeader(nullptr);
  for (Gtk::Widget* child : body().get_children()) body().remove(*child);
  parts_.clear();
}

std::optional<std::pair<ArticleKind, std::string>> ArticleScreen::fromUrl(const std::string& address) {
  auto article = articleFromAddress(address);
  if (!article) return std::nullopt;
  return std::pair{article->kind, article->slug};
}

void ArticleScreen::tap(Gtk::Widget& context, const std::string& address) {
  const BodyLink link = bodyLinkFor(address);
  if (const auto* article = std::get_if<ArticleRef>(&link)) {
    // A linked article opens as a new page on top, so going back returns to the article that held
    // the link.
    pushScreen(context, std::make_unique<ArticleScreen>(article->kind, article->slug));
  } else if (const auto* mail = std::get_if<BodyLinkMail>(&link)) {
    spawn("learn", "mail link", openQuietly(mail->address, false));
  } else {
    // The two tests above leave BodyLinkWeb as the remaining case. Another alternative added to
    // BodyLink needs its own branch here, or std::get throws std::bad_variant_access.
    spawn("learn", "web link", openQuietly(std::get<BodyLinkWeb>(link).address, true));
  }
}

void ArticleScreen::openWebsite() { spawn("learn", "article website", openQuietly(webUrl(), true)); }

Task<void> ArticleScreen::load(AliveWatch alive) {
  AppState* state = AppScope::read(*this);
  if (!state) co_return;
  std::optional<LoadedArticle> loaded;
  try {
    const nlohmann::json answer = co_await state->learn().article(articlePath(kind_, slug_));
    // The page may have been destroyed during the wait, so this check comes before `kind_` and
    // `slug_` are read.
    if (!alive) co_return;
    // The conversion sits inside the try block, so an answer of an unexpected shape that makes it
    // throw ends in the failed state, just like a failed request.
    loaded = kind_ == ArticleKind::guide ? loadedGuide(answer) : loadedNews(newsPostOf(answer), slug_);
  } catch (const std::exception& error) {
    if (!alive) co_return;
    debugLog("learn", std::string("article not loaded (") + error.what() + ")");
  }
  if (!alive) co_return;
  // Stored before `showState`, because the loaded branch there dereferences `article_`. An empty
  // value selects the failed state.
  article_ = std::move(loaded);
  showState(article_ ? State::loaded : State::failed);
}

void ArticleScreen::showState(State state) {
  state_ = state;
  Gtk::Box& column = body();
  for (Gtk::Widget* child : column.get_children()) column.remove(*child);
  // The old widgets are already out of the column but live on in `old` until this method returns.
  // The three raw pointers below point into that list, so they are cleared with it.
  std::vector<std::unique_ptr<Gtk::Widget>> old = std::move(parts_);
  parts_.clear();
  body_ = nullptr;
  headerPicture_ = nullptr;
  websiteButton_ = nullptr;
  const auto add = [&](std::unique_ptr<Gtk::Widget> part, int top) -> Gtk::Widget& {
    part->set_margin_top(top);
    column.pack_start(*part, false, false);
    part->show();
    parts_.push_back(std::move(part));
    // The reference is to the widget on the heap, not to the vector's slot, so it stays valid when
    // later parts make the vector grow.
    return *parts_.back();
  };

  if (state == State::loading) {
    auto spinner = std::make_unique<Spinner>(Spinner::Options{.size = 22, .strokeWidth = 2});
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_margin_bottom(60);
    add(std::move(spinner), 60);
    return;
  }
  if (state == State::failed) {
    add(articleLabel("Couldn't load this page", AppText::heading()), 24);
    add(articleLabel("The same page is on our website.", AppText::body()), 6);
    auto button = std::make_unique<SecondaryButton>(
        SecondaryButton::Options{.label = "Open on the website", .onPressed = [this] { openWebsite(); }});
    button->set_halign(Gtk::ALIGN_START);
    websiteButton_ = &add(std::move(button), 16);
    return;
  }

  // Reaching this line requires `article_` to be set, which `load` ensures by choosing
  // State::loaded only for a filled value.
  const LoadedArticle& article = *article_;
  if (article.header) {
    auto picture = std::make_unique<NewsThumbnail>(*article.header, 640, 16.0 / 9);
    picture->fillUpToWidth();
    picture->set_halign(Gtk::ALIGN_FILL);
    headerPicture_ = &add(std::move(picture), 8);
  }
  // The title stands 18 px below a header picture, or 8 px from the top when there is none.
  add(articleLabel(article.title, AppText::displaySm()), article.header ? 18 : 8);
  if (!article.meta.empty()) {
    add(articleLabel(article.meta, AppText::meta().withColor(AppColors::textMuted())), 6);
  }
  auto view = std::make_unique<ArticleBodyView>(article.bodyHtml, [this](const std::string& address) {
    tap(*this, address);
  });
  // The plain pointer is taken before the view is moved into `parts_`, since `view` is null
  // afterwards.
  body_ = view.get();
  add(std::move(view), 16);
  auto button = std::make_unique<AppTextButton>(
      AppTextButton::Options{.label = "Open on the website", .onTap = [this] { openWebsite(); }});
  button->set_halign(Gtk::ALIGN_START);
  button->set_margin_bottom(24);
  websiteButton_ = &add(std::move(button), 12);
}

}  // namespace zelvo::ui
