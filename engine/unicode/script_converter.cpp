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
    int marking = -1;      // this dictionary's matches are segments of their own
    bool identity = false; // segmentation only: a match stays as it is
    bool bounded = false;  // matches stay inside the segments of the input
    bool asciiKeys = false;
    std::size_t holdBytes = utf8::kMaxSequence;
    std::vector<std::uint64_t> firstBits; // the characters that start a key of the group

    // Streaming state: the input not yet converted and the boundaries ahead in it, as offsets
    // into the whole input of this stage; the output so far.
    std::string pending;
    std::uint64_t pendingStart = 0;
    std::deque<std::uint64_t> boundaries;
    std::string out;
    std::uint64_t outDone = 0; // bytes of output handed on before out

    void Prepare()
    {
        firstBits.assign((0x110000 + 63) / 64, 0);
        for (const ScriptDictionary* dictionary : dictionaries) {
            for (char32_t cp : dictionary->FirstCharacters()) {
                firstBits[cp >> 6] |= std::uint64_t{1} << (cp & 63);
                asciiKeys = asciiKeys || cp < 0x80;
            }
            holdBytes = std::max(holdBytes, dictionary->MaxKeyBytes());
        }
    }

    bool StartsKey(char32_t cp) const { return (firstBits[cp >> 6] >> (cp & 63)) & 1; }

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
        std::size_t run = p; // start of the bytes that pass as they are
        const auto flush = [&](std::size_t upTo) {
            output.append(reinterpret_cast<const char*>(b) + run, upTo - run);
        };
        while (p < stop) {
            if (b[p] < 0x80 && !asciiKeys) {
                ++p;
                while (p + 8 <= stop && (Load64(b + p) & 0x8080808080808080ULL) == 0)
                    p += 8;
                while (p < stop && b[p] < 0x80)
                    ++p;
                continue;
            }
            char32_t cp;
            const int length = utf8::Decode(b + p, b + end, cp);
            if (length < 0) {
                flush(p);
                output.append(utf8::kReplacement, utf8::kReplacementSize);
                p += static_cast<std::size_t>(-length);
                run = p;
                continue;
            }
            if (StartsKey(cp)) {
                const char* at = reinterpret_cast<const char*>(b) + p;
                const char* limit = reinterpret_cast<const char*>(b) + end;
                for (std::size_t d = 0; d < dictionaries.size(); ++d) {
                    std::string_view value;
                    const std::size_t matched = dictionaries[d]->Match(
                        at, static_cast<std::size_t>(length), cp, limit, value);
                    if (matched == 0)
                        continue;
                    flush(p);
                    const bool segment = next != nullptr && static_cast<int>(d) == marking;
                    if (segment)
                        next->AddBoundary(outDone + output.size());
                    if (identity)
                        output.append(at, matched);
                    else
                        output.append(value);
                    if (segment)
                        next->AddBoundary(outDone + output.size());
                    p += matched;
                    run = p;
                    goto advanced;
                }
            }
            p += static_cast<std::size_t>(length);
        advanced:;
        }
        flush(p);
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
            first->identity = true;
        }
        first->marking = 0;
        for (std::size_t i = fused ? 1 : 0; i < steps.size(); ++i)
            add(steps[i])->bounded = true;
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
