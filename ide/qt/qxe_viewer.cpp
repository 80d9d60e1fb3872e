#include "qxe_viewer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UiPrompts.h"

namespace zide {

namespace {

QString local(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

} // namespace

TViewQXEForm::TViewQXEForm(QWidget* parent) : QDialog(parent) {
    setWindowTitle(kQxeInspectorCaption);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    resize(855, 631);
    setMinimumSize(600, 600);
    auto* layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    ListViewData = new QTreeWidget();
    ListViewData->setColumnCount(2);
    ListViewData->setHeaderHidden(true);
    ListViewData->setRootIsDecorated(false);
    ListViewData->setColumnWidth(0, 120);
    ListViewData->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewData->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PageControl->addTab(ListViewData, "Details");
    RichEditSource = new QTextEdit();
    RichEditSource->setReadOnly(true);
    RichEditSource->setFont(QFont("Courier New"));
    RichEditSource->setLineWrapMode(QTextEdit::NoWrap);
    PageControl->addTab(RichEditSource, "Source");
    layout->addWidget(PageControl);
    auto* bottom = new QHBoxLayout();
    DecryptButton = new QPushButton("Decryption...", this);
    Decrypted = new QCheckBox("Decrypted", this);
    Decrypted->setVisible(false);
    bottom->addWidget(DecryptButton);
    bottom->addWidget(Decrypted);
    bottom->addStretch();
    StatusPanel1 = new QLabel(this);
    StatusPanel1->setFixedWidth(150);
    StatusPanel2 = new QLabel(this);
    bottom->addWidget(StatusPanel1);
    bottom->addWidget(StatusPanel2, 1);
    layout->addLayout(bottom);

    auto* copyAll = new QAction("Copy All", this);
    connect(copyAll, &QAction::triggered, this, [this] {
        QString text = CopyAllText();
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
    });
    ListViewData->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListViewData->addAction(copyAll);
    RichEditSource->setContextMenuPolicy(Qt::ActionsContextMenu);
    RichEditSource->addAction(copyAll);
    connect(DecryptButton, &QPushButton::clicked, this, &TViewQXEForm::AskKeyAndDecrypt);
}

void TViewQXEForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    PageControl->setCurrentIndex(0);
}

int TViewQXEForm::OpenQxeFile(const QString& filename) {
    int result = Model.OpenQxeFile(filename.toLocal8Bit().toStdString());
    StatusPanel2->setText(local(Model.StatusText()));
    if (result == -2)
        return result;
    showModel();
    if (result == 0) {
        setWindowTitle(local(Model.Caption()));
        Decrypted->setChecked(Model.Decrypted());
    }
    return result;
}

void TViewQXEForm::showModel() {
    RichEditSource->setPlainText(local(Model.SourceText()));
    ListViewData->clear();
    for (const auto& row : Model.Rows())
        ListViewData->addTopLevelItem(new QTreeWidgetItem({local(row.first), local(row.second)}));
}

void TViewQXEForm::Decrypt(const QString& pwd) {
    std::string error;
    if (!Model.Decrypt(pwd.toLocal8Bit().toStdString(), &error)) {
        Prompts().Message(this, TMsgKind::Error, local(error));
        return;
    }
    RichEditSource->setPlainText(local(Model.SourceText()));
}

void TViewQXEForm::AskKeyAndDecrypt() {
    QString key = local(Model.EncryptionStr());
    if (Prompts().InputBox(this, "Decryption Key", "Enter Symmetric Key For Decryption", key))
        Decrypt(key);
}

QString TViewQXEForm::GetSelectionAsText() const {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < ListViewData->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListViewData->topLevelItem(i);
        if (item->isSelected())
            rows.push_back({item->text(0).toLocal8Bit().toStdString(),
                            item->text(1).toLocal8Bit().toStdString()});
    }
    return local(RowsAsText(rows));
}

QString TViewQXEForm::CopySelection() const {
    if (PageControl->currentWidget() == RichEditSource)
        return RichEditSource->textCursor().selectedText().replace(QChar(0x2029), "\r\n");
    return GetSelectionAsText();
}

QString TViewQXEForm::CopyAllText() const {
    if (PageControl->currentWidget() == RichEditSource)
        return RichEditSource->toPlainText();
    return local(Model.InfoText());
}

void TViewQXEForm::SelectAll() {
    if (PageControl->currentWidget() == RichEditSource)
        RichEditSource->selectAll();
    else
        ListViewData->selectAll();
}

void TViewQXEForm::Search() {
    QString text = RichEditSource->textCursor().selectedText();
    if (text.isEmpty())
        text = SearchText;
    if (!Prompts().InputBox(this, "Find", "Find what:", text))
        return;
    SearchText = text;
    FindNext();
}

void TViewQXEForm::FindNext() {
    if (PageControl->currentWidget() != RichEditSource || SearchText.isEmpty())
        return;
    if (!find())
        Prompts().Beep();
}

bool TViewQXEForm::find() {
    QTextDocument::FindFlags flags;
    if (WholeWord)
        flags |= QTextDocument::FindWholeWords;
    if (MatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    QTextCursor from = RichEditSource->textCursor();
    from.setPosition(from.hasSelection() ? from.selectionEnd() : 0);
    QTextCursor hit = RichEditSource->document()->find(SearchText, from, flags);
    if (hit.isNull())
        return false;
    RichEditSource->setTextCursor(hit);
    RichEditSource->setFocus();
    return true;
}

} // namespace zide
