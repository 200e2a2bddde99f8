/*
 * Joins the parts of an asset error that are set into one text, putting a separator only after
 * text, so an error with nothing but a message is that message alone.
 */
#include "platform/assets/AssetError.h"

namespace platform {

std::string AssetError::ToString() const {
    std::string where;
    auto add = [&where](const std::string& part) {
        if (!where.empty())
            where += ", ";
        where += part;
    };
    if (!object.empty())
        add("object \"" + object + "\"");
    if (!component.empty())
        add("component " + component);
    if (!field.empty())
        add("field \"" + field + "\"");
    std::string text = file;
    if (!where.empty())
        text += (text.empty() ? "" : ": ") + where;
    return text + (text.empty() ? "" : ": ") + message;
}

}  // namespace platform
