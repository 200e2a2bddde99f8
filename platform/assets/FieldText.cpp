/*
 * Formats field values as single lines of text, with one overload per plain type and helpers for
 * components, records and lists. References and assets reuse the string overload, so names and
 * paths come out quoted and shortened like other texts. OfRecord calls back into each field's text
 * function, which lets records nest.
 */
#include "platform/assets/FieldText.h"

#include <string>
#include <typeinfo>

#include <fmt/format.h>

#include "platform/assets/FieldCodec.h"
#include "platform/scene/GameObject.h"

namespace platform::field_text {

std::string Of(bool value) {
    return value ? "true" : "false";
}

std::string Of(int value) {
    return std::to_string(value);
}

std::string Of(float value) {
    return fmt::format("{}", value);
}

std::string Of(const std::string& value) {
    // Length counts bytes, without the quotes: 80 are shown whole, while 81 become the first 80
    // followed by three dots.
    if (value.size() <= kMaxTextLength)
        return "\"" + value + "\"";
    return "\"" + value.substr(0, kMaxTextLength) + "...\"";
}

std::string Of(const Vec3& value) {
    return fmt::format("[{}, {}, {}]", value.x, value.y, value.z);
}

std::string Of(const Quat& value) {
    return fmt::format("[{}, {}, {}, {}]", value.x, value.y, value.z, value.w);
}

std::string Of(const Color& value) {
    return fmt::format("[{}, {}, {}, {}]", value.r, value.g, value.b, value.a);
}

std::string Of(const ObjectRef& value) {
    const GameObject* object = value.Get();
    return object == nullptr ? "null" : Of(object->Name());
}

std::string Of(const PrefabPtr& value) {
    return value == nullptr ? "null" : Of(value->path);
}

std::string Of(const HandlerBinding& value) {
    const Component* target = value.target.Get();
    if (target == nullptr)
        return "null";
    return OfComponent(target) + "." + value.handler;
}

std::string OfComponent(const Component* component) {
    if (component == nullptr)
        return "null";
    // Dereferencing inside typeid gives the component's dynamic type, not Component.
    return Of(component->Object().Name()) + " " + ReadableTypeName(typeid(*component));
}

std::string OfRecord(const void* record, const RecordSchema& schema) {
    std::string text = "{";
    for (const FieldInfo& field : schema.fields) {
        // A size of 1 means that just the opening brace is there, so the first field gets no
        // comma.
        text +=
            (text.size() == 1 ? "" : ", ") + field.name + ": " + field.text(record, field.schema);
    }
    return text + "}";
}

std::string OfList(const std::vector<std::string>& shown, std::size_t count) {
    std::string text = "[";
    for (const std::string& entry : shown)
        text += (text.size() == 1 ? "" : ", ") + entry;
    // With 12 entries of which 8 are shown, the text ends in ", ... 12 in all]".
    if (count > shown.size())
        text += fmt::format("{}... {} in all", shown.empty() ? "" : ", ", count);
    return text + "]";
}

}  // namespace platform::field_text
