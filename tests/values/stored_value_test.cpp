// The stored-value rules shared by the local store, the HTTP client and the server.

#include "values/StoredValue.h"

#include <gtest/gtest.h>

#include <climits>

#include "values/ValueJson.h"

namespace {

using nlohmann::json;
using values::Date;
using values::Value;

// The length limit is tested from both sides: 64 letters pass, 65 do not. The trailing line break
// catches a check that overlooks one at the end of the text.
TEST(StoredValue, NamesAreLettersDigitsAndUnderscoresNotStartingWithADigit) {
  const struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"TalentLevel", true},
      {"_x", true},
      {"Level9", true},
      {std::string(64, 'a'), true},
      {std::string(65, 'a'), false},
      {"", false},
      {"Talent-Level", false},
      {"1Level", false},
      {"键", false},
      {"a b", false},
      {"Level\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(values::IsName(c.name), c.ok) << c.name;
}

// Signs and spaces in place of a digit keep the full 19 characters, as in "2023-+1-01 00:00:00",
// so a length check alone would let them through, as would a number parser that skips blanks or
// takes a sign. 1900 is refused as a leap year because it divides by 100 but not by 400.
TEST(StoredValue, DatesAreRealDaysAndTimesWrittenExactly) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {"2024-02-29 23:59:60", true},  // a leap day and a leap second
      {"2000-02-29 00:00:00", true},  // every 400th year is a leap year
      {"0000-01-01 00:00:00", true},   {"9999-12-31 23:59:59", true},
      {"2023-02-29 00:00:00", false},  {"1900-02-29 00:00:00", false},
      {"2023-02-31 00:00:00", false},  {"2023-04-31 12:00:00", false},
      {"2023-02-28 25:61:00", false},  {"2023-02-28 24:00:00", false},
      {"2023-13-01 00:00:00", false},  {"2023-00-10 00:00:00", false},
      {"2023-01-00 00:00:00", false},  {"2023-1-01 00:00:00", false},
      {"2023-+1-01 00:00:00", false},  {"2023- 1-01 00:00:00", false},
      {"-999-01-01 00:00:00", false},  {"2023-02-28T10:00:00", false},
      {"2023-02-28 10:00:00Z", false}, {"", false},
  };
  for (const auto& c : cases) {
    auto d = values::ParseDate(c.text);
    EXPECT_EQ(d.has_value(), c.ok) << c.text;
    if (d) {
      // The text must come back unchanged, so second 60 may not be carried over: "2024-02-29
      // 23:59:60" must not turn into midnight on March 1.
      EXPECT_EQ(values::DateText(*d), c.text);
    }
  }
  // A Date built from numbers never passes through the parser, so IsDate has to check the ranges
  // itself, here a five-digit year and a second of -1.
  EXPECT_FALSE(values::IsDate(Date{10000, 1, 1}));
  EXPECT_FALSE(values::IsDate(Date{2023, 2, 28, 10, 0, -1}));
}

// Every value that may be stored comes back the same from its stored text and from its wire
// form; one that may not is refused by every path.
TEST(StoredValue, ValuesRoundTripOrAreRefusedEverywhere) {
  std::vector<int32_t> longest(values::kMaxListLength, 7);
  // Size limits come in pairs, one value exactly at the limit and one just past it. The text with
  // a NUL is given its length of 3, since a plain literal would end at the NUL and become the
  // valid text "a".
  const struct {
    const char* what;
    Value v;
    bool ok;
  } cases[] = {
      {"chinese text", std::string("玩家甲"), true},
      {"empty text", std::string(), true},
      {"text of 64 KiB", std::string(values::kMaxStringBytes, 'x'), true},
      {"text one byte longer", std::string(values::kMaxStringBytes + 1, 'x'), false},
      {"text holding a NUL", std::string("a\0b", 3), false},
      {"lowest int32", int32_t{INT32_MIN}, true},
      {"highest int32", int32_t{INT32_MAX}, true},
      {"leap second", Date{2024, 2, 29, 23, 59, 60}, true},
      {"February 31", Date{2023, 2, 31}, false},
      {"25:61", Date{2023, 2, 28, 25, 61, 0}, false},
      {"year 10000", Date{10000, 1, 1}, false},
      {"empty list", std::vector<int32_t>{}, true},
      {"list with negatives", std::vector<int32_t>{1, -2, INT32_MIN}, true},
      {"longest list", longest, true},
      {"list one longer", std::vector<int32_t>(values::kMaxListLength + 1, 0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(values::Problem(c.v).empty(), c.ok);
    EXPECT_EQ(values::CheckKeys({{"Key", c.v}}).empty(), c.ok);
    // Refused values are written out too: the writers must cope with them, and it is the readers,
    // FromJson and FromText, that must turn them down.
    const json wire = values::ToJson(c.v);
    auto fromWire = values::FromJson(wire);
    json checked;
    EXPECT_EQ(values::CheckKeysJson(json{{"Key", wire}}, checked).empty(), c.ok);
    auto fromText = values::FromText(values::TypeOf(c.v), values::Text(c.v));
    if (c.ok) {
      // ASSERT, because the lines below dereference both optionals.
      ASSERT_TRUE(fromWire && fromText);
      EXPECT_EQ(*fromWire, c.v);
      EXPECT_EQ(*fromText, c.v);
      // For an accepted save, the checked output must equal the wire form that went in.
      EXPECT_EQ(checked, json({{"Key", wire}}));
    } else {
      EXPECT_FALSE(fromWire);
      EXPECT_FALSE(fromText);
    }
  }
}

TEST(StoredValue, TextsAndWireFormsThatAreNotValuesAreRefused) {
  using values::Type;
  // 2147483648 and -2147483649 lie one step outside int32 and must be refused, not wrapped or
  // clamped. Lists allow no empty item and no space after a comma.
  const struct {
    Type t;
    const char* text;
  } texts[] = {
      {Type::kInt32, ""},
      {Type::kInt32, "2147483648"},
      {Type::kInt32, "-2147483649"},
      {Type::kInt32, "1.5"},
      {Type::kInt32, " 1"},
      {Type::kInt32, "+1"},
      {Type::kInt32List, "1,,2"},
      {Type::kInt32List, "1,"},
      {Type::kInt32List, ",1"},
      {Type::kInt32List, "1, 2"},
      {Type::kInt32List, "1,x"},
      {Type::kDate, "2023-02-31 00:00:00"},
  };
  for (const auto& c : texts)
    EXPECT_FALSE(values::FromText(c.t, c.text)) << values::TypeName(c.t) << " \"" << c.text << "\"";

  // The first entry is refused although 7.0 is a whole number, because JSON holds it as a float.
  // Others have a value that does not match the named type, an extra member, no type, or an array
  // where an object belongs.
  const json wires[] = {
      {{"type", "int32"}, {"value", 7.0}},
      {{"type", "int32"}, {"value", 2147483648u}},
      {{"type", "int32"}, {"value", -2147483649LL}},
      {{"type", "int32"}, {"value", "7"}},
      {{"type", "float"}, {"value", 1}},
      {{"type", "string"}, {"value", 1}},
      {{"type", "date"}, {"value", "2023-02-28 25:61:00"}},
      {{"type", "int32list"}, {"value", {1, "2"}}},
      {{"type", "string"}, {"value", "a"}, {"extra", 1}},
      {{"value", "a"}},
      json::array({"string", "a"}),
  };
  for (const json& w : wires) {
    EXPECT_FALSE(values::FromJson(w)) << w.dump();
    // Filled beforehand to show that a refused save leaves the caller's output as it was.
    json out = json::object({{"untouched", true}});
    EXPECT_FALSE(values::CheckKeysJson(json{{"Key", w}}, out).empty()) << w.dump();
    EXPECT_EQ(out, json({{"untouched", true}}));
  }
}

// A save is kept whole or not at all: one bad key or one key too many refuses all of it.
TEST(StoredValue, ASaveIsRefusedWholeForOneBadKey) {
  // Exactly kMaxKeysPerSave keys, each with a valid name and value, so the count is the one limit
  // being tested.
  std::map<std::string, Value> keys;
  for (int i = 0; i < static_cast<int>(values::kMaxKeysPerSave); ++i)
    keys["K" + std::to_string(i)] = int32_t{i};
  EXPECT_EQ(values::CheckKeys(keys), "");
  json wire;
  EXPECT_EQ(values::CheckKeysJson(values::KeysJson(keys), wire), "");
  EXPECT_EQ(wire.size(), values::kMaxKeysPerSave);

  auto tooMany = keys;
  // Valid in itself, so only the count can refuse this save.
  tooMany["Extra"] = int32_t{0};
  EXPECT_EQ(values::CheckKeys(tooMany), "too many keys");
  EXPECT_EQ(values::CheckKeysJson(values::KeysJson(tooMany), wire), "too many keys");

  // The map is sorted, so the good key "Level" comes first and the check has to go on past it to
  // find the bad one. Both the typed and the JSON check must give the same message, naming that
  // key.
  const std::map<std::string, Value> oneBad{{"Level", int32_t{7}}, {"Talent-Level", int32_t{1}}};
  EXPECT_EQ(values::CheckKeys(oneBad), "bad key name \"Talent-Level\"");
  EXPECT_EQ(values::CheckKeysJson(values::KeysJson(oneBad), wire), "bad key name \"Talent-Level\"");
  // Here both names are fine and the value is at fault, as February has no 31st day. Only a
  // refusal is required, not its wording.
  EXPECT_NE(values::CheckKeys({{"Level", int32_t{7}}, {"RegisterTime", Date{2023, 2, 31}}}), "");
}

}  // namespace
