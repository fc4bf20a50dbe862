// SPDX-License-Identifier: Apache-2.0
// The Unicode conversions (s2t, tw2sp, ...) on any bytes, with and without phrases and user
// pairs: the output is valid UTF-8; the text pushed in pieces, cut anywhere or in small steps,
// gives the output of the whole, as does the plain walk that asks the dictionaries at every
// place instead of mapping quietly; with no conversion, valid UTF-8 passes unchanged; and the work
// stays linear: eight times the text takes no more than a bounded multiple of eight times the
// time, small pieces no more than a bounded multiple of the whole, and user pairs with long
// keys no more than a bounded multiple of the conversion without them.
// Input: a byte choosing the conversion, a byte of switches, three bytes of cuts, the user's
// pairs ("key<TAB>value" lines, made valid UTF-8 first as the command line makes them) up to
// a lone backslash, then the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/unicode/script_converter.h"
#include "engine/unicode/utf8.h"
#include "fuzz_support.h"

using namespace morvane;

namespace {

std::unique_ptr<ScriptConverter> MakeNew(const std::string& name, bool phrases,
                                         const std::string& pairs, bool quiet = true) {
    ScriptOptions options;
    options.phrases = phrases;
    options.userPairs = pairs;
    options.mapQuietly = quiet;
    std::unique_ptr<ScriptConverter> converter = ScriptConverter::Make(name, options);
    if (!converter)
        fuzz::Violated("a listed conversion cannot be made");
    return converter;
}

// Making a conversion costs far more than converting a few bytes: the last one made is kept
// for the next input that asks for the same, as mutations of the text alone do; and one
// converter serves every check, since after its last piece it starts afresh (as repeated use
// of Convert needs).
ScriptConverter& Make(const std::string& name, bool phrases, const std::string& pairs,
                      bool quiet = true) {
    static std::string lastKey[2];
    static std::unique_ptr<ScriptConverter> last[2];
    std::string key = name + '\0' + (phrases ? '1' : '0') + pairs;
    if (!last[quiet] || key != lastKey[quiet]) {
        last[quiet] = MakeNew(name, phrases, pairs, quiet);
        lastKey[quiet] = std::move(key);
    }
    return *last[quiet];
}

// The same conversion without user pairs, kept for each name.
ScriptConverter& MakePlain(const std::string& name, bool phrases) {
    static std::map<std::string, std::unique_ptr<ScriptConverter>> made;
    std::unique_ptr<ScriptConverter>& converter = made[name + (phrases ? "+" : "-")];
    if (!converter)
        converter = MakeNew(name, phrases, "");
    return *converter;
}

// The text pushed in pieces of step bytes, or cut at the given places.
std::string Pieces(ScriptConverter& converter, std::string_view text, std::size_t step) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); at += step)
        converter.Push(text.substr(at, step), false, out);
    converter.Push({}, true, out);
    return out;
}

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The shortest of three runs: load from elsewhere only ever adds time.
template <class Work> double Seconds(const Work& work) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double start = ThreadSeconds();
        work();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

// A bound far above what noise gives and far below what work that grows with the text or
// with a key's length gives on these sizes.
void CheckTimes(const char* what, double time, double reference) {
    constexpr double kFactor = 24;
    constexpr double kSlack = 0.02;
    if (time > kFactor * reference + kSlack) {
        std::fprintf(stderr, "%s: %.4f s against %.4f s\n", what, time, reference);
        fuzz::Violated("the Unicode conversion's work is not linear");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::vector<std::string>& names = ScriptConversionNames();
    const auto pick = data.ConsumeIntegral<std::uint8_t>();
    const std::string name = pick % (names.size() + 1) == names.size()
                                 ? std::string()
                                 : names[pick % (names.size() + 1)];
    const auto switches = data.ConsumeIntegral<std::uint8_t>();
    const bool phrases = (switches & 1) != 0;
    // Timing takes a dozen conversions of 32 KiB and more: one input in four.
    const bool timed = (switches & 6) == 6;
    const auto cut1 = data.ConsumeIntegral<std::uint8_t>();
    const auto cut2 = data.ConsumeIntegral<std::uint8_t>();
    const auto step = static_cast<std::size_t>(data.ConsumeIntegralInRange<int>(1, 17));
    const std::string rawPairs = data.ConsumeRandomLengthString(1 << 14);
    const std::string text = data.ConsumeRemainingBytesAsString();
    const std::string pairs = ScriptConverter::Make("")->Convert(rawPairs);

    ScriptConverter* const converter = &Make(name, phrases, pairs);
    const std::string whole = converter->Convert(text);
    if (!utf8::IsWhole(whole))
        fuzz::Violated("the output is not valid UTF-8");
    if (name.empty() && utf8::IsWhole(text))
        fuzz::ExpectSame("valid UTF-8 without a conversion", whole, text);

    // Two cuts anywhere, then small pieces.
    const std::size_t a = cut1 * text.size() / 255;
    const std::size_t b = std::max<std::size_t>(a, cut2 * text.size() / 255);
    std::string out;
    converter->Push(std::string_view(text).substr(0, a), false, out);
    converter->Push(std::string_view(text).substr(a, b - a), false, out);
    converter->Push(std::string_view(text).substr(b), true, out);
    fuzz::ExpectSame("cut in three against whole", out, whole);
    fuzz::ExpectSame("small pieces against whole", Pieces(*converter, text, step), whole);
    fuzz::ExpectSame("whole again", converter->Convert(text), whole);
    fuzz::ExpectSame("the plain walk against mapping quietly",
                     Make(name, phrases, pairs, false).Convert(text), whole);

    if (!timed || text.empty())
        return 0;
    std::string small = text, large;
    while (small.size() < (4u << 10))
        small += text;
    while (large.size() < 8 * small.size())
        large += small;
    large.resize(8 * small.size());
    const double smallTime = Seconds([&] { converter->Convert(small); });
    const double largeTime = Seconds([&] { converter->Convert(large); });
    CheckTimes("eight times the text", largeTime, 8 * smallTime);
    CheckTimes("small pieces", Seconds([&] { Pieces(*converter, large, step); }), largeTime);
    if (!pairs.empty()) {
        ScriptConverter& plain = MakePlain(name, phrases);
        CheckTimes("with the user's pairs", largeTime, Seconds([&] { plain.Convert(large); }));
    }
    return 0;
}
