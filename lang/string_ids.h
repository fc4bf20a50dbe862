// SPDX-License-Identifier: Apache-2.0
// Named ids of the interface texts (IDS_...) and of the menu commands (ID_...). The numbers
// are those the language tables are keyed by; labels of controls share their control's id.
#pragma once

#include <cstdint>

namespace morvane {

// Main window: title, menu, toolbar and icon share this resource id.
constexpr std::uint32_t IDR_MAINFRAME = 128;

// View and language commands of the View menu and the toolbar.
constexpr std::uint32_t ID_VIEW_EXPLAIN = 32771;
constexpr std::uint32_t ID_VIEW_CODE_TRANSLATE = 32772;
constexpr std::uint32_t ID_VIEW_GB_BIG5 = 32773;
constexpr std::uint32_t ID_SELECT_ALL = 32774; // accelerator Ctrl+A only, no menu item
constexpr std::uint32_t ID_LANGUAGE_SIMPLIFIED = 32775;
constexpr std::uint32_t ID_LANGUAGE_TRADITIONAL = 32776;
constexpr std::uint32_t ID_LANGUAGE_ENGLISH = 32777;
constexpr std::uint32_t ID_VIEW_GB_BIG5_SETTING = 32778;
constexpr std::uint32_t ID_VIEW_GBK_INTERNAL = 32779;

// Commands with the numbers the classic desktop frameworks give them.
constexpr std::uint32_t ID_APP_ABOUT = 57664;
constexpr std::uint32_t ID_APP_EXIT = 57665;
constexpr std::uint32_t ID_VIEW_TOOLBAR = 59392;
constexpr std::uint32_t ID_VIEW_STATUS_BAR = 59393;

// Status-bar key indicators; only CAPS, NUM and SCRL are shown.
constexpr std::uint32_t ID_INDICATOR_EXT = 59136;
constexpr std::uint32_t ID_INDICATOR_CAPS = 59137;
constexpr std::uint32_t ID_INDICATOR_NUM = 59138;
constexpr std::uint32_t ID_INDICATOR_SCRL = 59139;
constexpr std::uint32_t ID_INDICATOR_OVR = 59140;
constexpr std::uint32_t ID_INDICATOR_REC = 59141;

// String ids. A command's prompt ("status text\ntool tip") has the command's id.
constexpr std::uint32_t IDS_OK = 1;              // OK button of the About box
constexpr std::uint32_t IDS_ABOUT_CAPTION = 100; // About box caption
constexpr std::uint32_t IDS_MAIN_TITLE = IDR_MAINFRAME;
constexpr std::uint32_t IDS_LABEL_GB = 1007;        // GB-BIG5 view, Simplified pane label
constexpr std::uint32_t IDS_LABEL_BIG5 = 1008;      // GB-BIG5 view, Traditional pane label
constexpr std::uint32_t IDS_OPEN_FILE = 1010;       // Open-file buttons
constexpr std::uint32_t IDS_SAVE_AS = 1011;         // Save-as buttons
constexpr std::uint32_t IDS_ABOUT_VERSION = 1016;   // About box name and version line
constexpr std::uint32_t IDS_ABOUT_COPYRIGHT = 1017; // About box copyright line
constexpr std::uint32_t IDS_ABOUT_HOMEPAGE = 1018;  // About box home page link
constexpr std::uint32_t IDS_ABOUT_MAIL = 1019;      // About box mail link (without "mailto:")
constexpr std::uint32_t IDS_LABEL_GLOSSARY = 1021;  // glossary view, label above the text
constexpr std::uint32_t IDS_GLOSSARY_SAVE = 1022;   // glossary view, Save button
constexpr std::uint32_t IDS_USE_GLOSSARY = 1023;    // glossary view, on/off check box
constexpr std::uint32_t IDS_LABEL_GBK_SIMPLIFIED = 1025;
constexpr std::uint32_t IDS_LABEL_GBK_TRADITIONAL = 1026;

constexpr std::uint32_t IDS_APP_TITLE = 57344;    // message box captions
constexpr std::uint32_t IDS_IDLE_MESSAGE = 57345; // status bar idle text

// Status prompts of the system menu's items.
constexpr std::uint32_t IDS_SC_SIZE = 61184;
constexpr std::uint32_t IDS_SC_MOVE = 61185;
constexpr std::uint32_t IDS_SC_MINIMIZE = 61186;
constexpr std::uint32_t IDS_SC_MAXIMIZE = 61187;
constexpr std::uint32_t IDS_SC_CLOSE = 61190;
constexpr std::uint32_t IDS_SC_RESTORE = 61202;

// The top-level pop-ups have no command id; these name them in the menu tables.
constexpr std::uint32_t IDS_MENU_FILE = 61204;
constexpr std::uint32_t IDS_MENU_VIEW = 61205;
constexpr std::uint32_t IDS_MENU_HELP = 61206;

constexpr std::uint32_t IDS_OVERWRITE_PROMPT = 61207; // "%s" takes the file name
constexpr std::uint32_t IDS_NO_MATCHING_FONT = 61208;

// The progress dialog's line saying what runs, and the status bar's word for a cancelled run.
constexpr std::uint32_t IDS_PROGRESS_CONVERTING = 61209;
constexpr std::uint32_t IDS_PROGRESS_LOADING = 61210;
constexpr std::uint32_t IDS_PROGRESS_SAVING = 61211;
constexpr std::uint32_t IDS_CANCELLED = 61212;
// Why the settings were not saved; "%s" takes the settings file's name.
constexpr std::uint32_t IDS_SETTINGS_LINK = 61213;
constexpr std::uint32_t IDS_SETTINGS_NOT_OWNED = 61214;
// The glossary editor's note for a file of too many lines; "%s" the file, "%d" its lines.
constexpr std::uint32_t IDS_GLOSSARY_TOO_LONG = 61215;
// The glossary view's shipped phrases: the check box that adds them, the button that shows them.
constexpr std::uint32_t IDS_USE_SHIPPED_GLOSSARY = 61216;
constexpr std::uint32_t IDS_SHOW_SHIPPED_GLOSSARY = 61217;
// Batch mode's one-line errors and the launcher's, printed before the usage text; "%s" takes
// a switch, a word, a number or a file name with the system's reason, in order.
constexpr std::uint32_t IDS_BATCH_NO_ARGUMENTS = 61220;
constexpr std::uint32_t IDS_BATCH_SLASH_WITHOUT_SWITCH = 61221;
constexpr std::uint32_t IDS_BATCH_UNKNOWN_SWITCH = 61222;  // the switch
constexpr std::uint32_t IDS_BATCH_SECOND_MODE = 61223;     // the switch
constexpr std::uint32_t IDS_BATCH_REPEATED_SWITCH = 61224; // the switch
constexpr std::uint32_t IDS_BATCH_UNEXPECTED_WORD = 61225; // the word
constexpr std::uint32_t IDS_BATCH_NO_MODE = 61226;
constexpr std::uint32_t IDS_BATCH_NO_SOURCE = 61227;
constexpr std::uint32_t IDS_BATCH_NO_DESTINATION = 61228;
constexpr std::uint32_t IDS_BATCH_CODE_PAGES_MISSING = 61229;
constexpr std::uint32_t IDS_BATCH_CODE_PAGE_TOO_LARGE = 61230; // the number as given
constexpr std::uint32_t IDS_BATCH_UNKNOWN_SOURCE_PAGE = 61231;
constexpr std::uint32_t IDS_BATCH_UNKNOWN_DESTINATION_PAGE = 61232;
constexpr std::uint32_t IDS_BATCH_ICONV_CANNOT_CONVERT = 61233; // the two code pages
constexpr std::uint32_t IDS_BATCH_CANNOT_READ_SOURCE = 61234;   // "name: reason"
constexpr std::uint32_t IDS_BATCH_CANNOT_WRITE_DESTINATION = 61235;
constexpr std::uint32_t IDS_BATCH_CANNOT_READ_GLOSSARY = 61236;
constexpr std::uint32_t IDS_NO_DISPLAY = 61237;
constexpr std::uint32_t IDS_DISPLAY_UNREACHABLE = 61238; // the display variables set
// The source's name, the encoding it looks like, the code page given, the command to use.
constexpr std::uint32_t IDS_BATCH_SOURCE_IN_OTHER_ENCODING = 61400;
// Open file: the encoding detected, the pane's code page, how many characters became "?".
constexpr std::uint32_t IDS_OPEN_CONVERTED_FROM = 61401;

// The window's review, save questions, tool tips and find bar.
constexpr std::uint32_t IDS_SAVE_LEFT_PANE = 61300;
constexpr std::uint32_t IDS_SAVE_RIGHT_PANE = 61301;
constexpr std::uint32_t IDS_SAVE_GLOSSARY_CHANGES = 61302;
constexpr std::uint32_t IDS_TIP_GB_BIG5_RIGHT = 61303;
constexpr std::uint32_t IDS_TIP_GB_BIG5_LEFT = 61304;
constexpr std::uint32_t IDS_TIP_GBK_RIGHT = 61305;
constexpr std::uint32_t IDS_TIP_GBK_LEFT = 61306;
constexpr std::uint32_t IDS_TIP_CODE_RIGHT = 61307;
constexpr std::uint32_t IDS_TIP_CODE_LEFT = 61308;
constexpr std::uint32_t IDS_CHOOSE_CODE_PAGE = 61309;
constexpr std::uint32_t IDS_TIP_SWAP = 61310;
constexpr std::uint32_t IDS_TIP_COPY = 61311;
constexpr std::uint32_t IDS_REVIEW_COUNT = 61312;
constexpr std::uint32_t IDS_REVIEW_ADD_TO_GLOSSARY = 61313;
constexpr std::uint32_t IDS_REVIEW_ADD_TITLE = 61314;
constexpr std::uint32_t IDS_REVIEW_ADD_BEFORE = 61315;
constexpr std::uint32_t IDS_REVIEW_ADD_AFTER = 61316;
constexpr std::uint32_t IDS_FIND_LABEL = 61317;
constexpr std::uint32_t IDS_FIND_NEXT = 61318;
constexpr std::uint32_t IDS_FIND_PREVIOUS = 61319;
constexpr std::uint32_t IDS_FIND_NOT_FOUND = 61320;
constexpr std::uint32_t IDS_REVIEW_NOT_ADDED = 61321;
constexpr std::uint32_t IDS_LOST_COUNT = 61322; // how many characters became "?"

} // namespace morvane
