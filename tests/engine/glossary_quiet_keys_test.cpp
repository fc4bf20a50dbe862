// SPDX-License-Identifier: Apache-2.0
// Which keys the walk may leave to the mapping: those whose replacement is what the mapping
// writes for them, one step at a time, whether or not the BIG5 table follows it.
#include "engine/glossary/glossary_quiet_keys.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/chinese/chinese_map.h"
#include "engine/codepage/codepage.h"
#include "engine/codepage/fused_table.h"
#include "engine/glossary/glossary.h"
#include "tests/test_text.h"

namespace morvane {
namespace {

using test::Gbk;

// True when the index of a glossary of the one pair key > replacement marks key as changing
// the text, for the walk with (or without) the BIG5 table.
bool Changing(const std::string& key, const std::string& replacement, bool big5) {
    CGlossary glossary;
    glossary.Add(key, replacement, GLOSSARY_TO_TRADITIONAL);
    const GlossaryIndex& index = glossary.PreparedIndex(GLOSSARY_TO_TRADITIONAL);
    const FusedTable* table = big5 ? FusedTableFor(kCodePageGbk, kCodePageBig5) : nullptr;
    static const std::vector<std::uint32_t> kNone;
    const std::vector<std::uint32_t>& direct =
        table != nullptr ? MappedPairEntries(TraditionalTable(), *table) : kNone;
    const ReadyReplacements ready = MakeReadyReplacements(index, table);
    const QuietKeys quiet = MakeQuietKeys(index, TraditionalTable(), table, direct, ready);
    EXPECT_TRUE(quiet.usable);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
    const std::uint32_t hash = GlossaryProbe::PrefixHash(bytes);
    return QuietKeys::Tests::Changing(quiet.TestsOf().Word(hash), hash) != 0;
}

TEST(QuietKeys, OnlyKeysWhoseReplacementIsTheirMappingAreQuiet) {
    struct Case {
        const char* what;
        std::string key;
        std::string replacement;
        bool changing;
    };
    const Case cases[] = {
        {"the mapping's own characters", Gbk("后里"), Gbk("後裏"), false},
        {"ASCII among them", Gbk("中") + "A" + Gbk("国"), Gbk("中") + "A" + Gbk("國"), false},
        {"the key left as it is, which the mapping would change", Gbk("后里"), Gbk("后里"), true},
        {"other characters", Gbk("干燥"), Gbk("乾燥"), true},
        {"one character fewer", Gbk("后里"), Gbk("後"), true},
        {"one character more", Gbk("后里"), Gbk("後裏人"), true},
        {"a byte the mapping takes alone", Gbk("中") + "\x80" + "A", Gbk("中") + "A", true},
        {"a lone lead byte at the end", Gbk("中国") + "\xD6", Gbk("中國") + "\xD6", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Changing(c.key, c.replacement, false), c.changing) << c.what << ", GBK";
        EXPECT_EQ(Changing(c.key, c.replacement, true), c.changing) << c.what << ", BIG5";
    }
}

TEST(QuietKeys, AGlossaryWithAKeyOfOneToThreeBytesDecidesEveryPlace) {
    CGlossary glossary;
    glossary.Add(Gbk("后"), Gbk("後"), GLOSSARY_TO_TRADITIONAL);
    glossary.Add(Gbk("后里"), Gbk("後裏"), GLOSSARY_TO_TRADITIONAL);
    const GlossaryIndex& index = glossary.PreparedIndex(GLOSSARY_TO_TRADITIONAL);
    const ReadyReplacements ready = MakeReadyReplacements(index, nullptr);
    EXPECT_FALSE(MakeQuietKeys(index, TraditionalTable(), nullptr, {}, ready).usable);
}

} // namespace
} // namespace morvane
