/*
 * Translates the advertisement enums to text names and back. Two generic linear searches, one per
 * direction, run over the same constant tables, and the public functions only choose the table.
 */
#include "platform/services/Analytics.h"

#include <array>
#include <utility>

namespace platform {
namespace {

// One table per enum keeps names and parsing from drifting apart.
constexpr std::array<std::pair<AdAction, std::string_view>, 8> kActionNames{{
    {AdAction::Request, "request"},
    {AdAction::Loaded, "loaded"},
    {AdAction::FailedLoad, "failed_load"},
    {AdAction::Show, "show"},
    {AdAction::FailedShow, "failed_show"},
    {AdAction::Clicked, "clicked"},
    {AdAction::Closed, "closed"},
    {AdAction::RewardReceived, "reward_received"},
}};

// The size must match the rows: a spare element would be zero-initialised, pairing the first enum
// value with an empty name that parsing would then accept.
constexpr std::array<std::pair<AdType, std::string_view>, 3> kTypeNames{{
    {AdType::RewardedVideo, "rewarded_video"},
    {AdType::Interstitial, "interstitial"},
    {AdType::Banner, "banner"},
}};

template <class Enum, std::size_t N>
std::string_view NameOf(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
    for (const auto& [entry, name] : table) {
        if (entry == value)
            return name;
    }
    // Reached by a value without a row; parsing "unknown" gives no value back.
    return "unknown";
}

template <class Enum, std::size_t N>
std::optional<Enum> ValueOf(const std::array<std::pair<Enum, std::string_view>, N>& table,
                            std::string_view name) {
    for (const auto& [entry, entryName] : table) {
        // The match is exact and case-sensitive, so "Banner" finds nothing.
        if (entryName == name)
            return entry;
    }
    return std::nullopt;
}

}  // namespace

std::string_view AdActionName(AdAction action) {
    return NameOf(kActionNames, action);
}
std::string_view AdTypeName(AdType type) {
    return NameOf(kTypeNames, type);
}
std::optional<AdAction> AdActionFromName(std::string_view name) {
    return ValueOf(kActionNames, name);
}
std::optional<AdType> AdTypeFromName(std::string_view name) {
    return ValueOf(kTypeNames, name);
}

}  // namespace platform
