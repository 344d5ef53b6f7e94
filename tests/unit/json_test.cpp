/*
 * Checks the JSON writer and reader: escaping and UTF-8 repair, shortest double formatting, and
 * key order of records versus free-form objects. It also tests the strict typed Reader behind
 * decode, and that the streaming Writer emits the same bytes as writing the equivalent tree.
 */
#include <gtest/gtest.h>

#include "json/json.hpp"

namespace {

TEST(JsonWriter, EscapesHtmlAndLineSeparators) {
    JsonObj v = {{"s", "<a href=\"x\">&</a>\n\t\x01 \u2028\u2029 caf\u00e9"}};
    EXPECT_EQ(jsonw::write(v),
              R"({"s":"\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e\n\t\u0001 \u2028\u2029 café"})");
}

TEST(JsonWriter, ReplacesInvalidUtf8) {
    Json v = std::string("a\xff" "b\xc3");
    // Each invalid byte becomes U+FFFD, including the incomplete sequence that \xc3 starts at the
    // end.
    EXPECT_EQ(jsonw::write(v), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
}

TEST(JsonWriter, DoublesInShortestForm) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {{18000, "18000"},   {0.025, "0.025"},     {1e21, "1e+21"},  {1e20, "100000000000000000000"},
                 {0.000001, "0.000001"}, {1e-7, "1e-7"}, {-2.5, "-2.5"},    {0.1 + 0.2, "0.30000000000000004"},
                 {123456.789, "123456.789"}, {0, "0"},   {1.5e300, "1.5e+300"}};
    // Whole values print with no decimal point, and exponent form appears from 1e21 upward and
    // below 1e-6, as in JavaScript number formatting.
    for (const auto& c : cases) EXPECT_EQ(jsonw::formatDouble(c.in), c.out) << c.in;
    EXPECT_EQ(jsonw::write(Json{{"total", 18000.0}, {"qty", 2}}), R"({"total":18000,"qty":2})");
}

TEST(JsonWriter, RecordsKeepOrderFreeFormObjectsSortKeys) {
    Json record;
    record["zeta"] = 1;
    record["alpha"] = 2;
    // A Json built by assignment keeps insertion order, while a JsonObj writes its keys sorted.
    EXPECT_EQ(jsonw::write(record), R"({"zeta":1,"alpha":2})");
    JsonObj free = {{"success", true}, {"id", 7}, {"error", nullptr}};
    EXPECT_EQ(jsonw::write(free), R"({"error":null,"id":7,"success":true})");
}

struct Target {
    std::string name = "keep";
    long long qty = 5;
    double price = 1;
    bool active = true;
    std::optional<std::string> pin;
    std::optional<long long> ref;
};

// Each get leaves its field untouched when the key is absent or null and records a failure on a
// type mismatch. ok is true only if parsing worked and none of the six gets failed.
bool decode(std::string_view text, Target& t) {
    auto v = jsonr::parse(text);
    if (!v) return false;
    jsonr::Reader r(*v);
    r.get("name", t.name).get("qty", t.qty).get("price", t.price).get("active", t.active);
    r.get("pin", t.pin).get("ref", t.ref);
    return r.ok();
}

TEST(JsonDecode, StrictTypesLenientRest) {
    Target t;
    ASSERT_TRUE(decode(R"({"name":"Kopi","qty":3,"price":2,"active":false,"pin":"1234","extra":[1]})", t));
    EXPECT_EQ(t.name, "Kopi");
    EXPECT_EQ(t.qty, 3);
    EXPECT_EQ(t.price, 2);
    EXPECT_FALSE(t.active);
    EXPECT_EQ(t.pin, "1234");
    EXPECT_FALSE(t.ref.has_value());

    Target nulls;
    ASSERT_TRUE(decode(R"({"name":null,"qty":null,"pin":null})", nulls));
    EXPECT_EQ(nulls.name, "keep");
    EXPECT_EQ(nulls.qty, 5);
    EXPECT_FALSE(nulls.pin.has_value());

    const char* invalid[] = {
        R"({"qty":"3"})",           // string for a number
        R"({"qty":1.5})",           // fraction for an integer
        R"({"qty":2.0})",           // a float is not an integer
        R"({"qty":99999999999999999999})",
        R"({"name":5})",
        R"({"active":1})",
        R"({"pin":1234})",
        R"([1,2])",                 // not an object
        R"({"name":"a"} {"name":"b"})",  // two values
        R"({"name":"a")",
        "",
    };
    for (const char* text : invalid) {
        Target x;
        EXPECT_FALSE(decode(text, x)) << text;
    }
    // A top-level null counts as an object with no keys, so the defaults stay, and whitespace
    // around the value is allowed.
    Target fromNull;
    EXPECT_TRUE(decode("null", fromNull));
    EXPECT_TRUE(decode("  {\"qty\": -4}\n", fromNull));
    EXPECT_EQ(fromNull.qty, -4);
}

}  // namespace

namespace {

TEST(JsonStreamWriter, WritesTheSameBytesAsTheTreeWriter) {
    jsonw::Writer w;
    std::optional<std::string> none;
    std::optional<long long> some = 3;
    w.beginArray();
    w.beginObject().field("id", 1LL).field("name", "Es <Kopi>").field("price", 18000.0).field("img", none);
    w.field("n", some).field("ok", true);
    w.key("mods").beginArray().value(0.025).value("a").beginObject().endObject().beginArray().endArray().endArray();
    w.endObject();
    w.beginObject().endObject();
    w.endArray();
    Json tree = Json::array();
    tree.push_back(Json{{"id", 1}, {"name", "Es <Kopi>"}, {"price", 18000.0}, {"img", nullptr}, {"n", 3}, {"ok", true},
                        {"mods", Json::array({0.025, "a", Json::object(), Json::array()})}});
    tree.push_back(Json::object());
    // Empty optionals write null and filled ones write their value; the Writer also nests an empty
    // object and array inside an array the same way the tree writer does.
    EXPECT_EQ(w.text(), jsonw::write(tree));
}

}  // namespace
