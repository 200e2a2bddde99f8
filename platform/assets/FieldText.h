#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/assets/FieldSchema.h"
#include "platform/math/Color.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/scene/HandlerBinding.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"

namespace platform {

// The current value of a designer field as one line of text, for tools that show a live
// component (the developer overlay): numbers in their shortest exact form, texts quoted,
// vectors and colours as [a, b, c], references as the object's name and the component's type
// ("null" when empty or gone), records as {member: value, ...}, lists as [a, b, ...] with at most
// kMaxListEntries shown. Read-only: it never changes the value.
namespace field_text {

inline constexpr std::size_t kMaxListEntries = 8;
inline constexpr std::size_t kMaxTextLength = 80;

std::string Of(bool value);
std::string Of(int value);
std::string Of(float value);
std::string Of(const std::string& value);
std::string Of(const Vec3& value);
std::string Of(const Quat& value);
std::string Of(const Color& value);
std::string Of(const ObjectRef& value);
std::string Of(const PrefabPtr& value);
std::string Of(const HandlerBinding& value);
std::string OfComponent(const Component* component);
// "{a: 1, b: 2}" from the record's fields read off `record` (the described C++ type).
std::string OfRecord(const void* record, const RecordSchema& schema);
// Joins entries into "[a, b, ...]", telling how many there are when some are left out.
std::string OfList(const std::vector<std::string>& shown, std::size_t count);

template <class M>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
template <class M>
struct IsList : std::false_type {};
template <class E>
struct IsList<std::vector<E>> : std::true_type {};

}  // namespace field_text

template <class M>
std::string FieldValueText(const M& value, const FieldSchema& schema) {
    if constexpr (field_text::IsList<M>::value) {
        using Element = typename M::value_type;
        std::vector<std::string> shown;
        for (std::size_t i = 0; i < value.size() && i < field_text::kMaxListEntries; ++i) {
            if constexpr (std::is_same_v<Element, bool>) {
                shown.push_back(field_text::Of(static_cast<bool>(value[i])));
            } else {
                shown.push_back(FieldValueText<Element>(value[i], *schema.element));
            }
        }
        return field_text::OfList(shown, value.size());
    } else if constexpr (field_text::IsRef<M>::value) {
        return field_text::OfComponent(value.Get());
    } else if constexpr (requires(const M& plain) { field_text::Of(plain); }) {
        return field_text::Of(value);
    } else {
        // The one kind left that FieldCodec accepts: a record with its own Describe.
        return field_text::OfRecord(&value, *schema.record);
    }
}

}  // namespace platform
