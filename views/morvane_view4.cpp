// SPDX-License-Identifier: Apache-2.0
// The glossary settings view. The editor holds the whole file, so Save never drops lines,
// and Save replaces the file atomically in the user's config folder.
#include "views/morvane_view4.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <new>

#include "engine/codepage/codepage.h"
#include "engine/glossary/glossary.h"
#include "engine/glossary/glossary_location.h"
#include "lang/string_ids.h"
#include "settings/settings_store.h"
#include "views/dialog_seam.h"
#include "views/file_io.h"
#include "views/form_layout.h"
#include "views/glossary_load.h"
#include "views/pane_font.h"
#include "views/progress_run.h"
#include "views/text_pane.h"
#include "views/two_pane_view.h"
#include "views/ui_text.h"

namespace morvane {

namespace {

QString GlossaryFile() {
    return QString::fromStdString(GlossaryPath());
}

} // namespace

CMorvaneView4::CMorvaneView4(QWidget* parent) : CMorvaneViewBase(parent) {
    m_pCheck = new QCheckBox(this);
    m_pCheck->setObjectName(QStringLiteral("1023"));
    m_pSave = new QPushButton(this);
    m_pSave->setObjectName(QStringLiteral("1022"));
    m_pSave->setDefault(true);
    m_pSave->setEnabled(false);
    m_pCaption = MakeCaption("1021", this);
    m_pEditor = new CTextPane(kCodePageGbk, this);
    m_pEditor->setObjectName(QStringLiteral("1002"));
    SetPaneFontReportOnce(m_pEditor, kCodePageGbk);

    connect(m_pCheck, &QCheckBox::clicked, this, [this] { OnUseGlossary(); });
    connect(m_pSave, &QPushButton::clicked, this, [this] { OnSaveGlossary(); });
    connect(m_pEditor, &CTextPane::edited, this, [this] { OnGlossaryTextChange(); });
    connect(&m_load, &QFutureWatcherBase::finished, this, [this] { OnGlossaryLoaded(); });
    setFocusProxy(m_pEditor);
    Relabel();
}

CMorvaneView4::~CMorvaneView4() {
    FinishGlossaryLoad();
}

void CMorvaneView4::OnInitialUpdate() {
    m_bUseGlossary = ReadGlossarySwitch();
    m_pCheck->setChecked(m_bUseGlossary);

    // The glossary the conversions use: the user's, or until there is one the shipped one,
    // which Save then copies into the user's file with the edits.
    m_bLoading = true;
    m_nTooLongLines = 0;
    m_pEditor->setReadOnly(true);
    ShowEditorNote();
    m_bModified = false;
    m_pSave->setEnabled(false);
    m_load.setFuture(StartGlossaryLoad(PaneLayoutOf(m_pEditor)));
}

void CMorvaneView4::FinishLoad() {
    m_load.waitForFinished();
    // The watcher's signal may still be on its way: show the result now, once.
    OnGlossaryLoaded();
}

void CMorvaneView4::OnGlossaryLoaded() {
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
        else if (file->exists)
            m_pEditor->setBytes(file->bytes, std::move(file->text));
    }
    // The editor keeps its own copy.
    file->bytes = Bytes();
    ShowEditorNote();
    m_bModified = false;
    m_pSave->setEnabled(false);
}

void CMorvaneView4::Relabel() {
    m_pCaption->setText(LangText(IDS_LABEL_GLOSSARY));
    m_pCheck->setText(LangText(IDS_USE_GLOSSARY));
    m_pSave->setText(LangText(IDS_GLOSSARY_SAVE));
    ShowEditorNote();
}

void CMorvaneView4::ShowEditorNote() {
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

void CMorvaneView4::OnSelectAll() {
    if (QApplication::focusWidget() == m_pEditor)
        m_pEditor->selectAll();
}

void CMorvaneView4::OnUseGlossary() {
    m_bUseGlossary = m_pCheck->isChecked();
    if (!WriteSettingInt32("GBTAB", m_bUseGlossary ? 1 : 0)) {
        if (const SettingsRefusal why = SettingsWriteRefusal(); why != SettingsRefusal::kNone)
            Dialogs().warning(window(), SettingsRefusalText(why));
    }
}

void CMorvaneView4::OnGlossaryTextChange() {
    if (m_bModified)
        return;
    m_bModified = true;
    m_pSave->setEnabled(true);
}

void CMorvaneView4::OnSaveGlossary() {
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
            g_glossary.Load();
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

void CMorvaneView4::resizeEvent(QResizeEvent* event) {
    CMorvaneViewBase::resizeEvent(event);
    const OnePaneRects r = ComputeOnePaneLayout(width(), height(), m_pCaption->height());
    m_pCaption->setGeometry(r.caption);
    m_pEditor->setGeometry(r.pane);
    m_pCheck->setGeometry(r.check);
    m_pSave->setGeometry(r.save);
}

} // namespace morvane
