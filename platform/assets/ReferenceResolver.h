#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Blueprint.h"
#include "platform/assets/ComponentRegistry.h"
#include "platform/assets/ValueReader.h"

namespace platform {

// Resolves the references one file's values hold against the file's expanded object tree:
// object paths to indices, component references to a component of the right type, handler
// bindings to a component that has the handler. Internal to the loader.
class ReferenceResolver {
  public:
    // `children` lists each object's children in order; all four outlive the resolver.
    ReferenceResolver(const Blueprint& blueprint, const std::vector<std::vector<int>>& children,
                      const ComponentRegistry& registry, ValueReader& reporter)
        : blueprint_(&blueprint), children_(&children), registry_(&registry), reader_(&reporter) {}

    // The object at `path` (names below `from`, "" or "." for `from` itself), or -1.
    int FindObject(int from, std::string_view path) const;
    // Fills every reference's indices (and a handler's invoker), reporting those that fail.
    void Resolve(const std::vector<PendingReference>& references);

  private:
    void ResolveComponent(const PendingReference& pending, int objectIndex);
    void ResolveHandler(const PendingReference& pending, int objectIndex);
    bool IsA(const ComponentType& type, const FieldSchema& reference);
    std::string ShownPath(const std::string& referencePath) const;

    const Blueprint* blueprint_;
    const std::vector<std::vector<int>>* children_;
    const ComponentRegistry* registry_;
    ValueReader* reader_;
    struct IsAAnswer {
        const ComponentType* type;
        bool (*accepts)(void (*)());
        bool answer;
    };
    std::vector<IsAAnswer> isA_;  // few distinct pairs per file; each first answer costs a throw
};

}  // namespace platform
