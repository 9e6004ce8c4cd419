/*
 * Keeps the account cards as one JSON record in the local store, with an in-memory copy that
 * card() answers from. read() fills the copy; write() and drop() wait for it before they change
 * the copy and store the whole record again. card() does not wait, so before the read has ended it
 * can miss cards the store holds.
 */
#include "core/state/account_cards.h"

#include <glib.h>

#include <algorithm>

#include "core/api/local_store.h"
#include "core/util/async/started.h"
#include "core/util/bounded_json.h"
#include "core/util/debug_log.h"

namespace zelvo {

namespace {

std::string encodeBase64(const api::Bytes& bytes) {
  gchar* text = g_base64_encode(bytes.data(), bytes.size());
  std::string out(text);
  g_free(text);
  return out;
}

std::string textAt(const nlohmann::ordered_json& card, const char* key) {
  auto it = card.find(key);
  return it != card.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::optional<api::Bytes> AccountCards::decodeBase64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  // At most two trailing '=' are set aside: "QQ==" leaves end at 2, while a third '=' stays inside
  // the checked range and is refused. The check comes before decoding because g_base64_decode
  // skips characters outside the alphabet instead of failing.
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == '=' && text.size() - end < 2) --end;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = text[i];
    if (!g_ascii_isalnum(c) && c != '+' && c != '/') return std::nullopt;
  }
  gsize length = 0;
  guchar* data = g_base64_decode(text.c_str(), &length);
  api::Bytes bytes(data, data + length);
  g_free(data);
  return bytes;
}

Task<void> AccountCards::read() {
  // The stored future lets overlapping calls share one read, and a failed read is not tried again.
  if (!reading_) reading_ = started("accounts", readOnce());
  co_await *reading_;
}

Task<void> AccountCards::readOnce() {
  std::string failure;
  try {
    std::optional<std::string> text = co_await store_.read(kKey);
    if (text) {
      nlohmann::ordered_json record = parseBoundedJsonOrThrow<nlohmann::ordered_json>(*text);
      if (!record.is_object()) throw std::runtime_error("the record is not an object");
      auto current = record.find("current");
      if (current != record.end() && current->is_string()) current_ = current->get<std::string>();
      auto cards = record.find("cards");
      if (cards != record.end() && cards->is_object()) {
        for (const auto& [account, card] : cards->items()) {
          if (card.is_object()) cards_[account] = card;  // anything else is skipped
        }
      }
    }
  } catch (const std::exception& error) {
    // The error ends here, so read() completes normally and the cards start out empty when the
    // text cannot be parsed.
    failure = error.what();
  }
  if (!failure.empty()) debugLog("account card", "unreadable (" + failure + ")");
}

std::optional<AccountCard> AccountCards::card(const std::string& account) const {
  auto it = cards_.find(account);
  if (it == cards_.end()) return std::nullopt;
  AccountCard card{textAt(*it, "name"), textAt(*it, "email"), std::nullopt, std::nullopt};
  if (auto etag = it->find("etag"); etag != it->end() && etag->is_string()) card.etag = etag->get<std::string>();
  if (auto avatar = it->find("avatar"); avatar != it->end()) {
    if (avatar->is_string()) card.avatar = decodeBase64(avatar->get<std::string>());
    if (!card.avatar) card.etag.reset();  // a malformed picture takes its etag with it
  }
  return card;
}

Task<void> AccountCards::write(std::string account, AccountCard card, std::vector<std::string> keep) {
  // Waiting comes first, or a read that ends later would put the stored card over the new one.
  co_await read();
  nlohmann::ordered_json entry = {{"name", card.name}, {"email", card.email}};
  // A picture over the limit is left out together with its etag, so the entry does not name a
  // picture it lacks.
  if (card.avatar && card.avatar->size() <= kAvatarLimit) {
    entry["etag"] = card.etag ? nlohmann::ordered_json(*card.etag) : nlohmann::ordered_json(nullptr);
    entry["avatar"] = encodeBase64(*card.avatar);
  }
  cards_[account] = std::move(entry);
  nlohmann::ordered_json kept = nlohmann::ordered_json::object();
  for (auto& [id, value] : cards_.items()) {
    if (id == account || std::find(keep.begin(), keep.end(), id) != keep.end()) kept[id] = value;
  }
  cards_ = std::move(kept);
  current_ = account;
  std::string text = encoded();
  // written_ holds the text this object last handed to the store, not what it read, so the first
  // write goes out even when nothing changed.
  if (text == written_) co_return;
  written_ = text;
  co_await store_.write(kKey, std::move(text));
}

Task<void> AccountCards::drop(std::string account) {
  co_await read();
  if (cards_.erase(account) == 0) co_return;
  // Dropping the current account leaves null under "current" in the record.
  if (current_ == account) current_.reset();
  std::string text = encoded();
  written_ = text;
  co_await store_.write(kKey, std::move(text));
}

std::string AccountCards::encoded() const {
  nlohmann::ordered_json record = {{"current", current_ ? nlohmann::ordered_json(*current_) : nullptr},
                                   {"cards", cards_}};
  return record.dump();
}

}  // namespace zelvo
