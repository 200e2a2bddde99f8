#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetError.h"
#include "platform/assets/Blueprint.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/assets/ReferenceResolver.h"
#include "platform/assets/ValueReader.h"

namespace platform {

// What parsing one file needs from the load that runs it: the other assets the file names.
// Both report their own problems against `site` and return null when the asset is unusable.
class NestedAssets {
  public:
    // `depth` is how deep the asset's root sits: where it is placed, or one below the object
    // whose field names it. An asset whose objects would go past AssetFileParser::kMaxDepth
    // there is refused.
    virtual std::shared_ptr<const Blueprint> LoadBlueprint(std::string_view path,
                                                           const AssetError& site, int depth) = 0;
    virtual PrefabPtr LoadPrefab(std::string_view path, const AssetError& site) = 0;

  protected:
    ~NestedAssets() = default;
};

// Turns the JSON of one asset file into a Blueprint: objects, components and their values,
// nested prefabs expanded with their overrides, references resolved against the file's tree.
// Internal to the loader; one parser per file and load.
class AssetFileParser {
  public:
    // Objects nested deeper than this are refused, so a hostile file cannot exhaust the stack.
    // The count goes on through placed prefabs and through assets that fields name.
    static constexpr int kMaxDepth = 256;
    // A file that expands to more objects than this (its own and those of the prefabs it
    // places, each instance counted) is refused, so a few small files cannot fill the memory.
    static constexpr std::size_t kMaxObjects = 200'000;

    // `baseDepth`: how deep the file's root sits where it is being loaded (see NestedAssets).
    AssetFileParser(std::string fileName, const ComponentRegistry& registry, NestedAssets& nested,
                    std::vector<AssetError>& errors, int baseDepth = 0);

    // The blueprint, or null when this file (or an asset it uses) had errors, all reported.
    std::shared_ptr<const Blueprint> Parse(const AssetValue& root);

  private:
    // Where a message about an object, or one of its components, points; made only when a
    // report or a reference needs it, so the common case copies no names. Either an object
    // already added, or one about to be added below `parent` (-1: the root) as `name`, which
    // must outlive the site.
    class LazySite {
      public:
        LazySite(const AssetFileParser& parser, int parent, std::string_view name);
        LazySite(const AssetFileParser& parser, int object);
        explicit LazySite(const AssetError& site);
        const AssetError& Get();

        std::string_view component;  // set before the first Get

      private:
        const AssetFileParser* parser_ = nullptr;
        int object_ = -1;
        int parent_ = -1;
        std::string_view name_;
        std::optional<AssetError> site_;
    };

    static constexpr std::size_t kRoot = static_cast<std::size_t>(-1);

    AssetError Site(int objectIndex) const;
    AssetError SiteFor(const std::string& path, const std::string& name) const;
    // "Track/Enemy3": the names from below the root down to the object ("" for the root).
    std::string PathOf(int objectIndex) const;
    // The path an object named `name` gets below `parent` ("" below none: it is the root).
    std::string ChildPath(int parent, std::string_view name) const;
    // `child`: the node's index in its parent's children, or kRoot.
    void ParseNode(const AssetValue& node, int parent, std::size_t child, int depth);
    // The members of an object node that the loader knows, gathered in one pass.
    struct NodeKeys;
    void ParsePlainObject(const AssetValue& node, const NodeKeys& keys, int parent, int depth);
    void ParseInstance(const AssetValue& node, const NodeKeys& keys, int parent, int depth);
    bool RoomFor(std::size_t objects, const AssetError& site);
    void ReadPlacement(const NodeKeys& keys, BlueprintObject& object, LazySite& site);
    int AddObject(BlueprintObject object);
    void ParseComponent(const AssetValue& entry, int objectIndex, std::size_t position);
    void ApplyOverride(std::string_view key, const AssetValue& fields, int instanceRoot);
    // The values of a "fields" object (references counting from the file's root); a field that
    // is unknown or has a wrong value is reported against `site` and left out.
    std::vector<FieldEntry> ReadFields(const AssetValue& fields, const ComponentType& type,
                                       LazySite& site);

    std::string file_;
    const ComponentRegistry* registry_;
    NestedAssets* nested_;
    std::vector<AssetError>* errors_;
    std::vector<PendingReference> pending_;
    ValueReader reader_;
    Blueprint blueprint_;
    std::vector<std::vector<int>> children_;  // per object: child indices in order
    std::vector<int> depths_;                 // per object: depth where the file is loaded
    mutable std::vector<int> chain_;          // PathOf's walk
    int baseDepth_ = 0;
    int height_ = 0;      // levels below the root, through assets named in fields too
    int fieldDepth_ = 0;  // depth of the object whose fields are being read
    bool tooManyObjects_ = false;
    ReferenceResolver resolver_;
};

}  // namespace platform
