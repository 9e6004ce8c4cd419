#include "core/api/webrtc/open_times.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/api/local_store.h"
#include "core/util/async/spawn.h"
#include "core/util/bounded_json.h"

namespace zelvo::api {
namespace {

constexpr const char* kKey = "open_times";
constexpr int kLeastMs = 1000;
constexpr int kMostMs = 6000;

int clamped(long long ms) { return static_cast<int>(std::clamp<long long>(ms, kLeastMs, kMostMs)); }

void keepLast(std::vector<int>& list) {
  if (list.size() > static_cast<std::size_t>(OpenTimes::kKept)) {
    list.erase(list.begin(), list.end() - OpenTimes::kKept);
  }
}

// Stored values of one map merged in front of what was recorded before the read finished.
void mergeStored(const nlohmann::json& stored, std::map<std::string, std::vector<int>>& history) {
  if (!stored.is_object()) return;
  for (const auto& [region, values] : stored.items()) {
    if (!values.is_array()) continue;
    std::vector<int> list;
    for (const auto& value : values) {
      if (value.is_number_integer() && value.get<long long>() > 0 && value.get<long long>() <= INT32_MAX) {
        list.push_back(value.get<int>());
      }
    }
    if (auto known = history.find(region); known != history.end()) {
      list.insert(list.end(), known->second.begin(), known->second.end());
    }
    keepLast(list);
    history[region] = std::move(list);
  }
}

}  // namespace

Future<void> OpenTimes::load() {
  return loading_.join(alive_.token(), [this] { return read(); });
}

Task<void> OpenTimes::read() {
  try {
    auto stored = co_await store_.read(kKey);
    auto decoded = stored ? parseBoundedJson(*stored) : nlohmann::json();
    if (decoded.is_object()) {
      mergeStored(decoded.value("first", nlohmann::json()), first_);
      mergeStored(decoded.value("again", nlohmann::json()), again_);
    }
  } catch (const std::exception&) {
    // An unreadable history reads as empty.
  }
}

void OpenTimes::record(const std::string& region, std::chrono::microseconds duration, bool again) {
  if (duration <= std::chrono::microseconds::zero() || duration > kLongest) return;
  auto& list = (again ? again_ : first_)[region];
  list.push_back(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count()));
  keepLast(list);
  write();
}

void OpenTimes::write() {
  // Both maps are written whole: a write before the stored history was read would lose it.
  auto afterLoad = [](OpenTimes* self, Future<void> loaded) -> Task<void> {
    co_await loaded;
    nlohmann::json stored = {{"first", self->first_}, {"again", self->again_}};
    co_await self->store_.write(kKey, stored.dump());
  };
  spawn("open times", "write", afterLoad(this, load()), alive_.token());
}

void OpenTimes::notePing(const std::string& region, int milliseconds) {
  if (milliseconds > 0) lastRoundTrip_[region] = milliseconds;
}

std::vector<int> OpenTimes::times(const std::string& region, bool again) const {
  const auto& history = again ? again_ : first_;
  auto found = history.find(region);
  return found == history.end() ? std::vector<int>{} : found->second;
}

int OpenTimes::median(std::vector<int> list) {
  if (list.empty()) return 0;
  std::sort(list.begin(), list.end());
  std::size_t middle = list.size() / 2;
  if (list.size() % 2 == 1) return list[middle];
  return static_cast<int>(std::lround((static_cast<double>(list[middle - 1]) + list[middle]) / 2.0));
}

int OpenTimes::fromRoundTrip(int milliseconds) { return clamped(8LL * milliseconds + 500); }

std::optional<int> OpenTimes::firstOpen(const std::string& region, std::optional<int> roundTrip) const {
  if (auto found = first_.find(region); found != first_.end() && !found->second.empty()) {
    return clamped(median(found->second));
  }
  std::optional<int> rtt = roundTrip;
  if (auto noted = lastRoundTrip_.find(region); noted != lastRoundTrip_.end()) rtt = noted->second;
  if (rtt && *rtt > 0) return fromRoundTrip(*rtt);
  return std::nullopt;
}

std::optional<std::chrono::milliseconds> OpenTimes::estimate(const std::string& region, std::optional<int> roundTrip,
                                                             bool again) const {
  if (again) {
    if (auto found = again_.find(region); found != again_.end() && !found->second.empty()) {
      return std::chrono::milliseconds(clamped(median(found->second)));
    }
    auto first = firstOpen(region, roundTrip);
    if (!first) return std::nullopt;
    return std::chrono::milliseconds(clamped(std::lround(*first * 0.7)));
  }
  auto first = firstOpen(region, roundTrip);
  if (!first) return std::nullopt;
  return std::chrono::milliseconds(*first);
}

}  // namespace zelvo::api
