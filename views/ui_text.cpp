// SPDX-License-Identifier: Apache-2.0
// Interface texts for Qt widgets. The file messages are the window's own: the shared tables
// have no text that names a file and a reason.
#include "views/ui_text.h"

#include <QDir>

#include "lang/lang.h"
#include "lang/string_ids.h"

namespace morvane {

namespace {

// One text per value of Language(); %1 takes the path and %2 the reason.
const char* const kReadError[3] = {
    "Cannot read the file \"%1\":\n%2",
    "无法读取文件 \"%1\"：\n%2",
    "無法讀取檔案 \"%1\"：\n%2",
};

const char* const kSaveError[3] = {
    "Cannot save the file \"%1\":\n%2\nThe file was left as it was.",
    "无法保存文件 \"%1\"：\n%2\n原文件保持不变。",
    "無法儲存檔案 \"%1\"：\n%2\n原檔案保持不變。",
};

// Any language index outside 0 to 2 falls back to the first table entry.
int Language() {
    return g_nLanguage >= 0 && g_nLanguage < 3 ? g_nLanguage : 0;
}

} // namespace

// The tables hold UTF-8. An id with no row gives an empty string.
QString LangText(std::uint32_t id) {
    const char* text = GetLangString(id);
    return text ? QString::fromUtf8(text) : QString();
}

// Returns the text before the first LF, or the whole text when it has no LF. "Open\nOpens a file"
// gives "Open".
QString StatusPart(std::uint32_t id) {
    return LangText(id).section(QLatin1Char('\n'), 0, 0);
}

// Returns everything after the first LF, later LFs included. A text with no LF gives an empty
// string.
QString TipPart(std::uint32_t id) {
    return LangText(id).section(QLatin1Char('\n'), 1);
}

// The two-argument arg fills %1 and %2 in one pass, so a "%2" inside the path is not replaced by
// the reason.
QString ReadErrorText(const QString& path, const QString& reason) {
    return QString::fromUtf8(kReadError[Language()]).arg(QDir::toNativeSeparators(path), reason);
}

QString SaveErrorText(const QString& path, const QString& reason) {
    return QString::fromUtf8(kSaveError[Language()]).arg(QDir::toNativeSeparators(path), reason);
}

// kLink picks one text and any other reason picks the not-owned text. Every "%s" in it becomes the
// file's path.
QString SettingsRefusalText(SettingsRefusal why) {
    const QString path = QDir::toNativeSeparators(QString::fromStdString(SettingsFilePath()));
    const std::uint32_t id =
        why == SettingsRefusal::kLink ? IDS_SETTINGS_LINK : IDS_SETTINGS_NOT_OWNED;
    return LangText(id).replace(QLatin1String("%s"), path);
}

} // namespace morvane
