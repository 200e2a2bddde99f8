/*
 * Turns the textual references collected while reading a file into object and component indices.
 * Resolve finds the object by path from the root, then hands component and handler references to
 * their own methods, which pick one component on that object. A reference that fails is reported
 * through the reader and its output is left untouched, and the loop goes on, so one pass can
 * report several mistakes. Type tests go through two caches, one per resolver and one per process,
 * because an uncached answer may cost a thrown exception.
 */
#include "platform/assets/ReferenceResolver.h"

#include <mutex>
#include <vector>

namespace platform {

namespace {

// Whether a type may fill a reference depends only on the two C++ types, which the two
// functions stand for in every registry and on every thread: each pair is answered by a throw
// once per process rather than once per file and load.
bool CachedIsA(const ComponentType& type, const FieldSchema& reference) {
    // The two function pointers form the key, and answer is what IsA returned for that pair.
    struct Known {
        void (*throwPointer)();
        bool (*accepts)(void (*)());
        bool answer;
    };
    static std::mutex mutex;
    static std::vector<Known> known;
    {
        // The lock covers the search alone and is released before the type test, so other threads
        // do not wait for a throw. Two threads may both miss and add the same pair; the entries
        // agree, and the search returns the first.
        std::lock_guard lock(mutex);
        for (const Known& entry : known) {
            if (entry.throwPointer == type.throwPointer && entry.accepts == reference.accepts)
                return entry.answer;
        }
    }
    const bool answer = type.IsA(reference);
    // A null function does not identify a type, so such an answer is returned without being
    // stored.
    if (type.throwPointer != nullptr && reference.accepts != nullptr) {
        std::lock_guard lock(mutex);
        known.push_back({type.throwPointer, reference.accepts, answer});
    }
    return answer;
}

}  // namespace

// For messages: shows the root by its name instead of an empty path or ".", and falls back to "."
// when there are no objects.
std::string ReferenceResolver::ShownPath(const std::string& referencePath) const {
    if (referencePath.empty() || referencePath == ".") {
        return blueprint_->objects.empty() ? "." : blueprint_->objects.front().name;
    }
    return referencePath;
}

int ReferenceResolver::FindObject(int from, std::string_view path) const {
    if (blueprint_->objects.empty())
        return -1;
    if (path.empty() || path == ".")
        return from;
    int current = from;
    // Takes one name per round: "a/b" looks for "a" among the children of from, then "b" among the
    // children of "a". A missing name sets current to -1, which ends the loop and is the result. A
    // trailing slash leaves an empty rest, so "a/" finds the same object as "a".
    while (current >= 0 && !path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        int next = -1;
        // Among siblings with the same name, the first in child order is taken.
        for (int child : (*children_)[static_cast<std::size_t>(current)]) {
            if (blueprint_->objects[static_cast<std::size_t>(child)].name == name) {
                next = child;
                break;
            }
        }
        current = next;
    }
    return current;
}

bool ReferenceResolver::IsA(const ComponentType& type, const FieldSchema& reference) {
    // A field that holds a plain Component takes any component type, so neither cache nor throw is
    // needed.
    if (reference.target == &typeid(Component))
        return true;
    for (const IsAAnswer& known : isA_) {
        // Keyed by the address of the ComponentType, so this list needs no lock but serves one
        // resolver; CachedIsA shares answers more widely.
        if (known.type == &type && known.accepts == reference.accepts)
            return known.answer;
    }
    const bool answer = CachedIsA(type, reference);
    isA_.push_back({&type, reference.accepts, answer});
    return answer;
}

void ReferenceResolver::Resolve(const std::vector<PendingReference>& references) {
    for (const PendingReference& pending : references) {
        // Paths start at object 0, the root, wherever the referring field itself sits.
        const int object = FindObject(0, pending.path);
        if (object < 0) {
            reader_->Report(pending.site, "reference to \"" + pending.path +
                                              "\": no such object in this file (paths start "
                                              "below the root, \".\" is the root)");
            continue;
        }
        switch (pending.kind) {
            case FieldKind::Object:
                pending.out->object = object;
                break;
            case FieldKind::Component:
                ResolveComponent(pending, object);
                break;
            case FieldKind::Handler:
                ResolveHandler(pending, object);
                break;
            default:
                break;
        }
    }
}

// With a type name given, that type must exist, fit the field and be present on the object.
// Without one, exactly one component of the object must fit the field.
void ReferenceResolver::ResolveComponent(const PendingReference& pending, int objectIndex) {
    const auto& components = blueprint_->objects[static_cast<std::size_t>(objectIndex)].components;
    // The names in messages, made only for a message.
    const auto shown = [&] { return ShownPath(pending.path); };
    const auto wanted = [&] { return registry_->NameOfCppType(*pending.schema->target); };
    int found = -1;
    if (!pending.type.empty()) {
        std::shared_ptr<const ComponentType> type = registry_->Find(pending.type);
        if (!type) {
            reader_->Report(pending.site,
                            "reference names unknown component type \"" + pending.type + "\"");
            return;
        }
        if (!IsA(*type, *pending.schema)) {
            reader_->Report(pending.site,
                            "reference to the wrong component type: the field holds a " + wanted() +
                                ", and " + type->name + " is not one");
            return;
        }
        // Compares for the same registered type, so a component of a derived type does not match a
        // named base. If the object has several of the named type, the first is used and no
        // ambiguity is reported.
        for (std::size_t i = 0; i < components.size() && found < 0; ++i) {
            if (components[i].type == type)
                found = static_cast<int>(i);
        }
        if (found < 0) {
            reader_->Report(pending.site, "reference to \"" + shown() + "\": the object has no " +
                                              type->name + " component");
            return;
        }
    } else {
        int matches = 0;
        for (std::size_t i = 0; i < components.size(); ++i) {
            if (!IsA(*components[i].type, *pending.schema))
                continue;
            // Keeps the first match but goes on counting, since the total decides between missing,
            // found and ambiguous and appears in the message.
            if (matches++ == 0)
                found = static_cast<int>(i);
        }
        if (matches == 0) {
            std::string present;
            for (const BlueprintComponent& component : components)
                present += (present.empty() ? "" : ", ") + component.type->name;
            reader_->Report(pending.site, "reference to the wrong component type: \"" + shown() +
                                              "\" has no " + wanted() + " component (it has " +
                                              (present.empty() ? "none" : present) + ")");
            return;
        }
        if (matches > 1) {
            reader_->Report(pending.site, "reference to \"" + shown() + "\" is ambiguous: it has " +
                                              std::to_string(matches) + " components that are a " +
                                              wanted() + "; name one with \"type\"");
            return;
        }
    }
    // Both indices are written together after the last check, so a failed reference never ends up
    // half filled.
    pending.out->object = objectIndex;
    pending.out->component = found;
}

// Works like ResolveComponent, but what qualifies a component is having the named handler rather
// than fitting a C++ type.
void ReferenceResolver::ResolveHandler(const PendingReference& pending, int objectIndex) {
    const auto& components = blueprint_->objects[static_cast<std::size_t>(objectIndex)].components;
    const auto shown = [&] { return ShownPath(pending.path); };
    int found = -1;
    if (!pending.type.empty()) {
        std::shared_ptr<const ComponentType> type = registry_->Find(pending.type);
        if (!type) {
            reader_->Report(pending.site, "handler binding names unknown component type \"" +
                                              pending.type + "\"");
            return;
        }
        for (std::size_t i = 0; i < components.size() && found < 0; ++i) {
            if (components[i].type == type)
                found = static_cast<int>(i);
        }
        if (found < 0) {
            reader_->Report(pending.site, "handler binding to \"" + shown() +
                                              "\": the object has no " + type->name + " component");
            return;
        }
    } else {
        // Without a type name the handler name does the choosing: if two components on the object
        // both offer it, the binding is refused as ambiguous.
        int matches = 0;
        for (std::size_t i = 0; i < components.size(); ++i) {
            if (components[i].type->FindHandler(pending.handler) == nullptr)
                continue;
            if (matches++ == 0)
                found = static_cast<int>(i);
        }
        if (matches == 0) {
            reader_->Report(pending.site, "handler binding to \"" + shown() +
                                              "\": no component there has a handler \"" +
                                              pending.handler + "\"");
            return;
        }
        if (matches > 1) {
            reader_->Report(pending.site, "handler binding to \"" + shown() +
                                              "\" is ambiguous: " + std::to_string(matches) +
                                              " components there have a handler \"" +
                                              pending.handler + "\"; name one with \"type\"");
            return;
        }
    }
    const ComponentType& type = *components[static_cast<std::size_t>(found)].type;
    const HandlerInfo* handler = type.FindHandler(pending.handler);
    // Can only happen when the type was named, because the search without a type already skipped
    // components lacking the handler. The message lists the handlers the type does have.
    if (handler == nullptr) {
        std::string offered;
        for (const HandlerInfo& h : type.handlers)
            offered += (offered.empty() ? "" : ", ") + h.name;
        reader_->Report(pending.site, "component " + type.name + " has no handler \"" +
                                          pending.handler + "\" (it has " +
                                          (offered.empty() ? "none" : offered) + ")");
        return;
    }
    // The invoker is stored along with the indices, so applying the binding later needs no lookup
    // by handler name.
    pending.out->object = objectIndex;
    pending.out->component = found;
    *pending.call = handler->invoke;
}

}  // namespace platform
