/*
 * Implements the reading rules behind the typed views over shared JSON. Nearly every getter goes
 * through find, which treats null like absence and tries alternative keys in order; the getters
 * then differ in whether a value of the wrong kind throws, gives a fallback or gives none. Nested
 * objects and list elements are handed out as pointers that share ownership of the whole answer,
 * so nothing is copied and a part can outlive the view it came from.
 */
#include "core/api/dto/json_view.h"

#include <cmath>
#include <limits>

#include "core/api/dto/instant_text.h"
#include "core/util/ascii_text.h"

namespace zelvo::api {

// Unlike JsonView::find, this returns a pointer to a JSON null when the key holds one, so callers
// must check the kind themselves.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

namespace {

std::string_view kindOf(const Json* value) {
  if (!value) return "nothing";
  switch (value->type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "truth value";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "number";
    case Json::value_t::string: return "text";
    case Json::value_t::array: return "list";
    case Json::value_t::object: return "object";
    default: return "other value";
  }
}

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// A number as a 64-bit integer, reals truncated toward zero and clamped rather than overflowing.
std::int64_t truncated(const Json& number) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  // Unsigned values go first because the library's is_number_integer is true for them as well, and
  // reading one above the signed maximum as signed would wrap to a negative number.
  if (number.is_number_unsigned()) {
    auto value = number.get<std::uint64_t>();
    return value > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(value);
  }
  if (number.is_number_integer()) return number.get<std::int64_t>();
  double value = std::trunc(number.get<double>());
  // Casting NaN or an out-of-range double to an integer is undefined behaviour, so these cases are
  // settled before the cast.
  if (std::isnan(value)) return 0;
  // The literal is 2^63, one more than kMax, which a double can't hold exactly; hence the test
  // includes equality. On the negative side -2^63 itself fits, so only smaller values are clamped.
  if (value >= 9.2233720368547758e18) return kMax;
  if (value < -9.2233720368547758e18) return kMin;
  return static_cast<std::int64_t>(value);
}

}  // namespace

JsonRef shareJson(Json value) { return std::make_shared<const Json>(std::move(value)); }

// A null pointer is reported as "nothing", as in: "id": expected text, found nothing.
JsonTypeError::JsonTypeError(const std::string& where, std::string_view expected, const Json* found)
    : std::runtime_error(where + ": expected " + std::string(expected) + ", found " + std::string(kindOf(found))) {}

std::int64_t _int(const Json* value, std::int64_t fallback) {
  return value && value->is_number() ? truncated(*value) : fallback;
}

std::optional<Instant> _time(const Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  return parseInstant(value->get_ref<const std::string&>());
}

bool isJsonTrue(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

bool _isTrue(const Json* value) {
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  return value->is_string() && asciiLower(value->get_ref<const std::string&>()) == "true";
}

// A null reference becomes an empty object, so json_ is not null after construction and the
// getters can dereference it unchecked.
JsonView::JsonView(JsonRef json) : json_(json ? std::move(json) : shareJson(Json::object())) {}

const Json* JsonView::find(Keys keys) const {
  if (!json_->is_object()) return nullptr;
  for (std::string_view key : keys) {
    auto it = json_->find(key);
    // A null moves on to the next key: with the keys "available" and "active", {"available": null,
    // "active": false} yields the false.
    if (it != json_->end() && !it->is_null()) return &*it;
  }
  return nullptr;
}

bool JsonView::has(Keys keys) const {
  if (!json_->is_object()) return false;
  for (std::string_view key : keys) {
    if (json_->contains(key)) return true;
  }
  return false;
}

JsonRef JsonView::readRaw(std::string_view key) const {
  if (!json_->is_object()) return nullptr;
  auto it = json_->find(key);
  // This shared_ptr form points at the nested value but shares ownership of the whole answer,
  // which keeps the value's storage alive.
  return it == json_->end() ? nullptr : JsonRef(json_, &*it);
}

std::string JsonView::readText(Keys keys, std::string_view fallback) const {
  std::optional<std::string> text = readTextOrNone(keys);
  return text ? std::move(*text) : std::string(fallback);
}

std::string JsonView::readRequiredText(Keys keys) const {
  std::optional<std::string> text = readTextOrNone(keys);
  // Only an absent or null value gets here, and both are reported as "nothing"; a value of another
  // kind has already thrown in readTextOrNone. With alternative keys the message names the first.
  if (!text) throw JsonTypeError(quoted(keys.first()), "text", nullptr);
  return std::move(*text);
}

std::optional<std::string> JsonView::readTextOrNone(Keys keys) const {
  const Json* value = find(keys);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw JsonTypeError(quoted(keys.first()), "text", value);
  return value->get<std::string>();
}

std::optional<std::string> JsonView::readNonEmptyText(Keys keys) const {
  const Json* value = find(keys);
  if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
  return value->get<std::string>();
}

std::int64_t JsonView::readInt(Keys keys, std::int64_t fallback) const { return _int(find(keys), fallback); }

std::optional<std::int64_t> JsonView::readIntOrNone(Keys keys) const {
  const Json* value = find(keys);
  if (!value) return std::nullopt;
  // A value that is there but not a number gives 0, not none; readNumberOrNone throws for it
  // instead.
  return _int(value);
}

std::optional<std::int64_t> JsonView::readNumberOrNone(Keys keys) const {
  const Json* value = find(keys);
  if (!value) return std::nullopt;
  if (!value->is_number()) throw JsonTypeError(quoted(keys.first()), "number", value);
  return truncated(*value);
}

bool JsonView::readFlag(Keys keys, bool fallback) const {
  const Json* value = find(keys);
  // The fallback covers absent and null only; a text such as "true" throws here, while
  // readLooseFlag accepts it.
  if (!value) return fallback;
  if (!value->is_boolean()) throw JsonTypeError(quoted(keys.first()), "truth value", value);
  return value->get<bool>();
}

bool JsonView::readTrueOnly(Keys keys) const {
  const Json* value = find(keys);
  return value && value->is_boolean() && value->get<bool>();
}

bool JsonView::readLooseFlag(Keys keys) const { return _isTrue(find(keys)); }

std::optional<bool> JsonView::readFlagOrNone(Keys keys) const {
  const Json* value = find(keys);
  if (!value) return std::nullopt;
  if (value->is_boolean()) return value->get<bool>();
  // Texts other than "true" in any case, "yes" included, give false, while a number gives none.
  if (value->is_string()) return _isTrue(value);
  return std::nullopt;
}

std::optional<Instant> JsonView::readInstant(Keys keys) const { return _time(find(keys)); }

JsonRef JsonView::readObject(Keys keys) const {
  const Json* value = find(keys);
  if (!value) return nullptr;
  if (!value->is_object()) throw JsonTypeError(quoted(keys.first()), "object", value);
  return JsonRef(json_, value);
}

JsonRef JsonView::readObjectIfAny(Keys keys) const {
  const Json* value = find(keys);
  return value && value->is_object() ? JsonRef(json_, value) : nullptr;
}

JsonRef JsonView::readObjectOrEmpty(Keys keys) const {
  JsonRef object = readObject(keys);
  return object ? object : shareJson(Json::object());
}

const Json* JsonView::findList(Keys keys) const {
  const Json* value = find(keys);
  // Absent or null passes through as a null pointer, which the list readers treat as an empty
  // list.
  if (value && !value->is_array()) throw JsonTypeError(quoted(keys.first()), "list", value);
  return value;
}

std::vector<JsonRef> JsonView::readObjectsOnly(Keys keys) const {
  std::vector<JsonRef> objects;
  if (const Json* list = findList(keys)) {
    for (const Json& element : *list) {
      // Skipped elements leave no gap, so positions in the result can differ from those in the
      // JSON list.
      if (element.is_object()) objects.emplace_back(json_, &element);
    }
  }
  return objects;
}

std::vector<JsonRef> JsonView::readEachObject(Keys keys) const {
  std::vector<JsonRef> objects;
  if (const Json* list = findList(keys)) {
    objects.reserve(list->size());
    for (const Json& element : *list) {
      // The size before the push is the index of the current element, so a bad third element is
      // named as "key"[2]. The exception discards the objects gathered so far.
      objects.push_back(detail::readElement<JsonRef>(
          json_, element, quoted(keys.first()) + "[" + std::to_string(objects.size()) + "]"));
    }
  }
  return objects;
}

}  // namespace zelvo::api
