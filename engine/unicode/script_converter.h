// SPDX-License-Identifier: Apache-2.0
// Simplified/Traditional conversion of UTF-8 text with OpenCC's configurations (s2t, t2s,
// s2tw, ...), streamed block by block. Text no dictionary touches passes byte for byte; each
// broken UTF-8 sequence becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class LossReport;
class ScriptDictionary;
class SideThread;

struct ScriptOptions {
    bool phrases = true; // false: the character dictionaries alone
    // The user's pairs as "key<TAB>value<LF>" UTF-8 lines, the first of equal keys winning:
    // matched before the shipped dictionaries, each replacement a segment of its own.
    std::string userPairs;
    // false: the dictionaries decide at every place, as in the plain walk (which the quiet
    // mapping is tested against); the output is the same.
    bool mapQuietly = true;
    // Where the steps' table images lie (empty: none, the tables made at start); unset: the
    // installation's own (DefaultTableImageDir).
    std::optional<std::string> tableImageDir;
};

// The names of the conversions, in the order they are listed.
const std::vector<std::string>& ScriptConversionNames();

class ScriptConverter {
  public:
    // The conversion of that name; an empty name only repairs the UTF-8. nullptr when unknown.
    static std::unique_ptr<ScriptConverter> Make(std::string_view name,
                                                 const ScriptOptions& options = {});
    ~ScriptConverter();
    ScriptConverter(const ScriptConverter&) = delete;
    ScriptConverter& operator=(const ScriptConverter&) = delete;

    // Converts the next piece of the text, appending what is final to out; the bytes that a
    // longer match (or a cut character) could still need wait for the next call, unless last.
    void Push(std::string_view text, bool last, std::string& out);
    // Whether this converter only checks UTF-8, converting nothing.
    bool ChecksOnly() const;
    // Where this converter only checks UTF-8 (no conversion), holds nothing back and text is
    // whole UTF-8 to its end, Push would give text itself: takes it as pushed and returns true,
    // so that the caller can use text as the output without a copy. Otherwise returns false
    // and changes nothing.
    bool PassesWhole(std::string_view text);
    // A whole text at once.
    std::string Convert(std::string_view text);
    // Counts each broken sequence replaced from now on into report, at its input offset.
    void CountLosses(LossReport* report);
    // At most how many threads a piece is converted on: 1 keeps every piece on the calling
    // thread; 2 (the default) lets a long one be split with a second thread where the machine
    // has two processors.
    void SetThreads(unsigned threads) { secondThread_ = threads >= 2; }

    // Whether every step with tables read them from its image rather than making them.
    bool UsesTableImages() const;

    // Writes the images of the tables of the conversion of that name (the shipped
    // dictionaries, phrases and quiet mapping on) into dir; throws std::system_error when it
    // cannot, std::invalid_argument for an unknown name.
    static void WriteTableImages(std::string_view name, const std::string& dir);

  private:
    struct Stage;
    ScriptConverter();
    // Push on this thread alone.
    void PushHere(std::string_view text, bool last, std::string& out);
    // Moves the twin's share after a piece of which it had share, this thread taking here
    // seconds and the twin there.
    void Rebalance(double share, double here, double there);

    std::vector<std::unique_ptr<Stage>> stages_;
    bool secondThread_ = true;
    std::unique_ptr<ScriptDictionary> user_;
    // A large piece is converted in two halves at once, the second by a twin with copies of
    // the steps (made before the first; they share their tables), on the side thread.
    std::unique_ptr<ScriptConverter> twin_;
    std::unique_ptr<SideThread> side_;
    std::string twinOut_;
    std::unique_ptr<LossReport> twinLosses_;
    // The twin's share of a piece, moved after each piece towards where both halves take as
    // long: this thread also joins the halves, and the two share the processors with reading
    // and writing.
    double twinShare_ = 0.5;
    std::uint64_t pushed_ = 0; // bytes given to Push since it was made
};

} // namespace morvane
