// SPDX-License-Identifier: Apache-2.0
// What a conversion could not carry: how many characters became a replacement, of two kinds,
// and the first of them with where they stand in the source.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

enum class LossKind {
    Unencodable, // a character the destination cannot hold
    Invalid,     // a sequence that is not valid in the source's encoding
};

// One replaced character or sequence.
struct Loss {
    LossKind kind = LossKind::Unencodable;
    std::uint64_t offset = 0;            // byte offset in the source where it starts
    std::uint64_t line = 0;              // from 1; 0 until ResolveLossPositions has run
    std::uint64_t column = 0;            // from 1, in characters
    char32_t codePoint = 0;              // Unencodable: the character
    std::array<std::uint8_t, 4> bytes{}; // Invalid: the bad bytes (at most four kept)
    std::uint8_t byteCount = 0;
    // offset is one in the text decoded from a UTF-16 source before the conversion proper, not
    // yet the source's (see PlaceLosses).
    bool decoded = false;

    std::string_view BadBytes() const {
        return {reinterpret_cast<const char*>(bytes.data()), byteCount};
    }
};

// Counts every loss and keeps the first ones of each kind. Filled by the conversion's steps
// only where they write a replacement, so text that loses nothing costs nothing.
class LossReport {
  public:
    static constexpr std::size_t kKeptByDefault = 100;
    explicit LossReport(std::size_t keep = kKeptByDefault) : keep_{keep, keep} {}

    // Counts one loss of kind; true when it is one to keep, whose details the caller then
    // gives to Keep (finding them may cost, so only kept ones are looked into).
    bool Count(LossKind kind) { return ++counts_[Index(kind)] <= keep_[Index(kind)]; }
    // Whether the next loss of kind would be kept; once not, a step may count its losses of that
    // kind in bulk with CountMore instead of one by one.
    bool Keeps(LossKind kind) const { return counts_[Index(kind)] < keep_[Index(kind)]; }
    void CountMore(LossKind kind, std::uint64_t count) { counts_[Index(kind)] += count; }
    // From now on keeps no loss of kind, only counts them: for the report of a later part of a
    // source whose earlier losses of that kind already fill the kept ones.
    void KeepNoMore(LossKind kind) { keep_[Index(kind)] = 0; }
    void Keep(const Loss& loss) { kept_.push_back(loss); }
    // Both at once, for a caller that has the details at hand.
    void Unencodable(std::uint64_t offset, char32_t codePoint);
    void Invalid(std::uint64_t offset, std::string_view bytes);

    std::uint64_t CountOf(LossKind kind) const { return counts_[Index(kind)]; }
    std::uint64_t Total() const { return counts_[0] + counts_[1]; }
    // How many losses of each kind are kept (of the kind that keeps more, after KeepNoMore).
    std::size_t KeepLimit() const { return std::max(keep_[0], keep_[1]); }
    bool Empty() const { return Total() == 0; }
    // The kept losses, in the source's order once ResolveLossPositions has run.
    const std::vector<Loss>& Kept() const { return kept_; }
    std::vector<Loss>& Kept() { return kept_; }
    // Adds another report's counts and kept losses (a later part of the same source).
    void Merge(const LossReport& other);
    // The same for losses of any part of the source (pieces converted on two threads): the
    // kept ones are then the first of each kind by offset.
    void MergeByOffset(const LossReport& other);
    void Clear();

  private:
    static std::size_t Index(LossKind kind) { return kind == LossKind::Invalid ? 1 : 0; }
    std::array<std::size_t, 2> keep_; // by kind
    std::array<std::uint64_t, 2> counts_{};
    std::vector<Loss> kept_;
};

// The code unit of an encoding by its iconv name in capitals: 4 for UTF-32 and UCS-4, 2 for
// UTF-16 and UCS-2, else 1. A broken sequence is skipped by one unit, so that the rest of a
// wide text stays aligned.
int CodeUnitSize(std::string_view iconvName);

// Finds the line and column of kept losses from the source's bytes, given from the start in
// pieces of any size; encoding is the source's iconv name. Only needed when something was lost.
class LossPositions {
  public:
    LossPositions(LossReport& report, const char* encoding);
    ~LossPositions();
    LossPositions(const LossPositions&) = delete;
    LossPositions& operator=(const LossPositions&) = delete;
    // The next piece of the source.
    void Feed(std::string_view piece);
    // True once every kept loss has its position: the rest of the source is not needed.
    bool Done() const;

  private:
    struct State;
    State* state_;
};

// The other way: gives the kept losses, whose lines and columns are known (found in a text made
// from the source, such as its conversion to UTF-8), the byte offsets of those places in the
// source, fed from the start. A place beyond the end of its line takes the line's end.
class LossOffsets {
  public:
    LossOffsets(LossReport& report, const char* encoding);
    ~LossOffsets();
    LossOffsets(const LossOffsets&) = delete;
    LossOffsets& operator=(const LossOffsets&) = delete;
    void Feed(std::string_view piece);
    bool Done() const;

  private:
    struct State;
    State* state_;
};

// The whole source at once.
void ResolveLossPositions(LossReport& report, const char* encoding, std::string_view source);

// "line 12 column 5 着 U+7740" or "line 3 column 1 bytes 81 20": one loss for a person; "byte
// 40 ..." where its line is not known.
std::string DescribeLoss(const Loss& loss);
// One line of a report file, tab-separated: kind, line, column, byte offset, U+XXXX or the bytes
// in hex.
std::string LossReportLine(const Loss& loss);

} // namespace morvane
