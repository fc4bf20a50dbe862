// SPDX-License-Identifier: Apache-2.0
// The views' controls' object names. Each is the number of the control's text in the
// language tables (where it has one), so a control and its text are found by the same number;
// tests and the frame find the controls by these names.
#pragma once

namespace morvane {

// Two-pane views.
inline constexpr char kCodePageListLeft[] = "1000";  // Code translate: left code page list
inline constexpr char kCodePageListRight[] = "1001"; // Code translate: right code page list
inline constexpr char kLeftPane[] = "1002";          // also the Explain text and glossary editor
inline constexpr char kRightPane[] = "1004";
inline constexpr char kCaptionGb[] = "1007";   // GB-BIG5: over the Simplified pane
inline constexpr char kCaptionBig5[] = "1008"; // GB-BIG5: over the Traditional pane
inline constexpr char kToRightButton[] = "1009";
inline constexpr char kOpenLeftButton[] = "1010";
inline constexpr char kSaveLeftButton[] = "1011";
inline constexpr char kToLeftButton[] = "1013";
inline constexpr char kOpenRightButton[] = "1014";
inline constexpr char kSaveRightButton[] = "1015";
inline constexpr char kSwapButton[] = "swap";
inline constexpr char kCopyButton[] = "copy";
inline constexpr char kCaptionGbkSimplified[] = "1025";
inline constexpr char kCaptionGbkTraditional[] = "1026";

// The Explain view's text and the glossary view's editor.
inline constexpr const char* kViewText = kLeftPane;

// The glossary view.
inline constexpr char kGlossaryCaption[] = "1021";
inline constexpr char kGlossarySaveButton[] = "1022";
inline constexpr char kUseGlossaryBox[] = "1023";
inline constexpr char kUseShippedBox[] = "61216";
inline constexpr char kShowShippedButton[] = "61217";

// The About box.
inline constexpr char kAboutVersion[] = "1016";
inline constexpr char kAboutCopyright[] = "1017";
inline constexpr char kAboutHomePage[] = "1018";
inline constexpr char kAboutMail[] = "1019";

} // namespace morvane
