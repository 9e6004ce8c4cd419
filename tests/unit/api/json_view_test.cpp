/*
 * Fixes the rules by which typed values are read from JSON that may lack fields or hold the wrong
 * kinds. A table runs one read per case and compares the result as text, with type errors mapped
 * to a marker so that values and failures share one column. The later tests use small views built
 * on the same readers to check that errors arise only when a getter is called, and that nested
 * views share the parsed answer.
 */
#include "core/api/dto/json_view.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelvo::api {
namespace {

// Stands in the expected column for a thrown JsonTypeError; no case reads a text with this
// spelling, so it cannot be mistaken for a value.
constexpr const char* kTypeError = "<type error>";

// These overloads turn each kind of result into text for the table. Texts get quotes here, so that
// a real text "none" would differ from an absent value.
std::string shown(const std::optional<std::string>& text) { return text ? "\"" + *text + "\"" : "none"; }
std::string shown(const std::optional<std::int64_t>& number) { return number ? std::to_string(*number) : "none"; }
std::string shown(const std::optional<bool>& flag) { return flag ? (*flag ? "true" : "false") : "none"; }
// A plain bool matches this overload exactly, so it is not first converted to an optional.
std::string shown(bool flag) { return flag ? "true" : "false"; }
// An empty reference prints as none, while a reference to a JSON null prints as null; the raw
// cases rely on that difference.
std::string shown(const JsonRef& object) { return object ? object->dump() : "none"; }

struct RuleCase {
  const char* json;
  const char* rule;
  // The generic lambdas in the table are called with a const reader, so a read can use only const
  // methods.
  std::function<std::string(const JsonReader&)> read;
  std::string expected;
};

TEST(JsonView, ReadingRules) {
  // The methods differ in how strict they are, and pairs of cases over the same JSON show it. The
  // text "12" gives the default in readInt and 0 in readIntOrNone, but a type error in
  // readNumberOrNone. Numbers too large for 64 bits stop at the largest value,
  // 9223372036854775807. readObjectsOnly keeps one of three elements where readEachObject throws.
  // With alternative keys only null or absence moves on to the next: an empty first text already
  // settles readNonEmptyText, which gives none.
  const RuleCase cases[] = {
      // integer: reals truncate toward zero, texts and truth values give the default
      {R"({"n": "12"})", "int text", [](auto& v) { return std::to_string(v.readInt("n", 7)); }, "7"},
      {R"({"n": 12.9})", "int real", [](auto& v) { return std::to_string(v.readInt("n")); }, "12"},
      {R"({"n": -12.9})", "int negative real", [](auto& v) { return std::to_string(v.readInt("n")); }, "-12"},
      {R"({"n": true})", "int flag", [](auto& v) { return std::to_string(v.readInt("n", 7)); }, "7"},
      {R"({"n": 1e300})", "int huge real", [](auto& v) { return std::to_string(v.readInt("n")); },
       "9223372036854775807"},
      {R"({"n": 18446744073709551615})", "int above int64", [](auto& v) { return std::to_string(v.readInt("n")); },
       "9223372036854775807"},
      {R"({"n": "12"})", "int or none text", [](auto& v) { return shown(v.readIntOrNone("n")); }, "0"},
      {R"({"n": null})", "int or none null", [](auto& v) { return shown(v.readIntOrNone("n")); }, "none"},
      {R"({"n": "12"})", "number or none text", [](auto& v) { return shown(v.readNumberOrNone("n")); }, kTypeError},
      {R"({"n": -3.7})", "number or none real", [](auto& v) { return shown(v.readNumberOrNone("n")); }, "-3"},
      // texts
      {R"({"t": null})", "text null", [](auto& v) { return v.readText("t", "d"); }, "d"},
      {R"({"t": 5})", "text number", [](auto& v) { return v.readText("t", "d"); }, kTypeError},
      {R"({})", "required text absent", [](auto& v) { return v.readRequiredText("t"); }, kTypeError},
      {R"({"t": null})", "required text null", [](auto& v) { return v.readRequiredText("t"); }, kTypeError},
      {R"({"t": "x"})", "required text", [](auto& v) { return v.readRequiredText("t"); }, "x"},
      {R"({"t": 5})", "text or none number", [](auto& v) { return shown(v.readTextOrNone("t")); }, kTypeError},
      {R"({"t": ""})", "non-empty text empty", [](auto& v) { return shown(v.readNonEmptyText("t")); }, "none"},
      {R"({"t": 5})", "non-empty text number", [](auto& v) { return shown(v.readNonEmptyText("t")); }, "none"},
      // flags
      {R"({"f": "true"})", "flag text", [](auto& v) { return shown(v.readFlag("f")); }, kTypeError},
      {R"({"f": 1})", "flag number", [](auto& v) { return shown(v.readFlag("f")); }, kTypeError},
      {R"({"f": null})", "flag null", [](auto& v) { return shown(v.readFlag("f", true)); }, "true"},
      {R"({"f": "true"})", "true only text", [](auto& v) { return shown(v.readTrueOnly("f")); }, "false"},
      {R"({"f": "TRUE"})", "loose flag capitals", [](auto& v) { return shown(v.readLooseFlag("f")); }, "true"},
      {R"({"f": 1})", "loose flag number", [](auto& v) { return shown(v.readLooseFlag("f")); }, "false"},
      {R"({"f": "yes"})", "loose flag yes", [](auto& v) { return shown(v.readLooseFlag("f")); }, "false"},
      {R"({"f": "True"})", "flag or none text", [](auto& v) { return shown(v.readFlagOrNone("f")); }, "true"},
      {R"({"f": 1})", "flag or none number", [](auto& v) { return shown(v.readFlagOrNone("f")); }, "none"},
      // instants: texts only
      {R"({"at": 1709287200})", "instant number", [](auto& v) { return shown(v.readInstant("at").has_value()); },
       "false"},
      {R"({"at": "yesterday"})", "instant word", [](auto& v) { return shown(v.readInstant("at").has_value()); },
       "false"},
      // objects
      {R"({"o": "x"})", "object text", [](auto& v) { return shown(v.readObject("o")); }, kTypeError},
      {R"({"o": null})", "object null", [](auto& v) { return shown(v.readObject("o")); }, "none"},
      {R"({"o": "x"})", "object if any text", [](auto& v) { return shown(v.readObjectIfAny("o")); }, "none"},
      {R"({})", "object or empty absent", [](auto& v) { return shown(v.readObjectOrEmpty("o")); }, "{}"},
      {R"({"o": []})", "object or empty list", [](auto& v) { return shown(v.readObjectOrEmpty("o")); }, kTypeError},
      // lists
      {R"({"l": [1, {"a": 1}, "x"]})", "objects only",
       [](auto& v) { return std::to_string(v.readObjectsOnly("l").size()); }, "1"},
      {R"({"l": [1, {"a": 1}, "x"]})", "each an object",
       [](auto& v) { return std::to_string(v.readEachObject("l").size()); }, kTypeError},
      {R"({"l": null})", "list null", [](auto& v) { return std::to_string(v.readObjectsOnly("l").size()); }, "0"},
      {R"({"l": "x"})", "list text", [](auto& v) { return std::to_string(v.readObjectsOnly("l").size()); },
       kTypeError},
      {R"({"l": ["a", 2]})", "texts typed on access", [](auto& v) { return v.readTexts("l")[0]; }, "a"},
      {R"({"l": ["a", 2]})", "texts wrong element", [](auto& v) { return v.readTexts("l")[1]; }, kTypeError},
      // presence and raw
      {R"({"p": null})", "presence null", [](auto& v) { return shown(v.has("p")); }, "true"},
      {R"({})", "presence absent", [](auto& v) { return shown(v.has("p")); }, "false"},
      {R"({"p": null})", "raw null", [](auto& v) { return shown(v.readRaw("p")); }, "null"},
      {R"({})", "raw absent", [](auto& v) { return shown(v.readRaw("p")); }, "none"},
      // alternative keys: null moves on, a wrong kind does not
      {R"({"region": null, "region_code": "eu"})", "alternative after null",
       [](auto& v) { return v.readText({"region", "region_code"}); }, "eu"},
      {R"({"region": 5, "region_code": "eu"})", "alternative after wrong kind",
       [](auto& v) { return v.readText({"region", "region_code"}); }, kTypeError},
      {R"({"region": "", "region_code": "eu"})", "alternative after empty text",
       [](auto& v) { return shown(v.readNonEmptyText({"region", "region_code"})); }, "none"},
      {R"({"b": 4})", "alternative all absent", [](auto& v) { return std::to_string(v.readInt({"a", "c"}, 9)); },
       "9"},
  };
  for (const RuleCase& c : cases) {
    // Names the rule and its input in a failure message, since all the cases share one check.
    SCOPED_TRACE(std::string(c.rule) + " over " + c.json);
    // Parsing stays outside the try block, so a mistake in a case's JSON is not taken for an
    // expected type error.
    JsonReader view(Json::parse(c.json));
    std::string result;
    // A type error is a valid outcome of a read, so it becomes a result to compare; any other
    // exception still fails the test.
    try {
      result = c.read(view);
    } catch (const JsonTypeError&) {
      result = kTypeError;
    }
    EXPECT_EQ(result, c.expected);
  }
}

// A minimal nested view. It inherits the constructors of JsonView and adds one getter that reads
// its field when called.
class Thumbnail : public JsonView {
 public:
  using JsonView::JsonView;
  std::string url() const { return readText("url"); }
};

// The outer view, with a getter for each case the next test needs: a plain text, a number, a
// nested view and a list of views.
class Device : public JsonView {
 public:
  using JsonView::JsonView;
  std::string name() const { return readText("name"); }
  std::int64_t cores() const { return readInt("cores"); }
  std::optional<Thumbnail> thumbnail() const { return readView<Thumbnail>("thumbnail"); }
  // Elements are checked one at a time on access, so a bad element does not spoil the whole list.
  TypedList<Thumbnail> shots() const { return readTypedList<Thumbnail>("shots"); }
};

TEST(JsonView, OnlyTheFailingGetterFailsAndSubViewsShareTheAnswer) {
  // Two values are wrong on purpose: the name is a number, and the second shot is not an object.
  // Neither stops the view from being built or the other fields from being read.
  Device device(Json::parse(R"({"name": 42, "cores": 8, "thumbnail": {"url": "u"}, "shots": [{"url": "a"}, 3]})"));
  EXPECT_THROW(device.name(), JsonTypeError);
  EXPECT_EQ(device.cores(), 8);

  std::optional<Thumbnail> thumbnail = device.thumbnail();
  ASSERT_TRUE(thumbnail);
  // Equal addresses show that the nested view points into the same parsed document and has not
  // copied its part.
  EXPECT_EQ(&thumbnail->json(), &device.json()["thumbnail"]);
  EXPECT_EQ(thumbnail->url(), "u");

  TypedList<Thumbnail> shots = device.shots();
  // The size counts the wrong element too; it fails only when it is accessed below.
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].url(), "a");
  EXPECT_THROW(shots[1], JsonTypeError);

  // A nested view keeps its answer alive on its own.
  std::optional<Thumbnail> kept = Device(Json::parse(R"({"thumbnail": {"url": "k"}})")).thumbnail();
  // The Device was a temporary and is gone by this line, so the read works only because the nested
  // view shares ownership of the document.
  EXPECT_EQ(kept->url(), "k");
}

TEST(JsonView, TypeErrorNamesTheKeyButNotTheValue) {
  JsonReader view(Json::parse(R"({"token": 123456789})"));
  try {
    view.readText("token");
    // Reached only if the read did not throw. FAIL records the failure and returns from the test,
    // so the handler below is not involved.
    FAIL() << "no type error";
  } catch (const JsonTypeError& error) {
    // The whole message is compared: it gives the key and the two kinds, but not the number, so a
    // secret such as a token does not end up in logs through an error text.
    EXPECT_STREQ(error.what(), "\"token\": expected text, found number");
  }
}

TEST(JsonView, AViewOverNothingOrANonObjectReadsAsEmpty) {
  // Both an empty reference and a list behave like an object without keys: reads give their
  // defaults and has is false, with no type error for the wrong outer kind.
  for (JsonReader view : {JsonReader(JsonRef()), JsonReader(Json::array({1, 2}))}) {
    EXPECT_EQ(view.readText("a", "d"), "d");
    EXPECT_FALSE(view.has("a"));
  }
}

}  // namespace
}  // namespace zelvo::api
