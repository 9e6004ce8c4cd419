/*
 * Builds news posts, help categories and the support contact from what the service sends. News
 * items are copied field by field from an already parsed item, while categories and the contact
 * are read from JSON and come back as none when an essential part is missing. The contact's number
 * is kept as written, and its digits are taken out both to check it and to build the link.
 */
#include "core/models/learn_records.h"

#include <glib.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "core/util/ascii_text.h"

namespace zelvo::models {
namespace {

using Json = nlohmann::json;

// Drops whatever is not an ASCII digit: "+1 (555) 010-0199" gives "15550100199".
std::string digitsOf(std::string_view text) {
  std::string digits;
  std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c >= '0' && c <= '9'; });
  return digits;
}

}  // namespace

NewsPost NewsPost::from(const api::ApiNewsItem& item) {
  return {item.slug(),    item.thumbnailLight(), item.thumbnailDark(), item.kind(),     item.title(),
          item.summary(), item.publishedAt(),    item.severity(),      item.state(),    item.startedAt()};
}

// The state is tested first, so a resolved incident is not severe whatever its severity. An absent
// optional equals no text, so a missing state passes the first test and a missing severity counts
// as not "minor".
bool NewsPost::isSevere() const {
  if (state == "monitoring" || state == "resolved") return false;
  return severity != "minor";
}

std::optional<KbCategory> KbCategory::fromJson(const Json& object) {
  api::JsonReader category(object);
  KbCategory result{category.readText("slug"), category.readText("title"), category.readText("icon"), {}};
  if (result.slug.empty() || result.title.empty()) return std::nullopt;
  for (api::JsonRef element : category.readObjectsOnly("articles")) {
    api::JsonReader article(std::move(element));
    std::string slug = article.readText("slug");
    // Only the slug is required here; an article with an empty title is kept.
    if (slug.empty()) continue;
    const Json* thumbnail = article.find("thumbnail");
    result.articles.push_back({std::move(slug), article.readText("title"), article.readText("summary"),
                               api::themedPicture(thumbnail, false), api::themedPicture(thumbnail, true)});
  }
  return result;
}

std::optional<SupportWhatsApp> SupportWhatsApp::fromJson(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  api::JsonReader contact(value);
  std::string number(asciiTrim(contact.readText("number")));
  // Digits are counted instead of characters, so spaces, brackets and a leading plus do not affect
  // the limits.
  std::size_t digits = digitsOf(number).size();
  if (digits < 8 || digits > 15) return std::nullopt;
  return SupportWhatsApp{std::move(number), std::string(asciiTrim(contact.readText("message")))};
}

std::string SupportWhatsApp::link() const {
  std::string link = "https://" + std::string(kLinkHost) + "/" + digitsOf(number);
  if (message.empty()) return link;
  // GLib allocates the escaped text, so it must be released with g_free, which the unique_ptr
  // does. The null argument allows no extra characters to stay unescaped: "Hi there" becomes
  // "Hi%20there".
  std::unique_ptr<char, decltype(&g_free)> escaped(g_uri_escape_bytes(reinterpret_cast<const guint8*>(message.data()), message.size(), nullptr), &g_free);
  return link + "?text=" + escaped.get();
}

}  // namespace zelvo::models
