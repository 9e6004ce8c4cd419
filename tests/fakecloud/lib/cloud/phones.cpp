#include "cloud/phones.h"

#include <algorithm>
#include <charconv>

namespace zelvo::fakecloud {

void PhoneStore::add(std::string accountId, nlohmann::json phone) {
  entries_.push_back({std::move(accountId), std::move(phone)});
}

bool PhoneStore::remove(std::string_view phoneId) {
  return std::erase_if(entries_, [&](const Entry& e) { return e.phone.value("id", "") == phoneId; }) > 0;
}

nlohmann::json* PhoneStore::find(std::string_view accountId, std::string_view phoneId) {
  for (Entry& entry : entries_)
    if (entry.accountId == accountId && entry.phone.value("id", "") == phoneId) return &entry.phone;
  return nullptr;
}

const nlohmann::json* PhoneStore::find(std::string_view accountId, std::string_view phoneId) const {
  return const_cast<PhoneStore*>(this)->find(accountId, phoneId);
}

std::vector<nlohmann::json> PhoneStore::all(std::string_view accountId) const {
  std::vector<nlohmann::json> out;
  for (const Entry& entry : entries_)
    if (entry.accountId == accountId) out.push_back(entry.phone);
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
  const std::vector<nlohmann::json> phones = all(accountId);
  const size_t size = static_cast<size_t>(std::clamp(limit < 1 ? pageSize_ : std::min(limit, pageSize_), 1, 1000));
  PhonePage result;
  for (size_t i = start; i < phones.size() && result.phones.size() < size; ++i) result.phones.push_back(phones[i]);
  if (start + size < phones.size()) result.nextCursor = "c" + std::to_string(start + size);
  return result;
}

}  // namespace zelvo::fakecloud
