// SPDX-License-Identifier: Apache-2.0
// The glossary settings view. The editor holds the whole of the user's file, so Save never
// drops lines, and Save replaces the file atomically in the user's config folder. The shipped
// phrases are never copied into it: they join the user's pairs when the glossary loads.
#include "views/glossary_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include <new>

#include "engine/codepage/codepage.h"
#include "engine/glossary/glossary.h"
#include "engine/glossary/glossary_location.h"
#include "engine/glossary/glossary_text.h"
#include "lang/string_ids.h"
#include "settings/settings_store.h"
#include "settings/shipped_glossary_setting.h"
#include "views/control_ids.h"
#include "views/dialog_seam.h"
#include "views/file_io.h"
#include "views/form_layout.h"
#include "views/glossary_load.h"
#include "views/pane_font.h"
#include "views/progress_run.h"
#include "views/review.h"
#include "views/text_pane.h"
#include "views/two_pane_view.h"
#include "views/ui_text.h"

namespace morvane {

namespace {

QString GlossaryFile() {
    return QString::fromStdString(GlossaryPath());
}

} // namespace

CGlossaryView::CGlossaryView(QWidget* parent) : CMorvaneViewBase(parent) {
    m_pCheck = new QCheckBox(this);
    m_pCheck->setObjectName(QLatin1String(kUseGlossaryBox));
    m_pSave = new QPushButton(this);
    m_pSave->setObjectName(QLatin1String(kGlossarySaveButton));
    m_pSave->setDefault(true);
    m_pSave->setEnabled(false);
    m_pCaption = MakeCaption(kGlossaryCaption, this);
    m_pEditor = new CTextPane(kCodePageGbk, this);
    m_pEditor->setObjectName(QLatin1String(kViewText));
    SetPaneFontReportOnce(m_pEditor, kCodePageGbk);
    m_pShippedCheck = new QCheckBox(this);
    m_pShippedCheck->setObjectName(QLatin1String(kUseShippedBox));
    m_pShowShipped = new QPushButton(this);
    m_pShowShipped->setObjectName(QLatin1String(kShowShippedButton));
    m_pShowShipped->setCheckable(true);
    m_pShipped = new CTextPane(kCodePageGbk, this);
    m_pShipped->setReadOnly(true);
    m_pShipped->hide();
    SetPaneFontReportOnce(m_pShipped, kCodePageGbk);

    connect(m_pCheck, &QCheckBox::clicked, this, [this] { OnUseGlossary(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSaveGlossary(); });
    connect(m_pShippedCheck, &QCheckBox::clicked, this, [this] { OnUseShipped(); });
    connect(m_pShowShipped, &QPushButton::clicked, this, [this] { OnShowShipped(); });
    connect(m_pEditor, &CTextPane::edited, this, [this] { OnGlossaryTextChange(); });
    connect(&m_load, &QFutureWatcherBase::finished, this, [this] { OnGlossaryLoaded(); });
    setFocusProxy(m_pEditor);
    Relabel();
    SetGlossaryAdder(
        [this](const QString& simplified, const QString& traditional, bool toTraditional) {
            return AddPair(simplified, traditional, toTraditional);
        },
        this);
}

CGlossaryView::~CGlossaryView() {
    ClearGlossaryAdder(this);
    FinishGlossaryLoad();
}

bool CGlossaryView::MayClose() {
    if (!m_bModified)
        return true;
    switch (Dialogs().saveChanges(window(), LangText(IDS_SAVE_GLOSSARY_CHANGES))) {
    case CDialogSeam::SaveChoice::kSave:
        OnSaveGlossary();
        return !m_bModified;
    case CDialogSeam::SaveChoice::kDiscard:
        return true;
    default:
        return false;
    }
}

bool CGlossaryView::AddPair(const QString& simplified, const QString& traditional,
                            bool toTraditional) {
    FinishLoad();
    const QString line = simplified + QLatin1Char(toTraditional ? '>' : '<') + traditional;
    if (m_nTooLongLines > 0)
        return appendToFile(line);
    if (m_pEditor->isReadOnly())
        return false;
    QTextCursor end(m_pEditor->document());
    end.movePosition(QTextCursor::End);
    // One undo step in the editor, on a line of its own.
    end.beginEditBlock();
    if (end.block().length() > 1)
        end.insertText(QStringLiteral("\n"));
    end.insertText(line);
    end.endEditBlock();
    OnSaveGlossary();
    if (m_bModified) {
        Dialogs().warning(window(), LangText(IDS_REVIEW_NOT_ADDED));
        return false;
    }
    return true;
}

void CGlossaryView::OnInitialUpdate() {
    m_bUseGlossary = ReadGlossarySwitch();
    m_pCheck->setChecked(m_bUseGlossary);
    m_pShippedCheck->setChecked(ReadShippedGlossarySwitch());

    // The glossary the conversions use: the user's pairs over the shipped ones; the editor
    // gets the user's file alone.
    m_bLoading = true;
    m_nTooLongLines = 0;
    m_pEditor->setReadOnly(true);
    ShowEditorNote();
    m_bModified = false;
    m_pSave->setEnabled(false);
    m_load.setFuture(StartGlossaryLoad(PaneLayoutOf(m_pEditor)));
}

void CGlossaryView::FinishLoad() {
    m_load.waitForFinished();
    // The watcher's signal may still be on its way: show the result now, once.
    OnGlossaryLoaded();
}

void CGlossaryView::OnGlossaryLoaded() {
    if (!m_bLoading)
        return;
    m_bLoading = false;
    const std::shared_ptr<CGlossaryFile> file = m_load.future().result();
    if (file->tooManyLines) {
        // Nothing to edit, so nothing Save could write back short.
        m_tooLongFile = file->path;
        m_nTooLongLines = file->lines;
    } else {
        m_pEditor->setReadOnly(false);
        if (!file->error.isEmpty())
            Dialogs().warning(window(), ReadErrorText(file->path, file->error));
        else if (file->exists) {
            // A UTF-8 file is edited and saved as UTF-8: GBK lacks some of its characters.
            if (file->codePage != m_pEditor->codePage())
                m_pEditor->setCodePage(file->codePage);
            m_pEditor->setBytes(file->bytes, std::move(file->text));
        }
    }
    // The editor keeps its own copy.
    file->bytes = Bytes();
    ShowEditorNote();
    m_bModified = false;
    m_pSave->setEnabled(false);
}

void CGlossaryView::Relabel() {
    m_pCaption->setText(LangText(IDS_LABEL_GLOSSARY));
    m_pCheck->setText(LangText(IDS_USE_GLOSSARY));
    m_pSave->setText(LangText(IDS_GLOSSARY_SAVE));
    m_pShippedCheck->setText(LangText(IDS_USE_SHIPPED_GLOSSARY));
    m_pShowShipped->setText(LangText(IDS_SHOW_SHIPPED_GLOSSARY));
    ShowEditorNote();
}

void CGlossaryView::ShowEditorNote() {
    QString note;
    if (m_bLoading) {
        note = LangText(IDS_PROGRESS_LOADING);
    } else if (m_nTooLongLines > 0) {
        note = LangText(IDS_GLOSSARY_TOO_LONG)
                   .replace(QLatin1String("%s"), QDir::toNativeSeparators(m_tooLongFile))
                   .replace(QLatin1String("%d"), QString::number(m_nTooLongLines));
    }
    m_pEditor->setPlaceholderText(note);
}

void CGlossaryView::OnSelectAll() {
    if (QApplication::focusWidget() == m_pEditor)
        m_pEditor->selectAll();
}

void CGlossaryView::OnUseGlossary() {
    m_bUseGlossary = m_pCheck->isChecked();
    if (!WriteSettingInt32("GBTAB", m_bUseGlossary ? 1 : 0)) {
        if (const SettingsRefusal why = SettingsWriteRefusal(); why != SettingsRefusal::kNone)
            Dialogs().warning(window(), SettingsRefusalText(why));
    }
}

void CGlossaryView::OnUseShipped() {
    if (!WriteSettingInt32(kShippedGlossarySetting, m_pShippedCheck->isChecked() ? 1 : 0)) {
        if (const SettingsRefusal why = SettingsWriteRefusal(); why != SettingsRefusal::kNone)
            Dialogs().warning(window(), SettingsRefusalText(why));
    }
    // Conversions wait for this load; the editor is not its business.
    StartGlossaryLoad(PaneLayoutOf(m_pEditor));
}

void CGlossaryView::OnShowShipped() {
    const bool show = m_pShowShipped->isChecked();
    if (show && m_pShipped->bytes().empty()) {
        std::string bytes, error;
        if (const std::string path = ShippedGlossaryPath();
            !path.empty() && !ReadGlossaryFile(path, bytes, &error))
            Dialogs().warning(window(), QString::fromStdString(error));
        if (IsUtf8Glossary(bytes))
            m_pShipped->setCodePage(kCodePageUtf8);
        m_pShipped->setBytes(bytes);
    }
    m_pShipped->setVisible(show);
    m_pEditor->setVisible(!show);
}

void CGlossaryView::OnGlossaryTextChange() {
    if (m_bModified)
        return;
    m_bModified = true;
    m_pSave->setEnabled(true);
}

void CGlossaryView::OnSaveGlossary() {
    const QString path = GlossaryFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const CPaneSource source = m_pEditor->source();
    const GlossaryLoad load = CurrentGlossaryLoad();
    bool written = false;
    bool saved = false;
    QString reason;
    RunWithProgress(window(), LangText(IDS_PROGRESS_SAVING), [&](const ProgressReport& report) {
        Bytes bytes;
        if (!AwaitGlossaryLoad(load, report) || !MakePaneBytes(source, bytes, report))
            return false;
        // From here on the run goes to its end, cancelled or not: the file is being replaced.
        written = true;
        saved = WriteFileAtomically(path, bytes, reason);
        // The file on disk is what the conversions use, saved or not.
        g_glossary.Clear();
        try {
            g_glossary.Load(ReadShippedGlossarySwitch());
            for (std::uint32_t direction : {GLOSSARY_TO_SIMPLIFIED, GLOSSARY_TO_TRADITIONAL})
                g_glossary.PreparedIndex(direction);
        } catch (const std::bad_alloc&) {
            g_glossary.Clear(); // no glossary rather than half of one
        }
        return true;
    });
    if (!written)
        return;
    if (!saved) {
        // Save stays available: the text in the editor is not on disk.
        Dialogs().warning(window(), SaveErrorText(path, reason));
        return;
    }
    m_bModified = false;
    m_pSave->setEnabled(false);
}

bool CGlossaryView::appendToFile(const QString& line) {
    // Too long for the editor: the line goes at the end of the user's own file, in its
    // encoding; the shipped pairs stay where they are.
    Bytes bytes;
    QString reason;
    const QString path = GlossaryFile();
    if (QFileInfo::exists(path) && !ReadFileBytes(path, bytes, reason)) {
        Dialogs().warning(window(), ReadErrorText(path, reason));
        return false;
    }
    QByteArray utf8 = line.toUtf8();
    Bytes added(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (!IsUtf8Glossary(bytes))
        ConvertCodePage(added, kCodePageUtf8, kCodePageGbk);
    if (!bytes.empty() && bytes.back() != '\n')
        bytes += "\r\n";
    bytes += added;
    bytes += "\r\n";
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!WriteFileAtomically(path, bytes, reason)) {
        Dialogs().warning(window(), SaveErrorText(path, reason));
        return false;
    }
    FinishGlossaryLoad();
    g_glossary.Clear();
    g_glossary.Load(ReadShippedGlossarySwitch());
    m_tooLongFile = path;
    ShowEditorNote();
    return true;
}

void CGlossaryView::resizeEvent(QResizeEvent* event) {
    CMorvaneViewBase::resizeEvent(event);
    const OnePaneRects r = ComputeOnePaneLayout(width(), height(), m_pCaption->height());
    m_pCaption->setGeometry(r.caption);
    m_pEditor->setGeometry(r.pane);
    m_pShipped->setGeometry(r.pane);
    m_pCheck->setGeometry(r.check);
    m_pSave->setGeometry(r.save);
    m_pShippedCheck->setGeometry(r.secondCheck);
    m_pShowShipped->setGeometry(r.wideButton);
}

} // namespace morvane
