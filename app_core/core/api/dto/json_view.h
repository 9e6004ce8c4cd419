#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/util/time.h"

namespace zelvo::api {

using Json = nlohmann::json;
// A decoded answer or a part of one, shared and never changed once viewed. A nested part keeps its whole answer alive.
using JsonRef = std::shared_ptr<const Json>;

JsonRef shareJson(Json value);

// A value of the wrong kind under a typed getter. Not a service error: it has no code and no text for the user, and
// its message names the key and the kinds only, never the value.
class JsonTypeError : public std::runtime_error {
 public:
  JsonTypeError(const std::string& where, std::string_view expected, const Json* found);
};

// One key, or alternative keys tried in order: the first whose value is neither absent nor null supplies the result.
// A parameter type only: it refers to the caller's texts for the length of the call.
class Keys {
 public:
  Keys(const char* key) : one_(key) {}
  Keys(std::string_view key) : one_(key) {}
  Keys(const std::string& key) : one_(key) {}
  Keys(std::initializer_list<std::string_view> keys) : many_(keys) {}

  const std::string_view* begin() const { return many_.size() ? many_.begin() : &one_; }
  const std::string_view* end() const { return many_.size() ? many_.end() : &one_ + 1; }
  std::string_view first() const { return *begin(); }

 private:
  std::string_view one_;
  std::initializer_list<std::string_view> many_;
};

// The value under `key`; null when it is absent or `object` is not an object.
const Json* member(const Json& object, std::string_view key);

// The shared readers. `value` is null when the key is absent.
std::int64_t _int(const Json* value, std::int64_t fallback = 0);  // integer rule: reals truncated, texts not read
std::optional<Instant> _time(const Json* value);                     // instant rule: texts only, never numbers
bool _isTrue(const Json* value);                                     // loose flag: true, or "true" in any case
bool isJsonTrue(const Json* value);                                  // strict flag: JSON true only

namespace detail {
template <class T>
T readElement(const JsonRef& owner, const Json& element, const std::string& where);
}

// A list read lazily: an element of the wrong kind is a type error when that element is read.
template <class T>
class TypedList {
 public:
  class Iterator {
   public:
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    Iterator(const TypedList* list, std::size_t index) : list_(list), index_(index) {}
    T operator*() const { return (*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const TypedList* list_;
    std::size_t index_;
  };

  TypedList() = default;
  TypedList(JsonRef array, std::string key) : array_(std::move(array)), key_(std::move(key)) {}

  std::size_t size() const { return array_ ? array_->size() : 0; }
  bool empty() const { return size() == 0; }
  T operator[](std::size_t index) const {
    return detail::readElement<T>(array_, (*array_)[index], key_ + "[" + std::to_string(index) + "]");
  }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }
  std::vector<T> toVector() const { return {begin(), end()}; }

 private:
  JsonRef array_;
  std::string key_;
};

// The base of every `Api…` view: one decoded JSON object, read afresh by each getter through the reading rules
// below. Construction checks nothing; only a getter that meets a malformed value fails, with `JsonTypeError`.
class JsonView {
 public:
  explicit JsonView(JsonRef json);
  explicit JsonView(Json json) : JsonView(shareJson(std::move(json))) {}

  const Json& json() const { return *json_; }
  const JsonRef& shared() const { return json_; }

 protected:
  // The value of the first key that is neither absent nor null; null when there is none.
  const Json* find(Keys keys) const;

  std::string readText(Keys keys, std::string_view fallback = {}) const;
  std::string readRequiredText(Keys keys) const;
  std::optional<std::string> readTextOrNone(Keys keys) const;
  std::optional<std::string> readNonEmptyText(Keys keys) const;  // never fails

  std::int64_t readInt(Keys keys, std::int64_t fallback = 0) const;  // never fails
  std::optional<std::int64_t> readIntOrNone(Keys keys) const;       // never fails
  std::optional<std::int64_t> readNumberOrNone(Keys keys) const;

  bool readFlag(Keys keys, bool fallback = false) const;
  bool readTrueOnly(Keys keys) const;                  // never fails
  bool readLooseFlag(Keys keys) const;                 // never fails
  std::optional<bool> readFlagOrNone(Keys keys) const;  // never fails

  std::optional<Instant> readInstant(Keys keys) const;  // never fails

  JsonRef readObject(Keys keys) const;        // null when absent
  JsonRef readObjectIfAny(Keys keys) const;   // never fails
  JsonRef readObjectOrEmpty(Keys keys) const;
  template <class V>
  std::optional<V> readView(Keys keys) const {
    if (JsonRef object = readObject(keys)) return V(std::move(object));
    return std::nullopt;
  }
  template <class V>
  std::optional<V> readViewIfAny(Keys keys) const {
    if (JsonRef object = readObjectIfAny(keys)) return V(std::move(object));
    return std::nullopt;
  }

  std::vector<JsonRef> readObjectsOnly(Keys keys) const;  // other elements skipped
  std::vector<JsonRef> readEachObject(Keys keys) const;   // any other element fails the whole list
  template <class V>
  std::vector<V> readViewsOnly(Keys keys) const {
    return asViews<V>(readObjectsOnly(keys));
  }
  template <class V>
  std::vector<V> readEachView(Keys keys) const {
    return asViews<V>(readEachObject(keys));
  }
  template <class T>
  TypedList<T> readTypedList(Keys keys) const {
    const Json* value = findList(keys);
    return value ? TypedList<T>(JsonRef(json_, value), "\"" + std::string(keys.first()) + "\"") : TypedList<T>();
  }
  TypedList<std::string> readTexts(Keys keys) const { return readTypedList<std::string>(keys); }

  bool has(Keys keys) const;                   // presence: a key there at all, null included
  JsonRef readRaw(std::string_view key) const;  // the value as it is, null included; none when absent

 private:
  const Json* findList(Keys keys) const;
  template <class V>
  static std::vector<V> asViews(std::vector<JsonRef> objects) {
    return {std::make_move_iterator(objects.begin()), std::make_move_iterator(objects.end())};
  }

  JsonRef json_;
};

// A view with the reading rules in the open, for the few places that read an answer's envelope keys themselves.
class JsonReader final : public JsonView {
 public:
  using JsonView::JsonView;
  using JsonView::find;
  using JsonView::has;
  using JsonView::readEachObject;
  using JsonView::readFlag;
  using JsonView::readFlagOrNone;
  using JsonView::readInstant;
  using JsonView::readInt;
  using JsonView::readIntOrNone;
  using JsonView::readLooseFlag;
  using JsonView::readNonEmptyText;
  using JsonView::readNumberOrNone;
  using JsonView::readObject;
  using JsonView::readObjectIfAny;
  using JsonView::readObjectOrEmpty;
  using JsonView::readObjectsOnly;
  using JsonView::readRaw;
  using JsonView::readRequiredText;
  using JsonView::readText;
  using JsonView::readTextOrNone;
  using JsonView::readTexts;
  using JsonView::readTrueOnly;
  using JsonView::readTypedList;
  using JsonView::readView;
  using JsonView::readViewIfAny;
  using JsonView::readViewsOnly;
  using JsonView::readEachView;
};

namespace detail {
template <class T>
T readElement(const JsonRef& owner, const Json& element, const std::string& where) {
  if constexpr (std::is_same_v<T, std::string>) {
    if (!element.is_string()) throw JsonTypeError(where, "text", &element);
    return element.get<std::string>();
  } else {
    static_assert(std::is_same_v<T, JsonRef> || std::is_base_of_v<JsonView, T>, "list of texts, objects or views");
    if (!element.is_object()) throw JsonTypeError(where, "object", &element);
    return T(JsonRef(owner, &element));
  }
}
}  // namespace detail

}  // namespace zelvo::api
