/*
 * Holds the phones in one vector in the order they were added, with two indexes of positions into
 * it: one per account for lists and pages, one per account and phone id for lookups. Adding
 * extends both indexes; removing shifts later positions, so both are rebuilt. Pointers given out
 * by find lead into the vector and can be relied on only until the next add or removal.
 */
#include "cloud/phones.h"

#include <algorithm>
#include <charconv>

namespace zelvo::fakecloud {

std::string PhoneStore::keyOf(std::string_view accountId, std::string_view phoneId) {
  std::string key(accountId);
  // The separator keeps account "ab" with phone "c" apart from account "a" with phone "bc".
  key.push_back('\n');
  key.append(phoneId);
  return key;
}

void PhoneStore::add(std::string accountId, nlohmann::json phone) {
  const std::size_t at = entries_.size();
  // Both indexes are written before the last line moves accountId and phone away. A repeated id
  // under one account is listed twice, and its key then leads to the later one.
  byAccount_[accountId].push_back(at);
  byKey_[keyOf(accountId, phone.value("id", ""))] = at;
  entries_.push_back({std::move(accountId), std::move(phone)});
}

bool PhoneStore::remove(std::string_view phoneId) {
  const bool removed = std::erase_if(entries_, [&](const Entry& e) { return e.phone.value("id", "") == phoneId; }) > 0;
  if (removed) reindex();
  return removed;
}

bool PhoneStore::remove(std::string_view accountId, std::string_view phoneId) {
  const bool removed = std::erase_if(entries_, [&](const Entry& e) {
                         return e.accountId == accountId && e.phone.value("id", "") == phoneId;
                       }) > 0;
  if (removed) reindex();
  return removed;
}

void PhoneStore::reindex() {
  byAccount_.clear();
  byKey_.clear();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    byAccount_[entries_[i].accountId].push_back(i);
    byKey_[keyOf(entries_[i].accountId, entries_[i].phone.value("id", ""))] = i;
  }
}

nlohmann::json* PhoneStore::find(std::string_view accountId, std::string_view phoneId) {
  auto hit = byKey_.find(keyOf(accountId, phoneId));
  if (hit == byKey_.end()) return nullptr;
  Entry& entry = entries_[hit->second];
  // A handler may have changed the phone's id in place: the index is rebuilt then.
  if (entry.phone.value("id", "") != phoneId) {
    reindex();
    // After the rebuild the old id leads to another entry that has it, or to nothing.
    hit = byKey_.find(keyOf(accountId, phoneId));
    return hit == byKey_.end() ? nullptr : &entries_[hit->second].phone;
  }
  return &entry.phone;
}

const nlohmann::json* PhoneStore::find(std::string_view accountId, std::string_view phoneId) const {
  // The cast is needed because a lookup may rebuild the indexes; the phones themselves are not
  // changed.
  return const_cast<PhoneStore*>(this)->find(accountId, phoneId);
}

std::vector<nlohmann::json> PhoneStore::all(std::string_view accountId) const {
  std::vector<nlohmann::json> out;
  auto positions = byAccount_.find(std::string(accountId));
  if (positions == byAccount_.end()) return out;
  for (std::size_t at : positions->second) out.push_back(entries_[at].phone);
  return out;
}

std::optional<PhonePage> PhoneStore::page(std::string_view accountId, std::string_view cursor, int limit) const {
  // Cursors are "c" followed by the index of the first phone of the page.
  size_t start = 0;
  if (!cursor.empty()) {
    if (cursor.front() != 'c') return std::nullopt;
    const auto* begin = cursor.data() + 1;
    const auto* end = cursor.data() + cursor.size();
    const auto [rest, error] = std::from_chars(begin, end, start);
    if (error != std::errc{} || rest != end) return std::nullopt;
  }
  static const std::vector<std::size_t> kNone;
  auto found = byAccount_.find(std::string(accountId));
  const std::vector<std::size_t>& positions = found == byAccount_.end() ? kNone : found->second;
  // A limit below 1 means the page size. With twelve phones and pages of 5 the cursors run "c5",
  // "c10", then none; a cursor past the end gives an empty page.
  const size_t size = static_cast<size_t>(std::clamp(limit < 1 ? pageSize_ : std::min(limit, pageSize_), 1, 1000));
  PhonePage result;
  for (size_t i = start; i < positions.size() && result.phones.size() < size; ++i) {
    result.phones.push_back(entries_[positions[i]].phone);
  }
  if (start + size < positions.size()) result.nextCursor = "c" + std::to_string(start + size);
  return result;
}

}  // namespace zelvo::fakecloud
