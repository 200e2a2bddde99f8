#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The owned shop items in the form the settings store keeps them under "OpenItems": decimal
// item indices joined by ",", the free item 0 first, then the bought items in purchase order.
class OpenItems {
  public:
    // Item indices run from 0 to kItemCount - 1.
    static constexpr int kItemCount = 9;

    // An entry that Parse left out, for the message that reports it.
    struct Skipped {
        std::size_t position = 0;  // 1 for the first entry
        std::string entry;         // as stored, cut to kSkippedEntryChars characters
    };
    static constexpr std::size_t kSkippedEntryChars = 32;
    // SkippedEntries keeps the first few; SkippedCount counts them all.
    static constexpr std::size_t kSkippedEntriesKept = 3;

    // Reads the stored text, split at every ",". Only what the shop itself writes is kept: an
    // entry that is not a decimal number (digits only), an index outside 0 to 8, or an index
    // already listed is skipped, and counted in SkippedCount. A text with no usable entry
    // reads as the key's default, "0".
    static OpenItems Parse(std::string_view text);

    const std::vector<int>& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    bool Contains(int index) const;
    const std::vector<Skipped>& SkippedEntries() const { return skipped_; }
    std::size_t SkippedCount() const { return skippedCount_; }

    // Adds an index at the end (a purchase).
    void Append(int index) { entries_.push_back(index); }
    // The entries joined by ",": for the shop's own texts, the text it was parsed from.
    std::string Text() const;

  private:
    std::vector<int> entries_;
    std::vector<Skipped> skipped_;
    std::size_t skippedCount_ = 0;
};
