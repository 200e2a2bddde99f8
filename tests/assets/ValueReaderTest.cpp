/*
 * Reads the same JSON text in two ways, through ReadPlain and through Read, and checks that they
 * agree. Each row of one table gives a schema, a text and the outcome expected of both calls. The
 * text is parsed once, then each call gets a Reader of its own, so the errors of one cannot be
 * taken for the other's. Where ReadPlain accepts a text, SameValue compares the two results.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/assets/AssetJsonReader.h"
#include "platform/assets/ValueReader.h"

namespace platform {
namespace {

bool SameValue(const Value& a, const Value& b) {
    // Comparing the kinds first means the std::get calls below cannot throw, and an int 12 never
    // equals a float 12.
    if (a.data.index() != b.data.index())
        return false;
    // List elements are Values themselves, so they go through this function again, kind check
    // included.
    if (const auto* list = std::get_if<Value::List>(&a.data)) {
        const auto& other = std::get<Value::List>(b.data);
        if (list->size() != other.size())
            return false;
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (!SameValue((*list)[i], other[i]))
                return false;
        }
        return true;
    }
    return std::visit(
        [&](const auto& left) {
            using T = std::decay_t<decltype(left)>;
            if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int> ||
                          std::is_same_v<T, float> || std::is_same_v<T, std::string> ||
                          std::is_same_v<T, Vec3> || std::is_same_v<T, Quat> ||
                          std::is_same_v<T, Color>) {
                // Floats are compared without a tolerance, so both reads must round a text such as
                // 0.1 to the same float.
                return left == std::get<T>(b.data);
            } else {
                return false;  // no other kind is read without a site
            }
        },
        a.data);
}

// The two vectors stand before the reader because members are initialised in the order of
// declaration and the reader is built from both. The callback answers with a null prefab, so no
// row can rely on a loaded one.
struct Reader {
    std::vector<AssetError> errors;
    std::vector<PendingReference> pending;
    ValueReader reader{errors, pending,
                       [](std::string_view, const AssetError&) -> PrefabPtr { return nullptr; }};
};

FieldSchema ListOf(FieldKind kind) {
    FieldSchema list = FieldSchema::Of(FieldKind::List);
    list.element = std::make_shared<FieldSchema>(FieldSchema::Of(kind));
    return list;
}

// The shortcut for plain values gives what the full read gives, and leaves to the full read
// (and its message) everything it cannot take as it stands.
TEST(ValueReader, PlainValuesReadAsTheFullReadReadsThem) {
    struct Case {
        FieldSchema schema;
        const char* json;
        bool plain;  // the shortcut takes it
        bool ok;     // the full read takes it
    };
    // The integer rows sit on the edges of 32 bits: 2147483647 fits, 2147483648 and -2147483649
    // are each one too far. 1e39 is beyond the largest float, about 3.4e38. A Quat may have three
    // numbers or four, and [0, 0, 2, 2] passes although its length is about 2.83, not 1.
    const Case cases[] = {
        {FieldSchema::Of(FieldKind::Bool), "true", true, true},
        {FieldSchema::Of(FieldKind::Bool), "1", false, false},
        {FieldSchema::Of(FieldKind::Int), "-7", true, true},
        {FieldSchema::Of(FieldKind::Int), "2147483647", true, true},
        {FieldSchema::Of(FieldKind::Int), "2147483648", false, false},
        {FieldSchema::Of(FieldKind::Int), "-2147483649", false, false},
        {FieldSchema::Of(FieldKind::Int), "3.0", false, true},  // an integer as designers see it
        {FieldSchema::Of(FieldKind::Int), "3.5", false, false},
        {FieldSchema::Of(FieldKind::Float), "0.1", true, true},
        {FieldSchema::Of(FieldKind::Float), "12", true, true},
        {FieldSchema::Of(FieldKind::Float), "1e39", false, false},
        {FieldSchema::Of(FieldKind::String), "\"a\\nb\"", true, true},
        {FieldSchema::Of(FieldKind::Vec3), "[1, -2.5, 3e2]", true, true},
        {FieldSchema::Of(FieldKind::Vec3), "[1, 2]", false, false},
        {FieldSchema::Of(FieldKind::Vec3), "[1, \"2\", 3]", false, false},
        {FieldSchema::Of(FieldKind::Quat), "[10, 20, 30]", true, true},
        {FieldSchema::Of(FieldKind::Quat), "[0, 0, 2, 2]", true, true},
        {FieldSchema::Of(FieldKind::Quat), "[0, 0, 0, 0]", false, false},
        {FieldSchema::Of(FieldKind::Color), "\"#FF8000\"", true, true},
        {FieldSchema::Of(FieldKind::Color), "\"#ff800080\"", true, true},
        {FieldSchema::Of(FieldKind::Color), "[0.5, 0.25, 1]", true, true},
        {FieldSchema::Of(FieldKind::Color), "\"#FF80\"", false, false},
        {ListOf(FieldKind::Float), "[1, 2.5, -3]", true, true},
        {ListOf(FieldKind::Float), "[]", true, true},
        {ListOf(FieldKind::Float), "[1, null]", false, false},
        {ListOf(FieldKind::Object), "[]", true, true},
        {ListOf(FieldKind::Object), "[null]", false, true},  // references take the full read
    };
    for (const Case& c : cases) {
        AssetDocument document;
        // A text that does not parse ends the whole test, since reading its root would prove
        // nothing.
        ASSERT_EQ(ParseAssetJson(c.json, document), "") << c.json;
        Reader plain;
        Value shortcut;
        EXPECT_EQ(plain.reader.ReadPlain(document.Root(), c.schema, shortcut), c.plain) << c.json;
        Reader full;
        Value read;
        EXPECT_EQ(full.reader.Read(document.Root(), c.schema, read, AssetError::In("F.json")), c.ok)
            << c.json;
        // The returned bool and the error list must tell the same story: a refusal without a
        // message fails here, and so does a message beside a success.
        EXPECT_EQ(full.errors.empty(), c.ok) << c.json;
        if (c.plain) {
            EXPECT_TRUE(SameValue(shortcut, read)) << c.json;
        }
        EXPECT_TRUE(plain.errors.empty()) << c.json;  // the shortcut never reports
    }
}

}  // namespace
}  // namespace platform
