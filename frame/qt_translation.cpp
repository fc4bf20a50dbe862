// SPDX-License-Identifier: Apache-2.0
// Qt's shipped catalogues (Debian's qt6-translations-l10n), swapped on a language switch.
#include "frame/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace morvane {

namespace {

// Keeps at most one Qt translator installed: the static here owns it, and InstallQtTranslation
// removes and frees the old one before loading the next.
std::unique_ptr<QTranslator>& Installed() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

} // namespace

bool InstallQtTranslation(int language) {
    std::unique_ptr<QTranslator>& installed = Installed();
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    // Language 0, or any other number, leaves no translator installed, so Qt shows English; that
    // counts as success.
    if (language != 1 && language != 2)
        return true;
    auto translator = std::make_unique<QTranslator>();
    const QString name =
        language == 1 ? QStringLiteral("qtbase_zh_CN") : QStringLiteral("qtbase_zh_TW");
    // A failed load leaves no translator at all, since the old one was already removed.
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

} // namespace morvane
