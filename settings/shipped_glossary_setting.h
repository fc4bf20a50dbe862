// SPDX-License-Identifier: Apache-2.0
// The switch that leaves the phrases shipped with Morvane out of the glossary, read without Qt
// so that batch mode honours it as the window does.
#pragma once

#include <cstdint>

namespace morvane {

// Reads a 4-byte integer setting as ReadSettingInt32 does, without Qt. False when the file or
// the value is missing, damaged or of another size.
bool ReadSettingInt32WithoutQt(const char* name, std::int32_t& value);

// The setting's name in the settings file; the window writes it with WriteSettingInt32.
inline constexpr const char kShippedGlossarySetting[] = "GBSHIPPED";

// Whether the shipped phrases join the user's glossary: on unless the settings file holds a
// 4-byte value of 0 (or a hand-typed 0) under kShippedGlossarySetting. A missing, damaged or
// unreadable file means on.
bool ReadShippedGlossarySwitch();

} // namespace morvane
