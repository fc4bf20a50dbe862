// A conversion as OpenCC runs it: the text is cut into segments by maximum forward matching on
// the segmentation dictionary (each match a segment, the text between matches one segment), then
// each step of the chain rewrites every segment on its own, at each place taking the longest key
// of the first dictionary of its group that has one there. Here each step is a stage that streams
// its output, with the segment boundaries as offsets, into the next one. Where the segmentation
// dictionary leads the first step's group, its matches are that step's own matches, so the
// two run as one stage.
#include "engine/unicode/script_converter.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>

#include "engine/unicode/script_dictionary.h"
#include "engine/unicode/utf8.h"

namespace morvane {

namespace {

struct UnicodeDictionaryText {
    const char* name;
    const char* text;
    std::size_t size;
};

struct UnicodeConfigurationText {
    const char* name;
    const char* chain; // "segmentation;step;step...", a step's dictionaries joined by ','
};

#include "engine/unicode/data/opencc_tables.inc"

constexpr std::size_t kDictionaryCount = std::size(kOpenCCDictionaries);

// Each shipped dictionary is built once per process, on first use.
const ScriptDictionary* ShippedDictionary(std::string_view name)
{
    static std::array<std::once_flag, kDictionaryCount> once;
    static std::array<std::unique_ptr<ScriptDictionary>, kDictionaryCount> built;
    for (std::size_t i = 0; i < kDictionaryCount; ++i) {
        if (name != kOpenCCDictionaries[i].name)
            continue;
        std::call_once(once[i], [i] {
            built[i] = std::make_unique<ScriptDictionary>(
                std::string_view(kOpenCCDictionaries[i].text, kOpenCCDictionaries[i].size));
        });
        return built[i].get();
    }
    return nullptr;
}

std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

bool IsPhraseList(std::string_view name)
{
    return name.find("Phrases") != std::string_view::npos;
}

inline std::uint64_t Load64(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// Most copies are a character or two: overlapping fixed-size moves instead of a call.
inline void CopySmall(char* to, const char* from, std::size_t size)
{
    if (size >= 8 && size <= 16) {
        std::uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
    } else if (size >= 4 && size < 8) {
        std::uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
    } else if (size < 4) {
        for (std::size_t i = 0; i < size; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, size);
    }
}

} // namespace

const std::vector<std::string>& ScriptConversionNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const UnicodeConfigurationText& config : kOpenCCConfigurations)
            all.emplace_back(config.name);
        return all;
    }();
    return names;
}

struct ScriptConverter::Stage {
    std::vector<const ScriptDictionary*> dictionaries; // a group, in order
    std::uint32_t marking = 0;  // bit d: dictionary d's matches are segments of their own
    std::uint32_t identity = 0; // bit d: dictionary d only segments, its matches stay as they are
    bool bounded = false;  // matches stay inside the segments of the input
    bool asciiKeys = false;
    std::size_t holdBytes = utf8::kMaxSequence;

    // What each BMP character needs, so that most characters cost one look-up: nothing (0), a
    // fixed replacement (kSingle, packed with its place in singles), or the full match (kFull,
    // when a longer key starts with it) unless no key starts with it and the next character.
    static constexpr std::uint32_t kFull = 1u << 31;
    static constexpr std::uint32_t kSingle = 1u << 30;
    static constexpr std::uint32_t kMarks = 1u << 29;     // the replacement is a segment
    static constexpr std::uint32_t kNoFilter = 1u << 28;  // the full match every time
    static constexpr int kLengthShift = 22;
    static constexpr std::uint32_t kOffsetMask = (1u << kLengthShift) - 1;
    static constexpr int kPairBits = 20;
    std::vector<std::uint32_t> bmp;
    std::string singles;
    std::vector<std::uint64_t> pairs;     // a filter over the first two characters of long keys
    std::vector<std::uint64_t> firstBits; // the characters that start a key of the group

    // Streaming state: the input not yet converted and the boundaries ahead in it, as offsets
    // into the whole input of this stage; the output so far.
    std::string pending;
    std::uint64_t pendingStart = 0;
    std::deque<std::uint64_t> boundaries;
    std::string out;
    std::uint64_t outDone = 0; // bytes of output handed on before out

    static std::size_t PairSlot(char32_t first, char32_t second)
    {
        const std::uint64_t key = (std::uint64_t{first} << 21) | second;
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - kPairBits));
    }
    bool PairMaybe(char32_t first, char32_t second) const
    {
        const std::size_t slot = PairSlot(first, second);
        return (pairs[slot >> 6] >> (slot & 63)) & 1;
    }
    bool StartsKey(char32_t cp) const { return (firstBits[cp >> 6] >> (cp & 63)) & 1; }

    void Prepare()
    {
        firstBits.assign((0x110000 + 63) / 64, 0);
        pairs.assign((std::size_t{1} << kPairBits) / 64, 0);
        bmp.assign(0x10000, 0);
        for (std::size_t d = 0; d < dictionaries.size(); ++d) {
            const ScriptDictionary& dictionary = *dictionaries[d];
            holdBytes = std::max(holdBytes, dictionary.MaxKeyBytes());
            for (char32_t cp : dictionary.FirstCharacters()) {
                firstBits[cp >> 6] |= std::uint64_t{1} << (cp & 63);
                asciiKeys = asciiKeys || cp < 0x80;
            }
            for (const auto& [key, value] : dictionary.Entries()) {
                const auto* k = reinterpret_cast<const unsigned char*>(key.data());
                char32_t first = 0, second = 0;
                const int length = utf8::Decode(k, k + key.size(), first);
                if (first >= 0x10000)
                    continue; // the full match, through firstBits
                std::uint32_t& entry = bmp[first];
                if (static_cast<std::size_t>(length) < key.size()) {
                    utf8::Decode(k + length, k + key.size(), second);
                    const std::size_t slot = PairSlot(first, second);
                    pairs[slot >> 6] |= std::uint64_t{1} << (slot & 63);
                    entry |= kFull;
                    continue;
                }
                if (entry & kSingle)
                    continue; // an earlier dictionary of the group has it
                const std::string_view result = (identity >> d) & 1 ? key : value;
                if (result.size() >= 64 || singles.size() + result.size() > kOffsetMask) {
                    entry |= kFull | kNoFilter;
                    continue;
                }
                entry |= kSingle | static_cast<std::uint32_t>(singles.size()) |
                         static_cast<std::uint32_t>(result.size()) << kLengthShift;
                if ((marking >> d) & 1)
                    entry |= kMarks;
                singles.append(result);
            }
        }
    }

    void AddBoundary(std::uint64_t at)
    {
        if (boundaries.empty() || boundaries.back() != at)
            boundaries.push_back(at);
    }

    // Converts b[p, end) into output, where end is a segment's end when hard (or the text's),
    // and otherwise only as far as a match cannot reach beyond end. Returns where it stopped.
    std::size_t ConvertSpan(const unsigned char* b, std::size_t p, std::size_t end, bool hard,
                            std::string& output, Stage* next)
    {
        const std::size_t stop = hard ? end : (end > holdBytes ? end - holdBytes : 0);
        if (p >= stop)
            return p;
        // The output is written through a pointer; room is made before each write.
        std::size_t used = output.size();
        output.resize(used + (stop - p) + 64);
        char* o = output.data() + used;
        char* oEnd = output.data() + output.size();
        const auto room = [&](std::size_t size) {
            if (static_cast<std::size_t>(oEnd - o) >= size)
                return;
            used = static_cast<std::size_t>(o - output.data());
            output.resize(output.size() * 2 + size);
            o = output.data() + used;
            oEnd = output.data() + output.size();
        };
        const auto put = [&](const char* data, std::size_t size) {
            room(size);
            CopySmall(o, data, size);
            o += size;
        };
        const auto boundary = [&] {
            next->AddBoundary(outDone + static_cast<std::uint64_t>(o - output.data()));
        };
        std::size_t run = p; // start of the bytes that pass as they are
        const auto flush = [&](std::size_t upTo) {
            put(reinterpret_cast<const char*>(b) + run, upTo - run);
        };
        const unsigned char* const bEnd = b + end;
        while (p < stop) {
            const unsigned c = b[p];
            if (c < 0x80 && !asciiKeys) {
                ++p;
                while (p + 8 <= stop && (Load64(b + p) & 0x8080808080808080ULL) == 0)
                    p += 8;
                while (p < stop && b[p] < 0x80)
                    ++p;
                continue;
            }
            char32_t cp;
            int length;
            // The three-byte characters of CJK text first, without the general decoder.
            if ((c & 0xF0) == 0xE0 && p + 2 < end && (b[p + 1] & 0xC0) == 0x80 &&
                (b[p + 2] & 0xC0) == 0x80 &&
                (cp = ((c & 0x0F) << 12) | ((b[p + 1] & 0x3F) << 6) | (b[p + 2] & 0x3F),
                 cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF))) {
                length = 3;
            } else {
                length = utf8::Decode(b + p, bEnd, cp);
                if (length < 0) {
                    flush(p);
                    put(utf8::kReplacement, utf8::kReplacementSize);
                    p += static_cast<std::size_t>(-length);
                    run = p;
                    continue;
                }
            }
            const std::uint32_t entry = cp < 0x10000 ? bmp[cp] : (StartsKey(cp) ? kFull | kNoFilter : 0);
            if (entry == 0) {
                p += static_cast<std::size_t>(length);
                continue;
            }
            if (entry & kFull) {
                bool full = (entry & kNoFilter) != 0;
                const std::size_t after = p + static_cast<std::size_t>(length);
                if (!full && after < end) {
                    char32_t second;
                    full = utf8::Decode(b + after, bEnd, second) > 0 && PairMaybe(cp, second);
                }
                if (full) {
                    const char* at = reinterpret_cast<const char*>(b) + p;
                    const char* limit = reinterpret_cast<const char*>(bEnd);
                    std::size_t matched = 0;
                    std::size_t d = 0;
                    std::string_view value;
                    for (; d < dictionaries.size() && matched == 0; ++d)
                        matched = dictionaries[d]->Match(at, static_cast<std::size_t>(length), cp,
                                                         limit, value);
                    if (matched != 0) {
                        flush(p);
                        const bool segment = next != nullptr && ((marking >> (d - 1)) & 1);
                        if (segment)
                            boundary();
                        if ((identity >> (d - 1)) & 1)
                            put(at, matched);
                        else
                            put(value.data(), value.size());
                        if (segment)
                            boundary();
                        p += matched;
                        run = p;
                    } else {
                        p = after;
                    }
                    continue;
                }
            }
            if (entry & kSingle) {
                flush(p);
                const bool segment = next != nullptr && (entry & kMarks) != 0;
                if (segment)
                    boundary();
                put(singles.data() + (entry & kOffsetMask), (entry >> kLengthShift) & 63);
                if (segment)
                    boundary();
                p += static_cast<std::size_t>(length);
                run = p;
                continue;
            }
            p += static_cast<std::size_t>(length);
        }
        flush(p);
        output.resize(static_cast<std::size_t>(o - output.data()));
        return p;
    }

    // Converts a prefix of b[0, n) (which starts at pendingStart) segment by segment; returns
    // its length.
    std::size_t Process(const unsigned char* b, std::size_t n, bool last, std::string& output,
                        Stage* next)
    {
        std::size_t p = 0;
        for (;;) {
            std::size_t end = n;
            bool hard = last;
            bool atBoundary = false;
            if (bounded && !boundaries.empty() && boundaries.front() - pendingStart <= n) {
                end = static_cast<std::size_t>(boundaries.front() - pendingStart);
                hard = true;
                atBoundary = true;
            }
            p = ConvertSpan(b, p, end, hard, output, next);
            if (p < end || !atBoundary)
                return p;
            boundaries.pop_front();
            if (next != nullptr)
                next->AddBoundary(outDone + output.size());
        }
    }

    // Takes the next piece of this stage's input; the output lands in output.
    void Push(std::string_view text, bool last, std::string& output, Stage* next)
    {
        if (!bounded)
            boundaries.clear();
        std::size_t done;
        if (pending.empty()) {
            done = Process(reinterpret_cast<const unsigned char*>(text.data()), text.size(), last,
                           output, next);
            pending.assign(text.substr(done));
        } else {
            pending.append(text);
            done = Process(reinterpret_cast<const unsigned char*>(pending.data()), pending.size(),
                           last, output, next);
            pending.erase(0, done);
        }
        pendingStart += done;
        while (!boundaries.empty() && boundaries.front() < pendingStart)
            boundaries.pop_front();
    }
};

ScriptConverter::ScriptConverter() = default;
ScriptConverter::~ScriptConverter() = default;

std::unique_ptr<ScriptConverter> ScriptConverter::Make(std::string_view name,
                                                       const ScriptOptions& options)
{
    std::unique_ptr<ScriptConverter> converter(new ScriptConverter());
    std::string_view chain;
    if (!name.empty()) {
        for (const UnicodeConfigurationText& config : kOpenCCConfigurations) {
            if (name == config.name)
                chain = config.chain;
        }
        if (chain.empty())
            return nullptr;
    }
    // The segmentation dictionary, then the steps, each a group of dictionaries.
    const ScriptDictionary* segmentation = nullptr;
    std::vector<std::vector<const ScriptDictionary*>> steps;
    if (!chain.empty()) {
        const std::vector<std::string_view> parts = Split(chain, ';');
        if (options.phrases || !IsPhraseList(parts[0]))
            segmentation = ShippedDictionary(parts[0]);
        for (std::size_t i = 1; i < parts.size(); ++i) {
            std::vector<const ScriptDictionary*> group;
            for (std::string_view dictionary : Split(parts[i], ',')) {
                if (options.phrases || !IsPhraseList(dictionary))
                    group.push_back(ShippedDictionary(dictionary));
            }
            if (!group.empty())
                steps.push_back(std::move(group));
        }
    }
    const auto add = [&converter](std::vector<const ScriptDictionary*> group) {
        converter->stages_.push_back(std::make_unique<Stage>());
        converter->stages_.back()->dictionaries = std::move(group);
        return converter->stages_.back().get();
    };
    if (steps.empty()) {
        add({});
    } else if (segmentation == nullptr) {
        for (auto& group : steps)
            add(group);
    } else {
        // The segmentation runs inside the first step when it leads its group and no other
        // dictionary there has a key that could reach across a segment's end.
        bool fused = steps[0][0] == segmentation;
        for (std::size_t d = 1; d < steps[0].size(); ++d)
            fused = fused && !steps[0][d]->HasLongKeys();
        Stage* first;
        if (fused) {
            first = add(steps[0]);
        } else {
            first = add({segmentation});
            first->identity = 1;
        }
        first->marking = 1;
        for (std::size_t i = fused ? 1 : 0; i < steps.size(); ++i)
            add(steps[i])->bounded = true;
    }
    // The user's pairs come first in the first step, each replacement a segment of its own so
    // that no later phrase reaches into it.
    if (!options.userPairs.empty()) {
        converter->user_ = ScriptDictionary::Owning(options.userPairs);
        Stage& first = *converter->stages_.front();
        first.dictionaries.insert(first.dictionaries.begin(), converter->user_.get());
        first.marking = first.marking << 1 | 1;
        first.identity <<= 1;
        for (std::size_t i = 1; i < converter->stages_.size(); ++i)
            converter->stages_[i]->bounded = true;
    }
    for (auto& stage : converter->stages_)
        stage->Prepare();
    return converter;
}

void ScriptConverter::Push(std::string_view text, bool last, std::string& out)
{
    std::string_view input = text;
    for (std::size_t i = 0; i < stages_.size(); ++i) {
        Stage& stage = *stages_[i];
        Stage* next = i + 1 < stages_.size() ? stages_[i + 1].get() : nullptr;
        if (next == nullptr) {
            stage.Push(input, last, out, nullptr);
            break;
        }
        stage.outDone += stage.out.size();
        stage.out.clear();
        stage.Push(input, last, stage.out, next);
        input = stage.out;
    }
}

std::string ScriptConverter::Convert(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8 + 16);
    Push(text, true, out);
    return out;
}

} // namespace morvane
