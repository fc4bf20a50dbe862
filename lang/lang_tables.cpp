// SPDX-License-Identifier: Apache-2.0
// The interface texts: one string table, one menu table and one help text per language,
// in the order English, Simplified Chinese, Traditional Chinese. All texts are UTF-8, and
// each Simplified text must also fit GBK and each Traditional one BIG5 (a test checks).
// The wording is fixed as users know it, its slips included ("already exist",
// "&Code Translate)"); do not polish it.
#include "lang/lang.h"
#include "lang/string_ids.h"

#include <iterator>

namespace morvane {
namespace {

// Texts that several rows or languages share.
constexpr char kVersionLine[] = "Morvane v2.2";
// Shared by the IDS_ABOUT_HOMEPAGE row of all three string tables, so the About box shows the same
// text in every language; each row holds a pointer to this one array, which has static storage and
// so outlives every lookup.
constexpr char kHomePage[] = "https://morvane.org/";
// Like kHomePage, one array that the IDS_ABOUT_MAIL row of all three string tables points to, so a
// change here reaches every language at once.
constexpr char kMailAddress[] = "morvane@morvane.org"; // bare: the About box adds "mailto:"

// A command's prompt is its status-bar text, a line feed, then its tool tip.
constexpr LangEntry kStringsEnglish[] = {
    {IDS_MAIN_TITLE, kVersionLine},
    {IDS_APP_TITLE, "Morvane"},
    {IDS_IDLE_MESSAGE, "Ready"},
    {IDS_SC_SIZE, "Change the window size"},
    {IDS_SC_MOVE, "Change the window position"},
    {IDS_SC_MINIMIZE, "Reduce the window to an icon"},
    {IDS_SC_MAXIMIZE, "Enlarge the window to full size"},
    {IDS_SC_CLOSE, "Close the active window"},
    {IDS_SC_RESTORE, "Restore the window to normal size"},
    {ID_APP_EXIT, "Quit the application\nExit"},
    {ID_VIEW_TOOLBAR, "Show or hide the toolbar\nToggle ToolBar"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nToggle StatusBar"},
    {ID_APP_ABOUT, "Display program information, version number and copyright\nAbout"},
    {ID_VIEW_EXPLAIN, "Introduction of use Morvane\nExplain"},
    {ID_VIEW_CODE_TRANSLATE, "Translate txt between different character set\nCode translate"},
    {ID_VIEW_GB_BIG5, "Translate txt between Chinese(PRC)GB and Chinese(Taiwan)BIG5\nGB-BIG5"},
    {ID_VIEW_GB_BIG5_SETTING, "GB-BIG5 Setting and edit glossary table\nGB-BIG5 Setting"},
    {ID_VIEW_GBK_INTERNAL, "Translate txt between Chinese(PRC)GBK Simplified and Chinese(PRC)GBK "
                           "Traditional\nGBK(Simplified)-GBK(Traditional)"},
    {IDS_OK, "OK"},
    {IDS_LABEL_GB, "Chinese(PRC) Simplified(GBK):"},
    {IDS_LABEL_BIG5, "Chinese(Taiwan) Traditional(BIG5):"},
    {IDS_LABEL_GLOSSARY, "glossary table for GB-BIG5(GBK):"},
    {IDS_LABEL_GBK_SIMPLIFIED, "Chinese GBK Simplified:"},
    {IDS_LABEL_GBK_TRADITIONAL, "Chinese GBK Traditional:"},
    {IDS_USE_GLOSSARY, "Use glossary table for GB-BIG5(GBK)"},
    {IDS_GLOSSARY_SAVE, "Save"},
    {IDS_OPEN_FILE, "Open file"},
    {IDS_SAVE_AS, "Save as..."},
    {IDS_ABOUT_VERSION, kVersionLine},
    {IDS_ABOUT_COPYRIGHT, "Copyright (C) 2026 The Morvane developers"},
    {IDS_ABOUT_HOMEPAGE, kHomePage},
    {IDS_ABOUT_MAIL, kMailAddress},
    {IDS_ABOUT_CAPTION, "About Morvane"},
    {ID_INDICATOR_EXT, "EXT"},
    {ID_INDICATOR_CAPS, "CAPS"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_INDICATOR_SCRL, "SCRL"},
    {ID_INDICATOR_OVR, "OVR"},
    {ID_INDICATOR_REC, "REC"},
    {IDS_OVERWRITE_PROMPT, "File \"%s\" already exist, overwrite?"},
    {IDS_NO_MATCHING_FONT, "There no font matching the character set on your PC!"},
    {IDS_PROGRESS_CONVERTING, "Converting..."},
    {IDS_PROGRESS_LOADING, "Loading..."},
    {IDS_PROGRESS_SAVING, "Saving..."},
    {IDS_CANCELLED, "Cancelled"},
    {IDS_SETTINGS_LINK, "The settings were not saved: \"%s\" is a symbolic link, and Morvane "
                        "does not write through links."},
    {IDS_SETTINGS_NOT_OWNED,
     "The settings were not saved: \"%s\" or its folder belongs to another user."},
    {IDS_GLOSSARY_TOO_LONG, "The glossary \"%s\" has %d lines, more than can be edited here. "
                            "Conversions use it; edit it with a text editor."},
    {IDS_USE_SHIPPED_GLOSSARY, "Add the phrases shipped with Morvane"},
    {IDS_SHOW_SHIPPED_GLOSSARY, "Shipped phrases"},
    {IDS_BATCH_NO_ARGUMENTS, "no arguments"},
    {IDS_BATCH_SLASH_WITHOUT_SWITCH, "a \"/\" names no switch"},
    {IDS_BATCH_UNKNOWN_SWITCH, "unknown switch %s"},
    {IDS_BATCH_SECOND_MODE, "switch %s: only one of /X, /B and /G may be given"},
    {IDS_BATCH_REPEATED_SWITCH, "switch %s: given more than once"},
    {IDS_BATCH_UNEXPECTED_WORD, "unexpected word \"%s\": it belongs to no switch"},
    {IDS_BATCH_NO_MODE, "one of /X, /B and /G must be given"},
    {IDS_BATCH_NO_SOURCE, "/S needs the source file name in double quotes"},
    {IDS_BATCH_NO_DESTINATION, "/D needs the destination file name in double quotes"},
    {IDS_BATCH_CODE_PAGES_MISSING, "/X needs two code page numbers, such as /X 936 950"},
    {IDS_BATCH_CODE_PAGE_TOO_LARGE,
     "/X: code page number %s is out of range (the largest is 65535)"},
    {IDS_BATCH_UNKNOWN_SOURCE_PAGE, "/X: unknown source code page %s"},
    {IDS_BATCH_UNKNOWN_DESTINATION_PAGE, "/X: unknown destination code page %s"},
    {IDS_BATCH_ICONV_CANNOT_CONVERT, "/X: iconv cannot convert from code page %s to %s"},
    {IDS_BATCH_CANNOT_READ_SOURCE, "cannot read the source file %s"},
    {IDS_BATCH_CANNOT_WRITE_DESTINATION, "cannot write the destination file %s"},
    {IDS_BATCH_CANNOT_READ_GLOSSARY, "cannot read the glossary file %s"},
    {IDS_NO_DISPLAY, "cannot open the window: there is no display (DISPLAY and WAYLAND_DISPLAY "
                     "are not set); for batch mode, see morvane --help"},
    {IDS_DISPLAY_UNREACHABLE,
     "cannot open the window: the display cannot be reached (%s); for batch mode, see "
     "morvane --help"},
    {IDS_SAVE_LEFT_PANE,
     "The text in the left pane has changed since it was opened or saved. Save it?"},
    {IDS_SAVE_RIGHT_PANE,
     "The text in the right pane has changed since it was opened or saved. Save it?"},
    {IDS_SAVE_GLOSSARY_CHANGES, "The glossary has changed since it was loaded or saved. Save it?"},
    {IDS_TIP_GB_BIG5_RIGHT, "Convert the left pane into the right one: the glossary (when it is "
                            "on), the Simplified-to-Traditional mapping, then GBK to BIG5"},
    {IDS_TIP_GB_BIG5_LEFT, "Convert the right pane into the left one: BIG5 to GBK, the "
                           "Traditional-to-Simplified mapping, then the glossary (when it is on)"},
    {IDS_TIP_GBK_RIGHT, "Convert the left pane into the right one: the glossary (when it is on), "
                        "then the Simplified-to-Traditional mapping, both in GBK"},
    {IDS_TIP_GBK_LEFT, "Convert the right pane into the left one: the Traditional-to-Simplified "
                       "mapping, then the glossary (when it is on), both in GBK"},
    {IDS_TIP_CODE_RIGHT,
     "Convert the left pane's text from its code page into the right pane's code page"},
    {IDS_TIP_CODE_LEFT,
     "Convert the right pane's text from its code page into the left pane's code page"},
    {IDS_CHOOSE_CODE_PAGE, "Choose a code page in the list above this pane first."},
    {IDS_TIP_SWAP, "Swap the texts of the two panes"},
    {IDS_TIP_COPY, "Copy the result (the pane last converted into) to the clipboard"},
    {IDS_REVIEW_COUNT,
     "%d characters to review: click one or press Alt+Down for its other forms, F8 for the next"},
    {IDS_REVIEW_ADD_TO_GLOSSARY, "Add to glossary..."},
    {IDS_REVIEW_ADD_TITLE, "Add to glossary"},
    {IDS_REVIEW_ADD_BEFORE, "Characters before:"},
    {IDS_REVIEW_ADD_AFTER, "Characters after:"},
    {IDS_FIND_LABEL, "Find:"},
    {IDS_FIND_NEXT, "Next"},
    {IDS_FIND_PREVIOUS, "Previous"},
    {IDS_FIND_NOT_FOUND, "Not found"},
    {IDS_REVIEW_NOT_ADDED, "The pair was not added: the glossary could not be saved."},
    {IDS_LOST_COUNT, "%d characters could not be converted and became \"?\": F8 for the next"},
    {IDS_BATCH_SOURCE_IN_OTHER_ENCODING,
     "%s looks like %s, not code page %s; nothing was written. To convert it: %s"},
    {IDS_OPEN_CONVERTED_FROM,
     "The file is in %s, not in this pane's code page %s. It was converted; %s characters the "
     "pane cannot hold became \"?\".\n\nLoad the file's bytes unconverted instead?"},
};

// Rows for kLangSimplified (1), which LanguageForLocale picks for zh_CN and zh_SG. FindText scans
// in order and returns the first matching id, so an id given twice shows only its first text.
// There is no fallback to English: an id missing here makes GetLangString return null,
// FormatLangString return "", and LoadStringHook use the "X" of kResourceStrings or an empty
// buffer. Keep each row's %s count and order as in English, since FormatLangString fills them from
// args in order: "a %s b %s" with args {"x"} gives "a x b %s". FormatLangString fills only %s, so
// a %d passes through it as written.
constexpr LangEntry kStringsSimplified[] = {
    {IDS_MAIN_TITLE, kVersionLine},
    {IDS_APP_TITLE, "Morvane"},
    {IDS_IDLE_MESSAGE, "就绪"},
    {IDS_SC_SIZE, "改变窗口大小"},
    {IDS_SC_MOVE, "改变窗口位置"},
    {IDS_SC_MINIMIZE, "将窗口缩小成图标"},
    {IDS_SC_MAXIMIZE, "把窗口放大到最大尺寸"},
    {IDS_SC_CLOSE, "关闭活动的窗口"},
    {IDS_SC_RESTORE, "把窗口恢复到正常大小"},
    {ID_APP_EXIT, "退出Morvane程序\n退出"},
    {ID_VIEW_TOOLBAR, "显示或隐藏工具栏\n显隐工具栏"},
    {ID_VIEW_STATUS_BAR, "显示或隐藏状态栏\n显隐状态栏"},
    {ID_APP_ABOUT, "显示程序信息，版本号和版权\n关于"},
    {ID_VIEW_EXPLAIN, "Morvane软件使用说明\n转换说明"},
    {ID_VIEW_CODE_TRANSLATE, "把文本从一种编码转换为另一种编码\n编码转换"},
    {ID_VIEW_GB_BIG5, "把字符串在GBK编码和BIG5编码间互相转换\n简繁转换"},
    {ID_VIEW_GB_BIG5_SETTING, "简繁转换的设置和词汇对照表编辑\n简繁转换设置"},
    {ID_VIEW_GBK_INTERNAL, "把字符串在GBK简体和GBK繁体间互相转换\nGBK编码内简繁转换"},
    {IDS_OK, "确定"},
    {IDS_LABEL_GB, "简体中文(GBK)："},
    {IDS_LABEL_BIG5, "繁体中文(BIG5)："},
    {IDS_LABEL_GLOSSARY, "简繁词汇对照表(GBK)："},
    {IDS_LABEL_GBK_SIMPLIFIED, "GBK简体："},
    {IDS_LABEL_GBK_TRADITIONAL, "GBK繁体："},
    {IDS_USE_GLOSSARY, "使用简繁词汇对照表"},
    {IDS_GLOSSARY_SAVE, "保存"},
    {IDS_OPEN_FILE, "打开文件"},
    {IDS_SAVE_AS, "另存为..."},
    {IDS_ABOUT_VERSION, kVersionLine},
    {IDS_ABOUT_COPYRIGHT, "版权所有 (C) 2026 Morvane 开发者"},
    {IDS_ABOUT_HOMEPAGE, kHomePage},
    {IDS_ABOUT_MAIL, kMailAddress},
    {IDS_ABOUT_CAPTION, "关于 Morvane"},
    {ID_INDICATOR_EXT, "扩展名"},
    {ID_INDICATOR_CAPS, "大写"},
    {ID_INDICATOR_NUM, "数字"},
    {ID_INDICATOR_SCRL, "滚动"},
    {ID_INDICATOR_OVR, "改写"},
    {ID_INDICATOR_REC, "记录"},
    {IDS_OVERWRITE_PROMPT, "要覆盖文件 \"%s\" 吗？"},
    {IDS_NO_MATCHING_FONT, "您的PC上没有匹配该字符集的字体！"},
    {IDS_PROGRESS_CONVERTING, "正在转换…"},
    {IDS_PROGRESS_LOADING, "正在载入…"},
    {IDS_PROGRESS_SAVING, "正在保存…"},
    {IDS_CANCELLED, "已取消"},
    {IDS_SETTINGS_LINK, "设置未保存：\"%s\" 是符号链接，Morvane 不经由链接写入。"},
    {IDS_SETTINGS_NOT_OWNED, "设置未保存：\"%s\" 或其所在的文件夹属于其他用户。"},
    {IDS_GLOSSARY_TOO_LONG, "词汇对照表 \"%s\" 有 %d 行，超出此处可编辑的行数。"
                            "转换仍使用它；请用文本编辑器修改。"},
    {IDS_USE_SHIPPED_GLOSSARY, "加入 Morvane 自带的词汇"},
    {IDS_SHOW_SHIPPED_GLOSSARY, "自带词汇"},
    {IDS_BATCH_NO_ARGUMENTS, "没有参数"},
    {IDS_BATCH_SLASH_WITHOUT_SWITCH, "\"/\" 后面没有开关"},
    {IDS_BATCH_UNKNOWN_SWITCH, "未知的开关 %s"},
    {IDS_BATCH_SECOND_MODE, "开关 %s：/X、/B 和 /G 只能给出一个"},
    {IDS_BATCH_REPEATED_SWITCH, "开关 %s：给出了不止一次"},
    {IDS_BATCH_UNEXPECTED_WORD, "多余的参数 \"%s\"：它不属于任何开关"},
    {IDS_BATCH_NO_MODE, "必须给出 /X、/B 和 /G 之一"},
    {IDS_BATCH_NO_SOURCE, "/S 需要用双引号括起的源文件名"},
    {IDS_BATCH_NO_DESTINATION, "/D 需要用双引号括起的目标文件名"},
    {IDS_BATCH_CODE_PAGES_MISSING, "/X 需要两个代码页编号，例如 /X 936 950"},
    {IDS_BATCH_CODE_PAGE_TOO_LARGE, "/X：代码页编号 %s 超出范围（最大为 65535）"},
    {IDS_BATCH_UNKNOWN_SOURCE_PAGE, "/X：未知的源代码页 %s"},
    {IDS_BATCH_UNKNOWN_DESTINATION_PAGE, "/X：未知的目标代码页 %s"},
    {IDS_BATCH_ICONV_CANNOT_CONVERT, "/X：iconv 无法从代码页 %s 转换到 %s"},
    {IDS_BATCH_CANNOT_READ_SOURCE, "无法读取源文件 %s"},
    {IDS_BATCH_CANNOT_WRITE_DESTINATION, "无法写入目标文件 %s"},
    {IDS_BATCH_CANNOT_READ_GLOSSARY, "无法读取简繁词汇对照表文件 %s"},
    {IDS_NO_DISPLAY, "无法打开窗口：没有显示器（未设置 DISPLAY 和 "
                     "WAYLAND_DISPLAY）；命令行用法请见 morvane --help"},
    {IDS_DISPLAY_UNREACHABLE, "无法打开窗口：无法连接显示器（%s）；命令行用法请见 morvane --help"},
    {IDS_SAVE_LEFT_PANE, "左窗格的文本自打开或保存以来已更改。要保存吗？"},
    {IDS_SAVE_RIGHT_PANE, "右窗格的文本自打开或保存以来已更改。要保存吗？"},
    {IDS_SAVE_GLOSSARY_CHANGES, "词汇对照表自载入或保存以来已更改。要保存吗？"},
    {IDS_TIP_GB_BIG5_RIGHT,
     "把左窗格转换到右窗格：词汇对照表（启用时）、简体到繁体的映射，再从 GBK 到 BIG5"},
    {IDS_TIP_GB_BIG5_LEFT,
     "把右窗格转换到左窗格：从 BIG5 到 GBK、繁体到简体的映射，再用词汇对照表（启用时）"},
    {IDS_TIP_GBK_RIGHT,
     "把左窗格转换到右窗格：词汇对照表（启用时），再做简体到繁体的映射，两边都是 GBK"},
    {IDS_TIP_GBK_LEFT,
     "把右窗格转换到左窗格：繁体到简体的映射，再用词汇对照表（启用时），两边都是 GBK"},
    {IDS_TIP_CODE_RIGHT, "把左窗格的文本从它的代码页转换为右窗格的代码页"},
    {IDS_TIP_CODE_LEFT, "把右窗格的文本从它的代码页转换为左窗格的代码页"},
    {IDS_CHOOSE_CODE_PAGE, "请先在此窗格上方的列表中选择代码页。"},
    {IDS_TIP_SWAP, "交换两个窗格的文本"},
    {IDS_TIP_COPY, "把结果（最近一次转换写入的窗格）复制到剪贴板"},
    {IDS_REVIEW_COUNT, "%d 个字符待检查：单击或按 Alt+Down 查看其他写法，按 F8 到下一个"},
    {IDS_REVIEW_ADD_TO_GLOSSARY, "加入词汇对照表…"},
    {IDS_REVIEW_ADD_TITLE, "加入词汇对照表"},
    {IDS_REVIEW_ADD_BEFORE, "前面的字数："},
    {IDS_REVIEW_ADD_AFTER, "后面的字数："},
    {IDS_FIND_LABEL, "查找："},
    {IDS_FIND_NEXT, "下一个"},
    {IDS_FIND_PREVIOUS, "上一个"},
    {IDS_FIND_NOT_FOUND, "未找到"},
    {IDS_REVIEW_NOT_ADDED, "未加入该词对：无法保存词汇对照表。"},
    {IDS_LOST_COUNT, "%d 个字符无法转换，已成为“?”：按 F8 到下一个"},
    {IDS_BATCH_SOURCE_IN_OTHER_ENCODING,
     "%s 看来是 %s 编码，而不是代码页 %s；未写入任何内容。请这样转换：%s"},
    {IDS_OPEN_CONVERTED_FROM,
     "该文件是 %s 编码，不是本窗格的代码页 %s。已转换；本窗格无法容纳的 %s 个字符变成了“?”。\n\n"
     "改为载入未经转换的原始字节吗？"},
};

// Rows for kLangTraditional (2), chosen for zh_TW and zh_HK locales. LoadStringHook cuts these
// texts by bytes, and each Chinese character here takes three UTF-8 bytes. For example, "正在轉換…" is
// 15 bytes. With a 10-byte buffer the call copies 9 bytes ("正在轉"), adds the NUL and returns 9. A
// caller that retries whenever the result is size - 1 then asks again and gets the whole text.
// FormatLangString copies the text between placeholders unchanged, so the full-width punctuation
// and corner quotes stay as written.
constexpr LangEntry kStringsTraditional[] = {
    {IDS_MAIN_TITLE, kVersionLine},
    {IDS_APP_TITLE, "Morvane"},
    {IDS_IDLE_MESSAGE, "就緒"},
    {IDS_SC_SIZE, "改變視窗大小"},
    {IDS_SC_MOVE, "改變視窗位置"},
    {IDS_SC_MINIMIZE, "將視窗縮小成圖示"},
    {IDS_SC_MAXIMIZE, "把視窗放大到最大尺寸"},
    {IDS_SC_CLOSE, "關閉活動的視窗"},
    {IDS_SC_RESTORE, "把視窗恢復到正常大小"},
    {ID_APP_EXIT, "退出Morvane程式\n退出"},
    {ID_VIEW_TOOLBAR, "顯示或隱藏工具列\n顯隱工具列"},
    {ID_VIEW_STATUS_BAR, "顯示或隱藏狀態列\n顯隱狀態列"},
    {ID_APP_ABOUT, "顯示程式資訊，版本號和版權\n關於"},
    {ID_VIEW_EXPLAIN, "Morvane軟體使用說明\n轉換說明"},
    {ID_VIEW_CODE_TRANSLATE, "把文字從一種編碼轉換為另一種編碼\n編碼轉換"},
    {ID_VIEW_GB_BIG5, "把字串在GBK編碼和BIG5編碼間互相轉換\n簡繁轉換"},
    {ID_VIEW_GB_BIG5_SETTING, "簡繁轉換的設定和詞彙對照表編輯\n簡繁轉換設定"},
    {ID_VIEW_GBK_INTERNAL, "把字元串在GBK簡體和GBK繁體間互相轉換\nGBK編碼內簡繁轉換"},
    {IDS_OK, "確定"},
    {IDS_LABEL_GB, "簡體中文(GBK)："},
    {IDS_LABEL_BIG5, "繁體中文(BIG5)："},
    {IDS_LABEL_GLOSSARY, "簡繁詞彙對照表(GBK)："},
    {IDS_LABEL_GBK_SIMPLIFIED, "GBK簡體："},
    {IDS_LABEL_GBK_TRADITIONAL, "GBK繁體："},
    {IDS_USE_GLOSSARY, "使用簡繁詞彙對照表"},
    {IDS_GLOSSARY_SAVE, "保存"},
    {IDS_OPEN_FILE, "開啟檔案"},
    {IDS_SAVE_AS, "另存為..."},
    {IDS_ABOUT_VERSION, kVersionLine},
    {IDS_ABOUT_COPYRIGHT, "版權所有 (C) 2026 Morvane 開發者"},
    {IDS_ABOUT_HOMEPAGE, kHomePage},
    {IDS_ABOUT_MAIL, kMailAddress},
    {IDS_ABOUT_CAPTION, "關於 Morvane"},
    {ID_INDICATOR_EXT, "延伸名"},
    {ID_INDICATOR_CAPS, "大寫"},
    {ID_INDICATOR_NUM, "數字"},
    {ID_INDICATOR_SCRL, "滾動"},
    {ID_INDICATOR_OVR, "改寫"},
    {ID_INDICATOR_REC, "記錄"},
    {IDS_OVERWRITE_PROMPT, "要覆寫檔案 \"%s\" 嗎？"},
    {IDS_NO_MATCHING_FONT, "您的PC上沒有匹配該字元集的字型！"},
    {IDS_PROGRESS_CONVERTING, "正在轉換…"},
    {IDS_PROGRESS_LOADING, "正在載入…"},
    {IDS_PROGRESS_SAVING, "正在儲存…"},
    {IDS_CANCELLED, "已取消"},
    {IDS_SETTINGS_LINK, "設定未儲存：\"%s\" 是符號連結，Morvane 不經由連結寫入。"},
    {IDS_SETTINGS_NOT_OWNED, "設定未儲存：\"%s\" 或其所在的資料夾屬於其他使用者。"},
    {IDS_GLOSSARY_TOO_LONG, "詞彙對照表 \"%s\" 有 %d 行，超出此處可編輯的行數。"
                            "轉換仍使用它；請用文字編輯器修改。"},
    {IDS_USE_SHIPPED_GLOSSARY, "加入 Morvane 內附的詞彙"},
    {IDS_SHOW_SHIPPED_GLOSSARY, "內附詞彙"},
    {IDS_BATCH_NO_ARGUMENTS, "沒有參數"},
    {IDS_BATCH_SLASH_WITHOUT_SWITCH, "\"/\" 後面沒有開關"},
    {IDS_BATCH_UNKNOWN_SWITCH, "未知的開關 %s"},
    {IDS_BATCH_SECOND_MODE, "開關 %s：/X、/B 和 /G 只能給出一個"},
    {IDS_BATCH_REPEATED_SWITCH, "開關 %s：給出了不止一次"},
    {IDS_BATCH_UNEXPECTED_WORD, "多餘的參數 \"%s\"：它不屬於任何開關"},
    {IDS_BATCH_NO_MODE, "必須給出 /X、/B 和 /G 之一"},
    {IDS_BATCH_NO_SOURCE, "/S 需要用雙引號括起的源檔名"},
    {IDS_BATCH_NO_DESTINATION, "/D 需要用雙引號括起的目標檔名"},
    {IDS_BATCH_CODE_PAGES_MISSING, "/X 需要兩個字碼頁編號，例如 /X 936 950"},
    {IDS_BATCH_CODE_PAGE_TOO_LARGE, "/X：字碼頁編號 %s 超出範圍（最大為 65535）"},
    {IDS_BATCH_UNKNOWN_SOURCE_PAGE, "/X：未知的源字碼頁 %s"},
    {IDS_BATCH_UNKNOWN_DESTINATION_PAGE, "/X：未知的目標字碼頁 %s"},
    {IDS_BATCH_ICONV_CANNOT_CONVERT, "/X：iconv 無法從字碼頁 %s 轉換到 %s"},
    {IDS_BATCH_CANNOT_READ_SOURCE, "無法讀取源檔案 %s"},
    {IDS_BATCH_CANNOT_WRITE_DESTINATION, "無法寫入目標檔案 %s"},
    {IDS_BATCH_CANNOT_READ_GLOSSARY, "無法讀取簡繁詞彙對照表檔案 %s"},
    {IDS_NO_DISPLAY, "無法開啟視窗：沒有顯示器（未設定 DISPLAY 和 "
                     "WAYLAND_DISPLAY）；指令行用法請見 morvane --help"},
    {IDS_DISPLAY_UNREACHABLE, "無法開啟視窗：無法連線顯示器（%s）；指令行用法請見 morvane --help"},
    {IDS_SAVE_LEFT_PANE, "左窗格的文字自開啟或儲存以來已變更。要儲存嗎？"},
    {IDS_SAVE_RIGHT_PANE, "右窗格的文字自開啟或儲存以來已變更。要儲存嗎？"},
    {IDS_SAVE_GLOSSARY_CHANGES, "詞彙對照表自載入或儲存以來已變更。要儲存嗎？"},
    {IDS_TIP_GB_BIG5_RIGHT,
     "把左窗格轉換到右窗格：詞彙對照表（啟用時）、簡體到繁體的對應，再從 GBK 到 BIG5"},
    {IDS_TIP_GB_BIG5_LEFT,
     "把右窗格轉換到左窗格：從 BIG5 到 GBK、繁體到簡體的對應，再用詞彙對照表（啟用時）"},
    {IDS_TIP_GBK_RIGHT,
     "把左窗格轉換到右窗格：詞彙對照表（啟用時），再做簡體到繁體的對應，兩邊都是 GBK"},
    {IDS_TIP_GBK_LEFT,
     "把右窗格轉換到左窗格：繁體到簡體的對應，再用詞彙對照表（啟用時），兩邊都是 GBK"},
    {IDS_TIP_CODE_RIGHT, "把左窗格的文字從它的字碼頁轉換為右窗格的字碼頁"},
    {IDS_TIP_CODE_LEFT, "把右窗格的文字從它的字碼頁轉換為左窗格的字碼頁"},
    {IDS_CHOOSE_CODE_PAGE, "請先在此窗格上方的清單中選擇字碼頁。"},
    {IDS_TIP_SWAP, "交換兩個窗格的文字"},
    {IDS_TIP_COPY, "把結果（最近一次轉換寫入的窗格）複製到剪貼簿"},
    {IDS_REVIEW_COUNT, "%d 個字元待檢查：按一下或按 Alt+Down 檢視其他寫法，按 F8 到下一個"},
    {IDS_REVIEW_ADD_TO_GLOSSARY, "加入詞彙對照表…"},
    {IDS_REVIEW_ADD_TITLE, "加入詞彙對照表"},
    {IDS_REVIEW_ADD_BEFORE, "前面的字數："},
    {IDS_REVIEW_ADD_AFTER, "後面的字數："},
    {IDS_FIND_LABEL, "尋找："},
    {IDS_FIND_NEXT, "下一個"},
    {IDS_FIND_PREVIOUS, "上一個"},
    {IDS_FIND_NOT_FOUND, "找不到"},
    {IDS_REVIEW_NOT_ADDED, "未加入該詞對：無法儲存詞彙對照表。"},
    {IDS_LOST_COUNT, "%d 個字元無法轉換，已成為「?」：按 F8 到下一個"},
    {IDS_BATCH_SOURCE_IN_OTHER_ENCODING,
     "%s 看來是 %s 編碼，而不是字碼頁 %s；未寫入任何內容。請這樣轉換：%s"},
    {IDS_OPEN_CONVERTED_FROM,
     "該檔案是 %s 編碼，不是本窗格的字碼頁 %s。已轉換；本窗格無法容納的 %s 個字元變成了「?」。\n\n"
     "改為載入未經轉換的原始位元組嗎？"},
};

// Labels looked up by GetLangMenuString through g_menuTables[kLangEnglish]. An id may also appear
// in kStringsEnglish (ID_APP_EXIT is in both) without clashing, because each lookup searches only
// its own table: the string table gives the command's prompt, this one its label. The character
// after & is the keyboard mnemonic, so "E&xit" is reached with X. ID_VIEW_GB_BIG5_SETTING and
// ID_VIEW_GBK_INTERNAL carry no & in any of the three menu tables.
constexpr LangEntry kMenuEnglish[] = {
    {IDS_MENU_FILE, "&File"},
    {IDS_MENU_VIEW, "&View"},
    {IDS_MENU_HELP, "&Help"},
    {ID_APP_EXIT, "E&xit"},
    {ID_VIEW_EXPLAIN, "&Explain"},
    {ID_VIEW_CODE_TRANSLATE, "&Code Translate)"},
    {ID_VIEW_GB_BIG5, "Translate between &GB and BIG5"},
    {ID_VIEW_GB_BIG5_SETTING, "GB-BIG5 Setting"},
    {ID_VIEW_GBK_INTERNAL, "Translate between GBK(Simplified) and GBK(Traditional)"},
    {ID_VIEW_TOOLBAR, "&Toolbar"},
    {ID_VIEW_STATUS_BAR, "&Status Bar"},
    {ID_APP_ABOUT, "&About Morvane..."},
};

// Chinese labels have no Latin letter to mark, so the mnemonic follows the word as "(&F)". The
// letters match the English menu except for Exit, which is E here and X in English. A command id
// left out here makes GetLangMenuString return null for Simplified only; it does not fall back to
// the English label.
constexpr LangEntry kMenuSimplified[] = {
    {IDS_MENU_FILE, "文件(&F)"},
    {IDS_MENU_VIEW, "查看(&V)"},
    {IDS_MENU_HELP, "帮助(&H)"},
    {ID_APP_EXIT, "退出(&E)"},
    {ID_VIEW_EXPLAIN, "转换说明(&E)"},
    {ID_VIEW_CODE_TRANSLATE, "编码转换(&C)"},
    {ID_VIEW_GB_BIG5, "简繁转换(&G)"},
    {ID_VIEW_GB_BIG5_SETTING, "简繁转换设置"},
    {ID_VIEW_GBK_INTERNAL, "GBK编码内简繁转换"},
    {ID_VIEW_TOOLBAR, "显隐工具栏(&T)"},
    {ID_VIEW_STATUS_BAR, "显隐状态栏(&S)"},
    {ID_APP_ABOUT, "关于 Morvane(&A)..."},
};

// Same twelve ids and mnemonic letters as kMenuSimplified, with Traditional wording. A row missing
// here gives null from GetLangMenuString when g_nLanguage is 2, whatever the other two tables
// hold.
constexpr LangEntry kMenuTraditional[] = {
    {IDS_MENU_FILE, "檔案(&F)"},
    {IDS_MENU_VIEW, "檢視(&V)"},
    {IDS_MENU_HELP, "幫助(&H)"},
    {ID_APP_EXIT, "退出(&E)"},
    {ID_VIEW_EXPLAIN, "轉換說明(&E)"},
    {ID_VIEW_CODE_TRANSLATE, "編碼轉換(&C)"},
    {ID_VIEW_GB_BIG5, "簡繁轉換(&G)"},
    {ID_VIEW_GB_BIG5_SETTING, "簡繁轉換設定"},
    {ID_VIEW_GBK_INTERNAL, "GBK編碼內簡繁轉換"},
    {ID_VIEW_TOOLBAR, "顯隱工具列(&T)"},
    {ID_VIEW_STATUS_BAR, "顯隱狀態列(&S)"},
    {ID_APP_ABOUT, "關於 Morvane(&A)..."},
};

// The first line repeats kVersionLine's text literally. Adjacent string literals are joined at
// compile time and cannot take a named array, so a version change must be made here, in the two
// Chinese help texts and in kVersionLine. The switches shown (/X with two code page numbers, /B,
// /G, /T, and /S and /D with quoted file names) are the ones the IDS_BATCH_* messages above
// describe. Keep the two in step when either changes.
constexpr char kHelpEnglish[] =
    "Morvane v2.2\r\n"
    "-> Translate txt between different character set\r\n"
    "-> View/Edit multi-language txt\r\n"
    "-> Translate txt between Chinese(PRC)GB and Chinese(Taiwan)BIG5\r\n"
    "\r\n"
    "Function introduction:\r\n"
    "1.Translate txt between different character set(Code1-unicode-Code2)\r\n"
    "2.Translate txt between GB and BIG5(GBK(Simplified)-GBK(Traditional)-unicode-BIG5)\r\n"
    "3.Use cmd line:\r\n"
    "[/X sCodePage dCodePage ] Translate txt between different character set\r\n"
    "[/B] GBK to BIG5\r\n"
    "[/G] BIG5 to GBK\r\n"
    "[/T] Use glossary table for GB-BIG5\r\n"
    "[/S \"File name\"] Source file\r\n"
    "[/D \"File name\"] Destination file\r\n"
    "Example:\r\n"
    "Chinese(PRC) to Japanese\r\n"
    "morvane /X 936 932 /S \"chinese.txt\" /D \"japanese.txt\" \r\n"
    "GB to BIG5 and use glossary table for GB-BIG5\r\n"
    "morvane /B /T /S \"gb2312.txt\" /D \"big5.txt\" \r\n"
    "BIG5 to GB\r\n"
    "morvane /G /S \"big5.txt\" /D \"gb2312.txt\" \r\n";

// Same lines in the same order as kHelpEnglish, with only the descriptions translated. The switch
// names, code page numbers and example commands stay as in English because they are typed exactly
// as shown. The version line is again a literal, not kVersionLine.
constexpr char kHelpSimplified[] = "Morvane v2.2\r\n"
                                   "→在不同字符集间转换编码\r\n"
                                   "→查看编辑多国语言文本\r\n"
                                   "→简繁转换\r\n"
                                   "\r\n"
                                   "功能简介：\r\n"
                                   "1、编码转换功能在不同字符集间转换编码(Code1-unicode-Code2)\r\n"
                                   "2、简繁转换功能(GBK简体-GBK繁体-unicode-BIG5)\r\n"
                                   "3、命令行使用方法：\r\n"
                                   "[/X sCodePage dCodePage ] 编码转换\r\n"
                                   "[/B] 简体中文转繁体中文\r\n"
                                   "[/G] 繁体中文转简体中文\r\n"
                                   "[/T] 使用简繁词汇对照表\r\n"
                                   "[/S \"文件名\"] 源文件\r\n"
                                   "[/D \"文件名\"] 目标文件\r\n"
                                   "例如：\r\n"
                                   "简体中文转换为日文\r\n"
                                   "morvane /X 936 932 /S \"chinese.txt\" /D \"japanese.txt\" \r\n"
                                   "简体中文转繁体中文并使用简繁词汇对照表\r\n"
                                   "morvane /B /T /S \"gb2312.txt\" /D \"big5.txt\" \r\n"
                                   "繁体中文转简体中文\r\n"
                                   "morvane /G /S \"big5.txt\" /D \"gb2312.txt\" \r\n";

// Reached as g_helpTexts[2]. It follows kHelpSimplified line for line with Traditional wording (檔名
// for 文件名, 指令行 for 命令行). The example commands and their ASCII file names stay unchanged, so all
// three help texts show the same commands.
constexpr char kHelpTraditional[] = "Morvane v2.2\r\n"
                                    "→在不同字元集間轉換編碼\r\n"
                                    "→檢視編輯多國語言文字\r\n"
                                    "→簡繁轉換\r\n"
                                    "\r\n"
                                    "功能簡介：\r\n"
                                    "1、編碼轉換功能在不同字元集間轉換編碼(Code1-unicode-Code2)\r\n"
                                    "2、簡繁轉換功能(GBK簡體-GBK繁體-unicode-BIG5)\r\n"
                                    "3、指令行使用方法：\r\n"
                                    "[/X sCodePage dCodePage ] 編碼轉換\r\n"
                                    "[/B] 簡體中文轉繁體中文\r\n"
                                    "[/G] 繁體中文轉簡體中文\r\n"
                                    "[/T] 使用簡繁詞彙對照表\r\n"
                                    "[/S \"檔名\"] 源檔案\r\n"
                                    "[/D \"檔名\"] 目標檔案\r\n"
                                    "例如：\r\n"
                                    "簡體中文轉換為日文\r\n"
                                    "morvane /X 936 932 /S \"chinese.txt\" /D \"japanese.txt\" \r\n"
                                    "簡體中文轉繁體中文並使用簡繁詞彙對照表\r\n"
                                    "morvane /B /T /S \"gb2312.txt\" /D \"big5.txt\" \r\n"
                                    "繁體中文轉簡體中文\r\n"
                                    "morvane /G /S \"big5.txt\" /D \"gb2312.txt\" \r\n";

} // namespace

// constinit: the application object reads these during static initialisation.
constinit const LangTable g_stringTables[3] = {
    {kStringsEnglish, static_cast<int>(std::size(kStringsEnglish))},
    {kStringsSimplified, static_cast<int>(std::size(kStringsSimplified))},
    {kStringsTraditional, static_cast<int>(std::size(kStringsTraditional))},
};

// Read only when the menu is relabelled; the Language pop-up has no rows on purpose, its
// labels read the same in every language.
constinit const LangTable g_menuTables[3] = {
    {kMenuEnglish, static_cast<int>(std::size(kMenuEnglish))},
    {kMenuSimplified, static_cast<int>(std::size(kMenuSimplified))},
    {kMenuTraditional, static_cast<int>(std::size(kMenuTraditional))},
};

// Shown in the Explain view and as the batch usage text. Lines end in CR LF because the
// text goes into multi-line edit panes as it is.
constinit const char* const g_helpTexts[3] = {kHelpEnglish, kHelpSimplified, kHelpTraditional};

} // namespace morvane
