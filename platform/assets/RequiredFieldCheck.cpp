#include "platform/assets/RequiredFieldCheck.h"

#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace platform {

namespace {

bool IsReferenceKind(FieldKind kind) {
    return kind == FieldKind::Object || kind == FieldKind::Component || kind == FieldKind::Asset ||
           kind == FieldKind::Handler;
}

// A value a file left out holds the member's default, which for every reference is empty.
bool IsUnset(const FieldSchema& schema, const Value* value) {
    if (value == nullptr)
        return true;
    switch (schema.kind) {
        case FieldKind::Object:
        case FieldKind::Component:
            return std::get<RefIndex>(value->data).object < 0;
        case FieldKind::Handler:
            return std::get<HandlerValue>(value->data).target.object < 0;
        case FieldKind::Asset:
            return std::get<PrefabPtr>(value->data) == nullptr;
        default:
            return false;
    }
}

class Checker {
  public:
    explicit Checker(std::vector<AssetError>& errors) : errors_(&errors) {}

    // `value` is null when the file leaves the field at its default.
    void Check(const FieldSchema& schema, FieldUse use, const Value* value, AssetError& site) {
        if (IsReferenceKind(schema.kind)) {
            if (use != FieldUse::Optional && IsUnset(schema, value))
                Report(site, "required reference is missing");
            return;
        }
        if (schema.kind == FieldKind::Record) {
            CheckRecord(*schema.record, value, site);
            return;
        }
        if (schema.kind != FieldKind::List)
            return;
        const Value::List* list = value == nullptr ? nullptr : &std::get<Value::List>(value->data);
        if (use == FieldUse::NonEmpty && (list == nullptr || list->empty()))
            Report(site, "required list is empty: it needs at least one entry");
        if (list == nullptr)
            return;
        // Entries of a required list are required; NonEmpty counts for the outer list only.
        const FieldUse entryUse = use == FieldUse::Optional ? use : FieldUse::Required;
        const std::size_t length = site.field.size();
        for (std::size_t i = 0; i < list->size(); ++i) {
            site.field.append("[").append(std::to_string(i)).append("]");
            Check(*schema.element, entryUse, &(*list)[i], site);
            site.field.resize(length);
        }
    }

    void CheckRecord(const RecordSchema& record, const Value* value, AssetError& site) {
        const Value::Record* settings =
            value == nullptr ? nullptr : &std::get<Value::Record>(value->data);
        const std::size_t length = site.field.size();
        for (std::size_t k = 0; k < record.fields.size(); ++k) {
            const FieldInfo& member = record.fields[k];
            if (!MayNeedCheck(member.schema, member.use))
                continue;
            const Value* memberValue = nullptr;
            if (settings != nullptr) {
                for (const FieldSetting& setting : *settings) {
                    if (setting.field == static_cast<int>(k))
                        memberValue = &setting.value;
                }
            }
            if (length != 0)
                site.field += '.';
            site.field += member.name;
            Check(member.schema, member.use, memberValue, site);
            site.field.resize(length);
        }
    }

    // Whether a field of this shape and use can break a rule at all; most fields cannot, and
    // a level has many of them.
    static bool MayNeedCheck(const FieldSchema& schema, FieldUse use) {
        if (use != FieldUse::Optional)
            return true;
        if (schema.kind == FieldKind::List)
            return MayNeedCheck(*schema.element, use);
        if (schema.kind != FieldKind::Record)
            return false;
        for (const FieldInfo& member : schema.record->fields) {
            if (MayNeedCheck(member.schema, member.use))
                return true;
        }
        return false;
    }

    bool failed = false;

  private:
    void Report(const AssetError& site, const char* message) {
        AssetError error = site;
        error.message = message;
        errors_->push_back(std::move(error));
        failed = true;
    }

    std::vector<AssetError>* errors_;
};

// "Track/Enemy3": the names from below the root down to the object; the root by its name, as
// an empty path would read as "no object".
std::string ObjectPath(const Blueprint& blueprint, std::size_t index) {
    std::vector<std::size_t> chain;
    for (std::size_t at = index; blueprint.objects[at].parent >= 0;
         at = static_cast<std::size_t>(blueprint.objects[at].parent)) {
        chain.push_back(at);
    }
    if (chain.empty())
        return blueprint.objects[index].name;
    std::string path;
    for (std::size_t i = chain.size(); i-- > 0;) {
        if (!path.empty())
            path += '/';
        path += blueprint.objects[chain[i]].name;
    }
    return path;
}

}  // namespace

bool CheckRequiredFields(const Blueprint& blueprint, std::vector<AssetError>& errors) {
    Checker checker(errors);
    // Per component type, the fields that may need a check: most types have none, and a level
    // holds many components of few types.
    std::unordered_map<const ComponentType*, std::vector<std::size_t>> checkedFields;
    std::vector<AssetError> probeErrors;
    Checker probe(probeErrors);
    AssetError probeSite;
    for (std::size_t i = 0; i < blueprint.objects.size(); ++i) {
        const BlueprintObject& object = blueprint.objects[i];
        for (const BlueprintComponent& component : object.components) {
            const RecordSchema& fields = component.type->fields;
            auto [found, added] = checkedFields.try_emplace(component.type.get());
            if (added) {
                for (std::size_t k = 0; k < fields.fields.size(); ++k) {
                    if (Checker::MayNeedCheck(fields.fields[k].schema, fields.fields[k].use))
                        found->second.push_back(k);
                }
            }
            for (const std::size_t k : found->second) {
                const FieldInfo& field = fields.fields[k];
                const Value* value = nullptr;
                for (const FieldEntry& entry : component.Entries()) {
                    if (entry.field == static_cast<int>(k))
                        value = entry.value;
                }
                // Tried first without a site: a field that passes, as nearly all do, costs
                // no names.
                probeErrors.clear();
                probeSite.field.clear();
                probe.failed = false;
                probe.Check(field.schema, field.use, value, probeSite);
                if (!probe.failed)
                    continue;
                AssetError site = AssetError::In(blueprint.name, ObjectPath(blueprint, i));
                site.component = component.type->name;
                site.field = field.name;
                checker.Check(field.schema, field.use, value, site);
            }
        }
    }
    return !checker.failed;
}

}  // namespace platform
