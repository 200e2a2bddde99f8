#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetError.h"
#include "platform/assets/AssetJsonReader.h"
#include "platform/assets/FieldSchema.h"
#include "platform/assets/FieldValue.h"

namespace platform {

// A reference read from a file that can only be resolved once the file's whole object tree is
// known. `out` (and `call` for handlers) point into the Value being built, which stays in place.
struct PendingReference {
    FieldKind kind = FieldKind::Object;  // Object, Component or Handler
    std::string path;                    // object path from the file's root
    std::string type;                    // component type the file names; may be empty
    std::string handler;                 // Handler only
    const FieldSchema* schema = nullptr;
    RefIndex* out = nullptr;
    std::function<void(Component&)>* call = nullptr;
    AssetError site;
};

// Turns the JSON of designer values into Values by their FieldSchema, reporting every mismatch
// against the site it is given. Internal to the loader.
class ValueReader {
  public:
    // Loads an asset that a field names; reports its own problems against `site` and returns
    // null when the asset is unusable.
    using AssetLoad = std::function<PrefabPtr(std::string_view path, const AssetError& site)>;

    ValueReader(std::vector<AssetError>& errors, std::vector<PendingReference>& pending,
                AssetLoad loadAsset)
        : errors_(&errors), pending_(&pending), loadAsset_(std::move(loadAsset)) {}

    // Reads `json` as a value of `schema` into `out`, which must not move afterwards (pending
    // references point into it). Returns false after reporting when the value is unusable; the
    // references read for it are then forgotten, since the caller drops it.
    bool Read(const AssetValue& json, const FieldSchema& schema, Value& out,
              const AssetError& site);
    // Reads `json` as a value of `schema` when it is plain: no reference, no asset, nothing to
    // report (a number, string, vector, rotation or colour, or a record or list of those), its
    // rule kept. Returns false, with `out` in no particular state, for anything else; Read then
    // reads it and says what is wrong. Needs no site, so the common case builds none.
    bool ReadPlain(const AssetValue& json, const FieldSchema& schema, Value& out) const;
    // Reads a JSON object of field values into `out` (same rule: `out` stays in place).
    void ReadRecord(const AssetValue& json, const RecordSchema& schema, Value::Record& out,
                    const AssetError& site);

    void Report(AssetError site, std::string message);
    // A JSON value in words for messages: "five" quoted, 3.5, an array of 2, an object.
    static std::string Describe(const AssetValue& json);
    // "unknown field "x" (EnemyController has: a, b)".
    static std::string UnknownFieldMessage(std::string_view name, const RecordSchema& schema);

  private:
    bool ReadValue(const AssetValue& json, const FieldSchema& schema, Value& out,
                   const AssetError& site);
    bool Expect(const AssetError& site, std::string_view expected, const AssetValue& got);
    // `entry`: the value is entry `entry` of the one at `site` (named in messages only).
    static constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
    bool ReadNumber(const AssetValue& json, float& out, const AssetError& site,
                    std::size_t entry = kWhole);
    bool ReadReference(const AssetValue& json, const FieldSchema& schema, Value& out,
                       const AssetError& site);

    std::vector<AssetError>* errors_;
    std::vector<PendingReference>* pending_;
    AssetLoad loadAsset_;
};

}  // namespace platform
