#include "ZmEditor.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTabWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include "QLexer.h"

namespace zide {

TZmEditor::TZmEditor(QTabWidget* APageControl, const TEditorSettings& settings, const QString& Name)
    : PageControl(APageControl) {
    Tab = new QWidget();
    auto* layout = new QVBoxLayout(Tab);
    layout->setContentsMargins(0, 0, 0, 0);
    View = new QsciScintilla(Tab);
    layout->addWidget(View);
    View->setUtf8(true);
    View->setLexer(new TQLexer(View));
    View->setTabWidth(2);
    View->setIndentationWidth(2);
    View->setAutoIndent(true);
    View->setCaretLineVisible(true);
    View->setFolding(QsciScintilla::BoxedTreeFoldStyle);
    View->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    View->setMarginLineNumbers(0, true);
    View->setMarginWidth(0, "00000");
    View->setAutoCompletionCaseSensitivity(true);
    View->setAutoCompletionShowSingle(true);
    ApplySettings(settings);
    PageControl->addTab(Tab, QString());
    PageControl->setCurrentWidget(Tab);
    if (!Name.isEmpty()) {
        Filename = Name;
        Load();
    }
    UpdateCaption();
    View->setFocus();
}

TZmEditor::~TZmEditor() {
    int i = PageControl->indexOf(Tab);
    if (i >= 0)
        PageControl->removeTab(i);
    delete Tab;
}

bool TZmEditor::isModified() const {
    return View->isModified();
}

bool TZmEditor::Load() {
    QFile f(Filename);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    View->setText(QString::fromUtf8(f.readAll()));
    View->setModified(false);
    UpdateCaption();
    return true;
}

bool TZmEditor::WriteFile(const QString& path) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(View->text().toUtf8());
    if (!f.commit())
        return false;
    View->setModified(false);
    return true;
}

QString TZmEditor::Caption() const {
    if (Filename.isEmpty())
        return isModified() ? "<Unsaved>" : "<New>";
    return QFileInfo(Filename).fileName() + (isModified() ? "*" : "");
}

void TZmEditor::UpdateCaption() {
    int i = PageControl->indexOf(Tab);
    if (i >= 0)
        PageControl->setTabText(i, Caption());
}

void TZmEditor::ApplySettings(const TEditorSettings& settings) {
    if (settings.autocomplete) {
        View->setAutoCompletionSource(QsciScintilla::AcsDocument);
        View->setAutoCompletionThreshold(3);
    } else {
        View->setAutoCompletionSource(QsciScintilla::AcsNone);
        View->setAutoCompletionThreshold(-1);
    }
}

} // namespace zide
