/*
 * Turns the JSON tree of one asset file into a Blueprint, a flat list of objects in which a parent
 * comes before its children. The walk goes depth first: a plain node adds one object and then its
 * components and children, while a node that places a prefab copies in that prefab's whole list
 * with its indices moved. Problems go to the caller's error list and the walk continues, so one
 * pass can report several. References between objects are resolved once the tree is complete, and
 * a blueprint comes out only if no error was added. Parse moves the result out, so a parser serves
 * for one file.
 */
#include "platform/assets/AssetFileParser.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

namespace platform {

namespace {

using json = AssetValue;

using Keys = std::span<const std::string_view>;
using Members = std::span<const json>;
// A new key needs an entry here and a slot in NodeKeys. With the entry alone it is no longer
// reported as unknown, but nothing reads it.
constexpr std::string_view kObjectKeys[] = {
    "name", "tag", "layer", "active", "position", "rotation", "scale", "components", "children"};
constexpr std::string_view kInstanceKeys[] = {"prefab",   "name",     "tag",   "layer",    "active",
                                              "position", "rotation", "scale", "overrides"};
constexpr std::string_view kComponentKeys[] = {"type", "fields"};

bool Contains(Keys keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

std::string KeyList(Keys keys) {
    std::string text;
    for (std::string_view key : keys)
        text += (text.empty() ? "" : ", ") + std::string(key);
    return text;
}

// Object names are parts of reference paths; a longer one is refused rather than copied into
// every path and message that names the object.
constexpr std::size_t kMaxNameLength = 256;

// The name a node gives, when it is a string of a usable length.
std::optional<std::string_view> GivenName(const json* name) {
    // Reports nothing itself: ReadPlacement complains when it reads the same key, and the caller
    // uses a default name.
    if (name == nullptr || !name->IsString())
        return std::nullopt;
    const std::string_view text = name->String();
    if (text.size() > kMaxNameLength)
        return std::nullopt;
    return text;
}

// "Prefabs/Enemy.json" -> "Enemy": the name an object gets when its file gives none.
std::string StemOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    std::string_view stem = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last dot counts, so "Enemy.v2.json" gives "Enemy.v2". A leading dot is no
    // extension: ".json" stays whole instead of giving an empty name.
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string_view::npos && dot > 0)
        stem = stem.substr(0, dot);
    return std::string(stem);
}

}  // namespace

// The known members of a node, found in one pass over it. The pointers lead into the JSON value,
// which must outlive this struct. A slot left null means that the key is absent.
struct AssetFileParser::NodeKeys {
    const json* name = nullptr;
    const json* tag = nullptr;
    const json* layer = nullptr;
    const json* active = nullptr;
    const json* position = nullptr;
    const json* rotation = nullptr;
    const json* scale = nullptr;
    const json* components = nullptr;
    const json* children = nullptr;
    const json* prefab = nullptr;
    const json* overrides = nullptr;
    bool other = false;  // a key that is none of these

    explicit NodeKeys(const json& node) {
        for (const json& member : node.Entries()) {
            const std::string_view key = member.Key();
            const json** slot = nullptr;
            // Choosing by length first leaves at most three comparisons per key. A new key must go
            // under the case of its exact length, or it counts as other.
            switch (key.size()) {
                case 3:
                    slot = key == "tag" ? &tag : nullptr;
                    break;
                case 4:
                    slot = key == "name" ? &name : nullptr;
                    break;
                case 5:
                    slot = key == "layer" ? &layer : key == "scale" ? &scale : nullptr;
                    break;
                case 6:
                    slot = key == "active" ? &active : key == "prefab" ? &prefab : nullptr;
                    break;
                case 8:
                    slot = key == "position"   ? &position
                           : key == "rotation" ? &rotation
                           : key == "children" ? &children
                                               : nullptr;
                    break;
                case 9:
                    slot = key == "overrides" ? &overrides : nullptr;
                    break;
                case 10:
                    slot = key == "components" ? &components : nullptr;
                    break;
                default:
                    break;
            }
            if (slot != nullptr) {
                *slot = &member;
            } else {
                other = true;
            }
        }
    }
};

// The callback captures this, and reader_ and resolver_ are handed references to members, so a
// parser must stay at one address for its whole life.
AssetFileParser::AssetFileParser(std::string fileName, const ComponentRegistry& registry,
                                 NestedAssets& nested, std::vector<AssetError>& errors,
                                 int baseDepth)
    : file_(std::move(fileName)),
      registry_(&registry),
      nested_(&nested),
      errors_(&errors),
      reader_(errors, pending_,
              [this](std::string_view path, const AssetError& site) -> PrefabPtr {
                  // Its root counts one level below the object whose field names it.
                  std::shared_ptr<const Blueprint> named =
                      nested_->LoadBlueprint(path, site, fieldDepth_ + 1);
                  if (!named)
                      return nullptr;
                  // Heights count levels below this file's root. With base depth 0, a field on an
                  // object at depth 2 that names an asset of height 3 gives 2 + 1 - 0 + 3 = 6.
                  height_ = std::max(height_, fieldDepth_ + 1 - baseDepth_ + named->height);
                  return nested_->LoadPrefab(path, site);
              }),
      baseDepth_(baseDepth),
      fieldDepth_(baseDepth),
      resolver_(blueprint_, children_, registry, reader_) {
    blueprint_.name = file_;
}

std::shared_ptr<const Blueprint> AssetFileParser::Parse(const json& root) {
    // The list belongs to the caller and may already hold problems, so success is judged by
    // whether it has grown, not by whether it is empty.
    const std::size_t errorsBefore = errors_->size();
    if (!root.IsObject()) {
        reader_.Report(AssetError::In(file_),
                       "the file must hold one JSON object (its root object), got " +
                           ValueReader::Describe(root));
        return nullptr;
    }
    ParseNode(root, -1, kRoot, baseDepth_);
    // Has to wait for the whole tree, because a reference may name an object that stands later in
    // the file.
    resolver_.Resolve(pending_);
    if (errors_->size() != errorsBefore)
        return nullptr;
    blueprint_.height = height_;
    return std::make_shared<const Blueprint>(std::move(blueprint_));
}

// Works only for an object that is already in the list, since its name and its parents are read
// from there. LazySite covers one that is still being read.
AssetError AssetFileParser::Site(int objectIndex) const {
    const auto index = static_cast<std::size_t>(objectIndex);
    return SiteFor(PathOf(objectIndex), blueprint_.objects[index].name);
}

// Gives an empty path for the root, which is left out of all paths: an Enemy3 under a Track under
// the root is "Track/Enemy3". The chain is a member used again by each call, so two calls on one
// parser must not overlap.
std::string AssetFileParser::PathOf(int objectIndex) const {
    // The objects from just below the root down to this one.
    chain_.clear();
    for (int at = objectIndex; at >= 0;) {
        const BlueprintObject& object = blueprint_.objects[static_cast<std::size_t>(at)];
        if (object.parent < 0)
            break;
        chain_.push_back(at);
        at = object.parent;
    }
    std::string path;
    // The chain was gathered from the object upwards, so it is read from its end. Testing before
    // the decrement stops at zero without wrapping the unsigned index.
    for (std::size_t i = chain_.size(); i-- > 0;) {
        if (!path.empty())
            path += '/';
        path += blueprint_.objects[static_cast<std::size_t>(chain_[i])].name;
    }
    return path;
}

// The path an object will have once it is added under the parent. For a root it is empty, and
// SiteFor then shows the name.
std::string AssetFileParser::ChildPath(int parent, std::string_view name) const {
    if (parent < 0)
        return {};
    std::string path = PathOf(parent);
    if (!path.empty())
        path += '/';
    path.append(name);
    return path;
}

AssetError AssetFileParser::SiteFor(const std::string& path, const std::string& name) const {
    // The root is shown by its name: an empty path would read as "no object".
    return AssetError::In(file_, path.empty() ? name : path);
}

// The one place where the object list grows, which keeps depths_ and children_ in step with it:
// all three are indexed by object. The parent must have been added before, as its depth is read
// here. In a file parsed at base depth 3, a child of the root gets depth 4 and raises the height
// to 1.
int AssetFileParser::AddObject(BlueprintObject object) {
    const int index = static_cast<int>(blueprint_.objects.size());
    const int depth =
        object.parent < 0 ? baseDepth_ : depths_[static_cast<std::size_t>(object.parent)] + 1;
    depths_.push_back(depth);
    height_ = std::max(height_, depth - baseDepth_);
    if (object.parent >= 0)
        children_[static_cast<std::size_t>(object.parent)].push_back(index);
    blueprint_.objects.push_back(std::move(object));
    children_.emplace_back();
    return index;
}

void AssetFileParser::ParseNode(const json& node, int parent, std::size_t child, int depth) {
    // Where the node sits in its parent, for messages: "children[3]".
    const auto slot = [child] {
        return child == kRoot ? std::string() : "children[" + std::to_string(child) + "]";
    };
    if (!node.IsObject()) {
        AssetError site = Site(parent);
        site.field = slot();
        reader_.Report(site, "expected an object, got " + ValueReader::Describe(node));
        return;
    }
    // A node exactly at the limit is still taken. As depth starts at baseDepth_, the levels above
    // this file count too, and the check also bounds the recursion between this method and
    // ParsePlainObject.
    if (depth > kMaxDepth) {
        AssetError site = Site(parent);
        site.field = slot();
        reader_.Report(site, "objects are nested deeper than " + std::to_string(kMaxDepth) +
                                 " levels, counting those of placed prefabs and of assets that "
                                 "fields name; flatten the tree");
        return;
    }
    const NodeKeys keys(node);
    // The presence of the key decides, whatever its value: {"prefab": 5} is treated as an
    // instance, and ParseInstance reports the wrong type.
    if (keys.prefab != nullptr) {
        ParseInstance(node, keys, parent, depth);
    } else {
        ParsePlainObject(node, keys, parent, depth);
    }
}

// Changes only what the node gives and what reads without error; everything else in the object
// stays as it was. That is how an instance keeps the tag, layer or position of its prefab's root
// when it names none. The object need not be in the list yet, so messages take their place from
// the lazy site.
void AssetFileParser::ReadPlacement(const NodeKeys& keys, BlueprintObject& object,
                                    LazySite& lazySite) {
    static const FieldSchema kBool = FieldSchema::Of(FieldKind::Bool);
    static const FieldSchema kInt = FieldSchema::Of(FieldKind::Int);
    static const FieldSchema kString = FieldSchema::Of(FieldKind::String);
    static const FieldSchema kVec3 = FieldSchema::Of(FieldKind::Vec3);
    static const FieldSchema kQuat = FieldSchema::Of(FieldKind::Quat);
    static const FieldSchema kFloat = FieldSchema::Of(FieldKind::Float);
    auto read = [&](const char* key, const json* found,
                    const FieldSchema& schema) -> std::optional<Value> {
        if (found == nullptr)
            return std::nullopt;
        Value value;
        // This first try gets no site, so an accepted value costs no path building. A value it
        // turns down is read again below, with a site to report against.
        if (reader_.ReadPlain(*found, schema, value))
            return value;
        AssetError where = lazySite.Get();
        where.field = key;
        if (!reader_.Read(*found, schema, value, where))
            return std::nullopt;
        return value;
    };
    // Comes before the ordinary read so that an overlong name is neither stored nor quoted: 256
    // characters pass, 257 are refused. The message shows the object under its default name, as
    // GivenName turned the long one down as well.
    if (const json* found = keys.name;
        found != nullptr && found->IsString() && found->String().size() > kMaxNameLength) {
        AssetError where = lazySite.Get();
        where.field = "name";
        reader_.Report(where, "object names are at most " + std::to_string(kMaxNameLength) +
                                  " characters long (this one has " +
                                  std::to_string(found->String().size()) + ")");
    } else if (auto v = read("name", keys.name, kString)) {
        auto& name = std::get<std::string>(v->data);
        if (name.find('/') != std::string::npos) {
            AssetError where = lazySite.Get();
            where.field = "name";
            reader_.Report(where, "object names cannot hold '/' (it separates reference paths)");
        } else {
            object.name = std::move(name);
        }
    }
    if (auto v = read("tag", keys.tag, kString))
        object.tag = std::move(std::get<std::string>(v->data));
    if (auto v = read("layer", keys.layer, kInt)) {
        const int layer = std::get<int>(v->data);
        if (layer < 0 || layer > 31) {
            AssetError where = lazySite.Get();
            where.field = "layer";
            reader_.Report(where, "layer " + std::to_string(layer) + " is out of range 0..31");
        } else {
            object.layer = layer;
        }
    }
    if (auto v = read("active", keys.active, kBool))
        object.active = std::get<bool>(v->data);
    if (auto v = read("position", keys.position, kVec3))
        object.localPosition = std::get<Vec3>(v->data);
    if (auto v = read("rotation", keys.rotation, kQuat))
        object.localRotation = std::get<Quat>(v->data);
    // A number is a uniform scale.
    const bool uniform = keys.scale != nullptr && keys.scale->IsNumber();
    // The JSON type picks the schema: 2 is read as a float and spread over the three axes, and
    // anything that is not a number is read, and if need be reported, as a vector.
    if (auto v = read("scale", keys.scale, uniform ? kFloat : kVec3)) {
        object.localScale =
            uniform ? Vec3::Uniform(std::get<float>(v->data)) : std::get<Vec3>(v->data);
    }
}

// Tells whether that many more objects fit, without adding them. The error is given once per file,
// however often room is refused. One refusal does not close the file: a smaller prefab that still
// fits is let in later.
bool AssetFileParser::RoomFor(std::size_t objects, const AssetError& site) {
    if (blueprint_.objects.size() + objects <= kMaxObjects)
        return true;
    if (!tooManyObjects_) {
        reader_.Report(site, "the file expands to more than " + std::to_string(kMaxObjects) +
                                 " objects, counting each placed prefab's; split the level");
    }
    tooManyObjects_ = true;
    return false;
}

void AssetFileParser::ParsePlainObject(const json& node, const NodeKeys& keys, int parent,
                                       int depth) {
    // Tested directly so that the parent's path is built only when the list is full. Returning
    // here also skips the node's components and its whole subtree.
    if (blueprint_.objects.size() >= kMaxObjects) {
        RoomFor(1, parent < 0 ? AssetError::In(file_) : Site(parent));
        return;
    }
    BlueprintObject object;
    object.parent = parent;
    object.name = parent < 0 ? StemOf(file_) : "GameObject";
    // Taken before the placement is read, so that messages about the node's other keys already
    // show the name it gives.
    if (const std::optional<std::string_view> name = GivenName(keys.name)) {
        object.name = *name;
    }
    // Its own copy: reading the placement may set the name again.
    const std::string name = object.name;
    LazySite site(*this, parent, name);
    // The members are walked only when there is something to report. "overrides" has a slot of its
    // own and so does not set other; without the second test it would be ignored in silence on an
    // object that places no prefab.
    for (const json& member : keys.other || keys.overrides ? node.Entries() : Members{}) {
        if (!Contains(kObjectKeys, member.Key())) {
            AssetError where = site.Get();
            where.field = member.Key();
            reader_.Report(where, "unknown key; an object takes " + KeyList(kObjectKeys) +
                                      " (or \"prefab\" to place a prefab)");
        }
    }
    ReadPlacement(keys, object, site);
    // The object goes in before its components and children, which refer to it by index. An index
    // stays good while the children make the list grow; a reference into the list might not.
    const int index = AddObject(std::move(object));

    if (const json* components = keys.components; components != nullptr) {
        if (!components->IsArray()) {
            AssetError where = Site(index);
            where.field = "components";
            reader_.Report(where, "expected an array of components, got " +
                                      ValueReader::Describe(*components));
        } else {
            for (std::size_t i = 0; i < components->Size(); ++i) {
                ParseComponent((*components)[i], index, i);
            }
        }
    }
    if (const json* children = keys.children; children != nullptr) {
        if (!children->IsArray()) {
            AssetError where = Site(index);
            where.field = "children";
            reader_.Report(where,
                           "expected an array of objects, got " + ValueReader::Describe(*children));
        } else {
            for (std::size_t i = 0; i < children->Size(); ++i) {
                ParseNode((*children)[i], index, i, depth + 1);
            }
        }
    }
}

void AssetFileParser::ParseComponent(const json& entry, int objectIndex, std::size_t position) {
    if (!entry.IsObject()) {
        AssetError site = Site(objectIndex);
        site.field = "components[" + std::to_string(position) + "]";
        reader_.Report(site, "expected a component {\"type\": \"Type\", \"fields\": {...}}, got " +
                                 ValueReader::Describe(entry));
        return;
    }
    const json* typeName = entry.Find("type");
    if (typeName == nullptr || !typeName->IsString()) {
        AssetError site = Site(objectIndex);
        site.field = "components[" + std::to_string(position) + "]";
        reader_.Report(site, "a component needs \"type\", the registered type name");
        return;
    }
    LazySite site(*this, objectIndex);
    site.component = typeName->String();
    // The asset callback is not told which object it reads for, so the depth is left here for it.
    // It must be set before the fields are read.
    fieldDepth_ = depths_[static_cast<std::size_t>(objectIndex)];
    for (const json& member : entry.Entries()) {
        if (!Contains(kComponentKeys, member.Key())) {
            AssetError where = site.Get();
            where.field = member.Key();
            reader_.Report(where, "unknown key; a component takes " + KeyList(kComponentKeys));
        }
    }
    // A component of unknown type is left out, but the object's other components are still
    // checked.
    std::shared_ptr<const ComponentType> type = registry_->Find(site.component);
    if (!type) {
        reader_.Report(site.Get(),
                       "unknown component type \"" + std::string(site.component) + "\"");
        return;
    }
    BlueprintComponent component;
    component.type = type;
    if (const json* fields = entry.Find("fields"); fields != nullptr) {
        if (!fields->IsObject()) {
            AssetError where = site.Get();
            where.field = "fields";
            reader_.Report(
                where, "expected an object of field values, got " + ValueReader::Describe(*fields));
        } else {
            std::vector<FieldEntry> entries = ReadFields(*fields, *type, site);
            if (!entries.empty()) {
                // The list is const and shared: each placed copy of the component points to this
                // same one until an override gives that copy its own.
                component.entries =
                    std::make_shared<const std::vector<FieldEntry>>(std::move(entries));
            }
        }
    }
    // The component is kept even when its fields were bad, so that a lookup for it elsewhere in
    // the file does not fail as well.
    blueprint_.objects[static_cast<std::size_t>(objectIndex)].components.push_back(
        std::move(component));
}

void AssetFileParser::ParseInstance(const json& node, const NodeKeys& keys, int parent, int depth) {
    const json& prefabPath = *keys.prefab;
    const std::optional<std::string_view> givenName = GivenName(keys.name);
    const bool hasName = givenName.has_value();
    std::string name =
        hasName ? std::string(*givenName)
                : (prefabPath.IsString() ? StemOf(prefabPath.String()) : std::string("GameObject"));
    LazySite site(*this, parent, name);

    // "components" and "children" have slots but are not allowed on an instance, so their presence
    // counts as an unknown key here.
    const bool unknownKeys = keys.other || keys.components || keys.children;
    for (const json& member : unknownKeys ? node.Entries() : Members{}) {
        if (!Contains(kInstanceKeys, member.Key())) {
            AssetError where = site.Get();
            where.field = member.Key();
            reader_.Report(where, "unknown key; a prefab instance takes " + KeyList(kInstanceKeys));
        }
    }
    std::shared_ptr<const Blueprint> nested;
    AssetError prefabSite = site.Get();
    prefabSite.field = "prefab";
    if (!prefabPath.IsString()) {
        reader_.Report(prefabSite,
                       "expected an asset path, got " + ValueReader::Describe(prefabPath));
    } else {
        // The prefab's root takes the place of the instance, so it loads at the same depth; an
        // asset named by a field counts one level deeper.
        nested = nested_->LoadBlueprint(prefabPath.String(), prefabSite, depth);
    }
    // Room is asked for the whole prefab before the first copy, so a prefab is never placed in
    // part.
    if (nested && !RoomFor(nested->objects.size(), prefabSite))
        nested = nullptr;
    if (!nested) {
        // A stand-in keeps references to the instance from adding a second error each.
        BlueprintObject standIn;
        standIn.parent = parent;
        standIn.name = name;
        AddObject(std::move(standIn));
        // The placement and overrides of an instance that failed are not read, so mistakes in them
        // show only once the prefab loads.
        return;
    }

    // The copied components still point to values stored in the nested blueprint, so it has to be
    // kept alive with this one. One entry is enough for any number of placements.
    if (std::find(blueprint_.uses.begin(), blueprint_.uses.end(), nested) == blueprint_.uses.end())
        blueprint_.uses.push_back(nested);
    // The nested object k lands at offset + k. With an offset of 10, nested object 3 whose parent
    // is 1 becomes object 13 with parent 11. The shift of a component adds up the same way: one
    // that was already 4 inside the prefab becomes 14.
    const int offset = static_cast<int>(blueprint_.objects.size());
    for (std::size_t k = 0; k < nested->objects.size(); ++k) {
        BlueprintObject copy = nested->objects[k];
        for (BlueprintComponent& component : copy.components)
            component.shift += offset;
        // The first object of a blueprint is its root. It alone hangs under the instance's parent
        // and takes the instance's placement.
        if (k == 0) {
            copy.parent = parent;
            ReadPlacement(keys, copy, site);
            // The prefab's root may be named differently from its file: an unnamed instance of
            // "Prefabs/Enemy.json" whose root is called "Boss" is a "Boss".
            if (!hasName)
                copy.name = nested->objects[0].name;
        } else {
            copy.parent += offset;
        }
        AddObject(std::move(copy));
    }

    // Overrides wait until all the copies are in the list, because a key may lead to any object
    // inside the instance.
    if (const json* overrides = keys.overrides; overrides != nullptr) {
        if (!overrides->IsObject()) {
            AssetError where = Site(offset);
            where.field = "overrides";
            reader_.Report(where,
                           "expected an object {\"ComponentType\": {\"field\": value}}, got " +
                               ValueReader::Describe(*overrides));
            return;
        }
        for (const json& fields : overrides->Entries())
            ApplyOverride(fields.Key(), fields, offset);
    }
}

void AssetFileParser::ApplyOverride(std::string_view keyText, const json& fields,
                                    int instanceRoot) {
    // "Type" targets the instance's root; "Child/Path/Type" a component of an object inside it.
    const std::string key(keyText);
    // The type is what follows the last slash: "Body/Gun/Weapon" means the Weapon component of the
    // object "Body/Gun" below the instance's root.
    const std::size_t slash = key.rfind('/');
    const std::string typeName = slash == std::string::npos ? key : key.substr(slash + 1);
    const std::string inner = slash == std::string::npos ? "" : key.substr(0, slash);
    const int target = inner.empty() ? instanceRoot : resolver_.FindObject(instanceRoot, inner);
    if (target < 0) {
        AssetError site = Site(instanceRoot);
        site.field = "overrides";
        reader_.Report(site,
                       "override \"" + key + "\": the prefab has no object \"" + inner + "\"");
        return;
    }
    // The target's site is made only for a message.
    LazySite fieldSite(*this, target);
    fieldSite.component = typeName;
    std::shared_ptr<const ComponentType> type = registry_->Find(typeName);
    if (!type) {
        reader_.Report(fieldSite.Get(), "unknown component type \"" + typeName + "\" in overrides");
        return;
    }
    // This reference and the iterator below stay valid through ReadFields, which adds values to
    // the blueprint but no objects or components.
    auto& components = blueprint_.objects[static_cast<std::size_t>(target)].components;
    // Types are compared by address, so the registry must give the same ComponentType object that
    // the prefab was parsed with. If the object has two components of the type, the first is
    // taken.
    auto component = std::find_if(components.begin(), components.end(),
                                  [&](const BlueprintComponent& c) { return c.type == type; });
    if (component == components.end()) {
        reader_.Report(fieldSite.Get(),
                       "the prefab's object has no " + typeName + " component to override");
        return;
    }
    if (!fields.IsObject()) {
        reader_.Report(fieldSite.Get(),
                       "expected an object of field values, got " + ValueReader::Describe(fields));
        return;
    }
    // The override's references count from this file's root (base 0), not the prefab's.
    fieldDepth_ = depths_[static_cast<std::size_t>(target)];
    // The copy's own list from here on; its entries count from base 0 once shifted.
    auto entries = std::make_shared<std::vector<FieldEntry>>(component->Entries().begin(),
                                                             component->Entries().end());
    for (FieldEntry& entry : ReadFields(fields, *type, fieldSite)) {
        // The prefab's entry for the field is dropped first, which leaves the override as its only
        // value.
        std::erase_if(*entries, [&entry](const FieldEntry& e) { return e.field == entry.field; });
        // Takes back in advance what the shift will add. With a shift of 10 the base becomes -10,
        // and -10 + 10 is 0, this file's root. If this file is later placed at offset 20, the
        // shift is 30 and the sum is 20, where its root then stands.
        entry.base -= component->shift;
        entries->push_back(entry);
    }
    // Only this copy changes over to the new list; the prefab and its other placements keep the
    // shared one.
    component->entries = std::move(entries);
}

// Returns entries only for the fields that could be read. An unknown or bad field is reported and
// the rest are still read, so the caller may get fewer entries than the file gives.
std::vector<FieldEntry> AssetFileParser::ReadFields(const json& fields, const ComponentType& type,
                                                    LazySite& site) {
    std::vector<FieldEntry> entries;
    entries.reserve(fields.Size());
    for (const json& value : fields.Entries()) {
        const std::string_view name = value.Key();
        const int index = type.fields.Find(name);
        auto where = [&] {
            AssetError at = site.Get();
            at.field = name;
            return at;
        };
        if (index < 0) {
            reader_.Report(where(), ValueReader::UnknownFieldMessage(name, type.fields));
            continue;
        }
        // A value dropped for an error stays unused in the list.
        Value& parsed = blueprint_.values.emplace_back();
        const FieldInfo& field = type.fields.fields[static_cast<std::size_t>(index)];
        // The order matters: where() builds the site, and it runs only if the plain read has
        // failed.
        if (reader_.ReadPlain(value, field.schema, parsed) ||
            reader_.Read(value, field.schema, parsed, where())) {
            // The entry keeps the address of the value, so the container of values must not move
            // its elements when it grows or when the blueprint is moved. Base 0 means that
            // references count from this file's root.
            entries.push_back(FieldEntry{index, &parsed, 0});
        }
    }
    return entries;
}

// For an object that is not in the list yet: its place is given by its parent and the name it is
// going to have.
AssetFileParser::LazySite::LazySite(const AssetFileParser& parser, int parent,
                                    std::string_view name)
    : parser_(&parser), parent_(parent), name_(name) {}

// For an object already in the list, which is looked up only if a message needs it.
AssetFileParser::LazySite::LazySite(const AssetFileParser& parser, int object)
    : parser_(&parser), object_(object) {}

AssetFileParser::LazySite::LazySite(const AssetError& site) : site_(site) {}

// Builds the site on the first call and returns the same one afterwards. A component name must
// therefore be set before that call, as a later change has no effect. Callers copy the result
// before they fill in a field, which keeps one message's field out of the next.
const AssetError& AssetFileParser::LazySite::Get() {
    if (!site_) {
        if (object_ >= 0) {
            site_ = parser_->Site(object_);
        } else {
            // The root is shown by its name: an empty path would read as "no object".
            const std::string path = parser_->ChildPath(parent_, name_);
            site_ = parser_->SiteFor(path, std::string(name_));
        }
        site_->component = component;
    }
    return *site_;
}

}  // namespace platform
