/*
 * Turns the stored list of owned items into indices and back. Parse cuts the text at commas, keeps
 * valid first occurrences in order and records the rest as skipped; Text joins the kept indices
 * again.
 */
#include "shop/OpenItems.h"

#include <algorithm>
#include <charconv>

#include "platform/text/NumberText.h"

namespace {

// The index an entry names, or -1. Digits only: no sign, no spaces, no other characters.
int ItemIndexOf(std::string_view entry) {
    // The digit test comes first because from_chars would accept a minus sign, and a negative
    // value would pass the upper bound below.
    if (entry.empty() ||
        !std::all_of(entry.begin(), entry.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(entry.data(), entry.data() + entry.size(), value);
    if (error != std::errc() || end != entry.data() + entry.size())
        return -1;  // too many digits for an int
    return value < OpenItems::kItemCount ? value : -1;
}

}  // namespace

OpenItems OpenItems::Parse(std::string_view text) {
    OpenItems items;
    std::size_t position = 0;
    for (std::size_t start = 0;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view entry = text.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        ++position;
        const int index = ItemIndexOf(entry);
        // "0,3,3,12" keeps 0 and 3, and skips the second 3 at position 3 and 12 at position 4.
        if (index >= 0 && !items.Contains(index)) {
            items.entries_.push_back(index);
        } else {
            if (items.skipped_.size() < kSkippedEntriesKept) {
                items.skipped_.push_back(
                    {position, std::string(entry.substr(0, kSkippedEntryChars))});
            }
            ++items.skippedCount_;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // Also covers an empty text, which the loop reads as one empty, skipped entry.
    if (items.entries_.empty())
        items.entries_.push_back(0);
    return items;
}

bool OpenItems::Contains(int index) const {
    return std::find(entries_.begin(), entries_.end(), index) != entries_.end();
}

std::string OpenItems::Text() const {
    std::string text;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (i > 0)
            text += ',';
        text += platform::NumberText::Integer(entries_[i]);
    }
    return text;
}
