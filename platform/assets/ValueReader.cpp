/*
 * Builds typed Values from JSON by walking the value and its FieldSchema together. Read is the
 * reporting path: ReadValue handles one value by its kind, and list entries and record members
 * come back through Read, so each level gets its own rule test and its own clean-up. ReadPlain is
 * a silent path over the same shapes, which gives up at the first thing it can't take. Reports go
 * to the shared error list, and references go to the shared pending list with pointers into the
 * output, so a Value must stay where it is until those pointers have been used.
 */
#include "platform/assets/ValueReader.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

namespace {

using json = AssetValue;

// Longest piece of a string that Describe puts into a message, so one huge string can't swamp the
// error list.
constexpr std::size_t kMaxQuotedLength = 40;

// Value of one hex digit in either case, or -1 for any other character; 'b' gives 11.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" or "#RRGGBBAA", channels as bytes scaled to 0..1.
bool ParseHexColor(std::string_view text, Color& out) {
    // The size test comes first, so text[0] exists even for an empty string. Seven or nine
    // characters leave whole pairs after the '#', which keeps text[i + 1] in bounds in the loop
    // below.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    // All channels start at 1, so the six-digit form comes out opaque. "#FF8000" gives 255/255 =
    // 1, 128/255 = about 0.502, 0, and an alpha of 1.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        channels[c] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    // Written only once every digit has parsed, so `out` is untouched on failure.
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// The site of entry `index` of the value at `site`: "waypoints[2]".
AssetError EntrySite(const AssetError& site, std::size_t index) {
    AssetError sub = site;
    sub.field += '[';
    sub.field += std::to_string(index);
    sub.field += ']';
    return sub;
}

}  // namespace

void ValueReader::Report(AssetError site, std::string message) {
    // A file with a million bad entries gets a list a designer can read, and no more memory.
    constexpr std::size_t kMaxErrors = 100;
    // The limit counts whatever the shared list holds, including errors that did not come from
    // this reader.
    if (errors_->size() > kMaxErrors)
        return;
    // With 100 errors listed, the 101st is replaced by a closing line that carries only the file.
    // The list then holds 101 entries, so the test above drops everything later.
    if (errors_->size() == kMaxErrors) {
        errors_->push_back(AssetError::In(site.file));
        errors_->back().message = "more errors follow; fix these first";
        return;
    }
    site.message = std::move(message);
    errors_->push_back(std::move(site));
}

std::string ValueReader::Describe(const json& value) {
    switch (value.GetKind()) {
        case AssetValue::Kind::String: {
            const std::string_view text = value.String();
            std::string quoted = "\"";
            quoted.append(text.substr(0, kMaxQuotedLength));
            // A text of exactly 40 characters is shown whole; one of 41 shows its first 40
            // followed by "..." inside the quotes.
            quoted.append(text.size() <= kMaxQuotedLength ? "\"" : "...\"");
            return quoted;
        }
        case AssetValue::Kind::Bool:
            return value.Bool() ? "true" : "false";
        case AssetValue::Kind::Null:
            return "null";
        case AssetValue::Kind::Array:
            return "an array of " + std::to_string(value.Size());
        case AssetValue::Kind::Object:
            return "an object";
        case AssetValue::Kind::Unsigned:
        case AssetValue::Kind::Signed:
        case AssetValue::Kind::Float:
            return value.NumberText();
    }
    // Reached only for a kind that has no case above. Leaving out a default lets compilers warn
    // when a new kind is added without one.
    return "an unreadable value";
}

// Lists the names the record does accept, so a misspelt field can be corrected from the message
// alone.
std::string ValueReader::UnknownFieldMessage(std::string_view name, const RecordSchema& schema) {
    std::string message = "unknown field \"" + std::string(name) + "\" (" + schema.name;
    if (schema.fields.empty())
        return message + " has no fields)";
    message += " has:";
    for (std::size_t i = 0; i < schema.fields.size(); ++i) {
        message += (i == 0 ? " " : ", ") + schema.fields[i].name;
    }
    return message + ")";
}

// The result is false in every case, so a caller can report a mismatch and fail in one return
// statement.
bool ValueReader::Expect(const AssetError& site, std::string_view expected, const json& got) {
    Report(site, "expected " + std::string(expected) + ", got " + Describe(got));
    return false;
}

bool ValueReader::ReadNumber(const json& value, float& out, const AssetError& site,
                             std::size_t entry) {
    const bool isNumber = value.IsNumber();
    // Number() is called only on a number; the 0.0 stands in so that the tests below can run for
    // any kind.
    const double number = isNumber ? value.Number() : 0.0;
    // The range is tested on the double, before narrowing: 1e39 is finite as a double but beyond
    // the largest float, about 3.4e38, and converting it would be undefined behaviour.
    if (!isNumber || !std::isfinite(number) ||
        std::fabs(number) > std::numeric_limits<float>::max()) {
        // The entry's site is built only when there is something to report, so good numbers in
        // vectors and colours cost no string work. kWhole means the value itself is at `site`, not
        // an entry of it.
        const AssetError where = entry == kWhole ? site : EntrySite(site, entry);
        if (!isNumber)
            return Expect(where, "a number", value);
        Report(where, "number " + value.NumberText() + " is out of range for a float");
        return false;
    }
    out = static_cast<float>(number);
    return true;
}

namespace {

// A number as ReadNumber takes it, without a report.
bool PlainFloat(const json& value, float& out) {
    if (!value.IsNumber())
        return false;
    const double number = value.Number();
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(number);
    return true;
}

// Up to four numbers of an array of `count` (the caller checks the count).
bool PlainFloats(const json& value, float* out) {
    // Writes one float per array entry, so `out` needs room for value.Size() of them; the callers
    // test the size before they call.
    for (std::size_t i = 0; i < value.Size(); ++i) {
        if (!PlainFloat(value[i], out[i]))
            return false;
    }
    return true;
}

}  // namespace

// Whatever this accepts must give the same Value as ReadValue does, so a change to the shapes or
// limits of one belongs in the other too. It may refuse more than ReadValue, since a refusal only
// sends the caller to Read.
bool ValueReader::ReadPlain(const json& value, const FieldSchema& schema, Value& out) const {
    switch (schema.kind) {
        case FieldKind::Bool:
            if (!value.IsBool())
                return false;
            out.data = value.Bool();
            break;
        case FieldKind::Int: {
            constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
            constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
            // Only whole-number kinds are taken here. 3.0 falls through to false, and ReadValue
            // then accepts it as 3.
            if (value.IsUnsigned() && value.Unsigned() <= static_cast<std::uint64_t>(kMax)) {
                out.data = static_cast<int>(value.Unsigned());
            } else if (value.IsSigned() && value.Signed() >= kMin && value.Signed() <= kMax) {
                out.data = static_cast<int>(value.Signed());
            } else {
                return false;
            }
            break;
        }
        case FieldKind::Float: {
            float number = 0.0f;
            if (!PlainFloat(value, number))
                return false;
            out.data = number;
            break;
        }
        case FieldKind::String:
            if (!value.IsString())
                return false;
            out.data = std::string(value.String());
            break;
        case FieldKind::Vec3: {
            float xyz[3] = {};
            if (!value.IsArray() || value.Size() != 3 || !PlainFloats(value, xyz))
                return false;
            out.data = Vec3{xyz[0], xyz[1], xyz[2]};
            break;
        }
        case FieldKind::Quat: {
            float parts[4] = {};
            if (!value.IsArray() || (value.Size() != 3 && value.Size() != 4) ||
                !PlainFloats(value, parts)) {
                return false;
            }
            if (value.Size() == 3) {
                out.data = Quat::Euler(parts[0], parts[1], parts[2]);
                break;
            }
            const Quat raw{parts[0], parts[1], parts[2], parts[3]};
            // The dot product is the squared length, so this refuses lengths under about 0.000001,
            // which are too close to zero to normalise. [0, 0, 0, 2] has a squared length of 4 and
            // passes.
            if (raw.Dot(raw) < 1e-12f)
                return false;
            out.data = raw.Normalized();
            break;
        }
        case FieldKind::Color: {
            Color color;
            if (value.IsString()) {
                if (!ParseHexColor(value.String(), color))
                    return false;
                out.data = color;
                break;
            }
            float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (!value.IsArray() || (value.Size() != 3 && value.Size() != 4) ||
                !PlainFloats(value, channels)) {
                return false;
            }
            out.data = Color{channels[0], channels[1], channels[2], channels[3]};
            break;
        }
        case FieldKind::Record: {
            if (!value.IsObject())
                return false;
            // Sized to the whole object at once, which works because a single unknown name fails
            // the entire read. Setting i therefore matches entry i of the JSON, unlike in
            // ReadRecord, which skips unknown names.
            Value::Record& record = out.data.emplace<Value::Record>(value.Size());
            for (std::size_t i = 0; i < value.Size(); ++i) {
                const int index = schema.record->Find(value[i].Key());
                if (index < 0)
                    return false;
                record[i].field = index;
                const FieldInfo& field = schema.record->fields[static_cast<std::size_t>(index)];
                // The nested call tests the member's own rule, so the record's rule at the end
                // sees only members that have already passed theirs.
                if (!ReadPlain(value[i], field.schema, record[i].value))
                    return false;
            }
            break;
        }
        case FieldKind::List: {
            if (!value.IsArray())
                return false;
            Value::List& list = out.data.emplace<Value::List>(value.Size());
            for (std::size_t i = 0; i < value.Size(); ++i) {
                if (!ReadPlain(value[i], *schema.element, list[i]))
                    return false;
            }
            break;
        }
        default:
            return false;  // references and assets need a site; Read takes them
    }
    // A rule returns its complaint as text, and an empty text means the value passed. The text is
    // discarded here, because Read runs the rule again and reports it.
    return schema.check == nullptr || schema.check->test(out).empty();
}

bool ValueReader::Read(const json& value, const FieldSchema& schema, Value& out,
                       const AssetError& site) {
    // Remembers where this value's references begin. If the list held 5 and a list field added 2
    // before a later entry failed, the erase below cuts it back to 5 and leaves earlier values'
    // references alone.
    const std::size_t pendingBefore = pending_->size();
    if (ReadValue(value, schema, out, site)) {
        if (schema.check == nullptr)
            return true;
        // The rule runs only on a value that was read successfully. A broken rule makes the value
        // unusable just as a wrong type does, so it goes through the same clean-up.
        std::string broken = schema.check->test(out);
        if (broken.empty())
            return true;
        Report(site, std::move(broken));
    }
    // The caller drops an unusable value, so the references read into it (the good elements of
    // a list with a bad one) must go too: they point into it.
    pending_->erase(pending_->begin() + static_cast<std::ptrdiff_t>(pendingBefore),
                    pending_->end());
    return false;
}

bool ValueReader::ReadValue(const json& value, const FieldSchema& schema, Value& out,
                            const AssetError& site) {
    switch (schema.kind) {
        case FieldKind::Bool:
            if (!value.IsBool())
                return Expect(site, "true or false", value);
            out.data = value.Bool();
            return true;

        case FieldKind::Int: {
            constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
            constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
            bool inRange = false;
            std::int64_t number = 0;
            if (value.IsUnsigned()) {
                const auto unsignedNumber = value.Unsigned();
                inRange = unsignedNumber <= static_cast<std::uint64_t>(kMax);
                // The cast happens only when the number fits; otherwise 0 holds the place until
                // the range report below.
                number = static_cast<std::int64_t>(inRange ? unsignedNumber : 0);
            } else if (value.IsSigned()) {
                number = value.Signed();
                inRange = number >= kMin && number <= kMax;
            } else if (value.IsFloat()) {
                // 3.0 is an integer as designers see it; 3.5 is not.
                const double real = value.Number();
                // NaN differs from itself, so it is refused here as no integer. An infinity equals
                // its own floor, passes this line and is caught by the range test.
                if (std::floor(real) != real)
                    return Expect(site, "an integer", value);
                inRange = real >= kMin && real <= kMax;
                // Converting a double that doesn't fit the integer type is undefined behaviour, so
                // the range must be known before the cast.
                number = inRange ? static_cast<std::int64_t>(real) : 0;
            } else {
                return Expect(site, "an integer", value);
            }
            if (!inRange) {
                Report(site,
                       "integer " + value.NumberText() + " is out of range (a 32-bit integer)");
                return false;
            }
            out.data = static_cast<int>(number);
            return true;
        }

        case FieldKind::Float: {
            float number = 0.0f;
            if (!ReadNumber(value, number, site))
                return false;
            out.data = number;
            return true;
        }

        case FieldKind::String:
            if (!value.IsString())
                return Expect(site, "a string", value);
            out.data = std::string(value.String());
            return true;

        case FieldKind::Vec3: {
            if (!value.IsArray() || value.Size() != 3) {
                return Expect(site, "an array of 3 numbers [x, y, z]", value);
            }
            float xyz[3] = {};
            for (std::size_t i = 0; i < 3; ++i) {
                // Stops at the first bad number, so a vector yields at most one report, whereas a
                // list reports each of its bad entries.
                if (!ReadNumber(value[i], xyz[i], site, i)) {
                    return false;
                }
            }
            out.data = Vec3{xyz[0], xyz[1], xyz[2]};
            return true;
        }

        case FieldKind::Quat: {
            if (!value.IsArray() || (value.Size() != 3 && value.Size() != 4)) {
                return Expect(
                    site, "Euler angles in degrees [x, y, z] or a quaternion [x, y, z, w]", value);
            }
            float parts[4] = {};
            for (std::size_t i = 0; i < value.Size(); ++i) {
                if (!ReadNumber(value[i], parts[i], site, i)) {
                    return false;
                }
            }
            if (value.Size() == 3) {
                out.data = Quat::Euler(parts[0], parts[1], parts[2]);
                return true;
            }
            const Quat raw{parts[0], parts[1], parts[2], parts[3]};
            if (raw.Dot(raw) < 1e-12f) {
                Report(site, "quaternion [0, 0, 0, 0] is not a rotation");
                return false;
            }
            out.data = raw.Normalized();
            return true;
        }

        case FieldKind::Color: {
            Color color;
            if (value.IsString()) {
                if (!ParseHexColor(value.String(), color)) {
                    return Expect(site, "a colour \"#RRGGBB\" or \"#RRGGBBAA\"", value);
                }
                out.data = color;
                return true;
            }
            if (!value.IsArray() || (value.Size() != 3 && value.Size() != 4)) {
                return Expect(site, "a colour [r, g, b], [r, g, b, a] or \"#RRGGBB[AA]\"", value);
            }
            // A three-number colour keeps the preset alpha of 1. The channels are not limited to
            // 0..1 here, so [2, 0, 0] is stored as written.
            float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            for (std::size_t i = 0; i < value.Size(); ++i) {
                if (!ReadNumber(value[i], channels[i], site, i)) {
                    return false;
                }
            }
            out.data = Color{channels[0], channels[1], channels[2], channels[3]};
            return true;
        }

        case FieldKind::Asset: {
            // Null is a valid way to leave an asset empty. Whether the field may be empty is a
            // matter for its FieldUse, which CheckRequiredFields tests.
            if (value.IsNull()) {
                out.data = PrefabPtr{};
                return true;
            }
            if (!value.IsString())
                return Expect(site, "an asset path or null", value);
            PrefabPtr asset = loadAsset_(value.String(), site);
            // No report here, since the load callback has already made its own against this site;
            // another would list the same problem twice.
            if (!asset)
                return false;
            out.data = std::move(asset);
            return true;
        }

        case FieldKind::Object:
        case FieldKind::Component:
        case FieldKind::Handler:
            return ReadReference(value, schema, out, site);

        case FieldKind::Record:
            if (!value.IsObject()) {
                return Expect(site, "an object with the fields of " + schema.record->name, value);
            }
            // The record is put in place before its members are read, because references among
            // them keep pointers into it. Assigning out.data after ReadRecord would leave those
            // pointers dangling.
            out.data = Value::Record{};
            ReadRecord(value, *schema.record, std::get<Value::Record>(out.data), site);
            // A bad member is reported but does not fail the record, so the other members are kept
            // and the record's own rule still runs in Read.
            return true;

        case FieldKind::List: {
            if (!value.IsArray())
                return Expect(site, "an array", value);
            // Sized up front, because growing the list later could move entries that pending
            // references already point into.
            out.data = Value::List(value.Size());
            auto& list = std::get<Value::List>(out.data);
            bool ok = true;
            for (std::size_t i = 0; i < value.Size(); ++i) {
                // Read stands to the left of && so that it runs for every entry, even after one
                // has failed; the other way round, the first bad entry would hide the rest.
                ok = Read(value[i], *schema.element, list[i], EntrySite(site, i)) && ok;
            }
            return ok;
        }
    }
    return false;
}

void ValueReader::ReadRecord(const json& value, const RecordSchema& schema, Value::Record& out,
                             const AssetError& site) {
    // Known fields are gathered first so that `out` is sized once and its values stay in place.
    std::vector<std::pair<int, const json*>> known;
    for (const AssetValue& fieldValue : value.Entries()) {
        const std::string_view name = fieldValue.Key();
        const int index = schema.Find(name);
        // At the top of a component the site has no field yet, so no dot is added: "speed". Inside
        // "waypoints[2]" the member target becomes "waypoints[2].target".
        const std::string prefix = site.field.empty() ? "" : site.field + ".";
        if (index < 0) {
            AssetError where = site;
            where.field = prefix;
            where.field += name;
            // An unknown name is reported and skipped, and the remaining fields are still read, so
            // one pass over the object finds as many problems as it can.
            Report(where, UnknownFieldMessage(name, schema));
            continue;
        }
        known.emplace_back(index, &fieldValue);
    }
    out.resize(known.size());
    for (std::size_t i = 0; i < known.size(); ++i) {
        const FieldInfo& field = schema.fields[static_cast<std::size_t>(known[i].first)];
        AssetError where = site;
        where.field = site.field.empty() ? field.name : site.field + "." + field.name;
        out[i].field = known[i].first;
        // The result is ignored on purpose: Read has reported the problem and removed that
        // member's references, and the next field doesn't depend on it.
        Read(*known[i].second, field.schema, out[i].value, where);
    }
}

bool ValueReader::ReadReference(const json& value, const FieldSchema& schema, Value& out,
                                const AssetError& site) {
    const bool isObject = schema.kind == FieldKind::Object;
    const bool isHandler = schema.kind == FieldKind::Handler;
    const char* shape = isObject    ? "an object reference {\"object\": \"Path/To/Object\"} or null"
                        : isHandler ? "a handler binding {\"component\": \"Path/To/Object\", "
                                      "\"handler\": \"Name\"} or null"
                                    : "a component reference {\"component\": \"Path/To/Object\", "
                                      "\"type\": \"Type\"} or null";
    // The empty reference goes in first, for two reasons: null then needs no further work, and the
    // pointers taken at the end refer to storage that is not replaced again.
    if (isHandler) {
        out.data = HandlerValue{};
    } else {
        out.data = RefIndex{};
    }
    if (value.IsNull())
        return true;
    if (!value.IsObject())
        return Expect(site, shape, value);

    PendingReference pending;
    pending.kind = schema.kind;
    // Only the address is kept, so the schema has to outlive the pending entry.
    pending.schema = &schema;
    pending.site = site;
    const char* pathKey = isObject ? "object" : "component";
    bool hasPath = false;
    bool ok = true;
    for (const AssetValue& part : value.Entries()) {
        const std::string_view key = part.Key();
        std::string* slot = nullptr;
        if (key == pathKey) {
            slot = &pending.path;
            // Set before the type test, so {"object": 5} is reported as a non-string and not also
            // as a missing key.
            hasPath = true;
        } else if (!isObject && key == "type") {
            // The type may be left out, which leaves pending.type empty; handler bindings accept
            // the key as well as component references.
            slot = &pending.type;
        } else if (isHandler && key == "handler") {
            slot = &pending.handler;
        }
        if (slot == nullptr) {
            std::string message = "unknown key \"";
            message.append(key).append("\" in a reference; expected ").append(shape);
            Report(site, std::move(message));
            // Keeps going after a bad key, so that every wrong part of the reference is reported
            // before it is refused.
            ok = false;
        } else if (!part.IsString()) {
            std::string message = "\"";
            message.append(key).append("\" of a reference must be a string, got ");
            Report(site, message.append(Describe(part)));
            ok = false;
        } else {
            *slot = std::string(part.String());
        }
    }
    if (!hasPath) {
        Report(site, std::string("a reference needs \"") + pathKey + "\"; expected " + shape);
        return false;
    }
    // Covers both a missing "handler" key and an empty name, as either leaves the string empty.
    if (isHandler && pending.handler.empty()) {
        Report(site, "a handler binding needs \"handler\", the handler's name");
        return false;
    }
    if (!ok)
        return false;
    if (isHandler) {
        auto& handler = std::get<HandlerValue>(out.data);
        handler.handler = pending.handler;
        // Both pointers lead into the HandlerValue inside `out`: one to its target, the other to
        // its call. The handler's name is copied into the value as well, so it remains there when
        // the pending entry is gone.
        pending.out = &handler.target;
        pending.call = &handler.call;
    } else {
        pending.out = &std::get<RefIndex>(out.data);
    }
    // Queued last, once every check has passed, so a refused reference leaves nothing behind.
    pending_->push_back(std::move(pending));
    return true;
}

}  // namespace platform
