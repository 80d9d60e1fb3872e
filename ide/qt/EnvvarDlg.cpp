#include "EnvvarDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UiPrompts.h"
#include "zide/ZmProject.h"

namespace zide {

namespace {

QString local(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}

char decimalSeparator() {
    QString p = QLocale().decimalPoint();
    return p.size() == 1 && p[0].unicode() < 0x80 ? static_cast<char>(p[0].unicode()) : '.';
}

} // namespace

TEnvvarForm::TEnvvarForm(QWidget* parent, IChannelLibrary& library, TZmProject& project,
                         const int32_t* hnd)
    : QDialog(parent) {
    setWindowTitle(kEnvvarWindowCaption);
    setWindowFlags(Qt::Window | Qt::WindowCloseButtonHint);
    resize(650, 390);
    setMinimumSize(650, 200);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(new QLabel("Envvar Name", this));
    EditEnvvarName = new QLineEdit(this);
    top->addWidget(EditEnvvarName);
    AddButton = new QPushButton("Add Envvar", this);
    AddButton->setEnabled(false);
    top->addWidget(AddButton);
    AutoRefresh = new QCheckBox("Auto Refresh", this);
    top->addWidget(AutoRefresh);
    RefreshButton = new QPushButton("Refresh", this);
    top->addWidget(RefreshButton);
    layout->addLayout(top);

    ListView1 = new QTreeWidget(this);
    ListView1->setHeaderLabels({"Envvar Name", "Type", "Value"});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSortingEnabled(false);
    ListView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ListView1->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(ListView1);

    DetailsPanel = new QWidget(this);
    auto* details = new QHBoxLayout(DetailsPanel);
    details->addWidget(new QLabel("Name", DetailsPanel));
    DetailsName = new QLineEdit(DetailsPanel);
    DetailsName->setEnabled(false);
    details->addWidget(DetailsName);
    details->addWidget(new QLabel("Type", DetailsPanel));
    DetailsType = new QLineEdit(DetailsPanel);
    DetailsType->setEnabled(false);
    details->addWidget(DetailsType);
    details->addWidget(new QLabel("New Value", DetailsPanel));
    Edit3EnvvarDetailsValue = new QLineEdit(DetailsPanel);
    details->addWidget(Edit3EnvvarDetailsValue);
    SetValueButton = new QPushButton("Set Value", DetailsPanel);
    details->addWidget(SetValueButton);
    RemoveButton = new QPushButton("Remove", DetailsPanel);
    details->addWidget(RemoveButton);
    DetailsPanel->setVisible(false);
    layout->addWidget(DetailsPanel);

    MenuRemove = new QAction("Remove", this);
    MenuRefresh = new QAction("Refresh", this);
    MenuRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    MenuRefresh->setShortcutContext(Qt::WindowShortcut);
    MenuToggleAutoRefresh = new QAction("Toggle Auto Refresh", this);
    ListView1->addAction(MenuRemove);
    ListView1->addAction(MenuRefresh);
    ListView1->addAction(MenuToggleAutoRefresh);
    addAction(MenuRefresh);
    MenuRemove->setEnabled(false);

    connect(EditEnvvarName, &QLineEdit::textChanged, this,
            [this](const QString& t) { AddButton->setEnabled(!t.isEmpty()); });
    connect(EditEnvvarName, &QLineEdit::returnPressed, this, &TEnvvarForm::AddEnvvar);
    connect(AddButton, &QPushButton::clicked, this, &TEnvvarForm::AddEnvvar);
    connect(RefreshButton, &QPushButton::clicked, this, &TEnvvarForm::Refresh);
    connect(MenuRefresh, &QAction::triggered, this, &TEnvvarForm::Refresh);
    connect(AutoRefresh, &QCheckBox::clicked, this, &TEnvvarForm::ToggleAutoRefresh);
    connect(MenuToggleAutoRefresh, &QAction::triggered, this, &TEnvvarForm::ToggleAutoRefresh);
    connect(SetValueButton, &QPushButton::clicked, this, &TEnvvarForm::SetValue);
    connect(Edit3EnvvarDetailsValue, &QLineEdit::returnPressed, this, &TEnvvarForm::SetValue);
    connect(RemoveButton, &QPushButton::clicked, this, &TEnvvarForm::RemoveSelected);
    connect(MenuRemove, &QAction::triggered, this, &TEnvvarForm::RemoveSelected);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this, &TEnvvarForm::selectionChanged);

    control_ = std::make_unique<TEnvvarControl>(library, project, hnd, *this, decimalSeparator());
    FillEnvvarList();
}

TEnvvarForm::~TEnvvarForm() {
    // The callback goes before the window's controls do.
    control_.reset();
}

void TEnvvarForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Refresh();
}

void TEnvvarForm::ShowError(const std::string& text) {
    Prompts().Message(this, TMsgKind::Error, local(text));
}

void TEnvvarForm::ShowInfo(const std::string& text) {
    Prompts().Message(this, TMsgKind::Information, local(text));
}

void TEnvvarForm::FillEnvvarList() {
    ListView1->clear();
    for (const auto& [name, rec] : control_ ? control_->Envvar().GetDict() : TZmEnvvar::Dict())
        ListView1->addTopLevelItem(
            new QTreeWidgetItem({local(name), local(rec.eType), local(rec.eValue)}));
}

void TEnvvarForm::SetOnlineControls(bool enabled) {
    RefreshButton->setEnabled(enabled);
    AutoRefresh->setEnabled(enabled);
    SetValueButton->setEnabled(enabled);
    MenuToggleAutoRefresh->setEnabled(enabled);
    MenuRefresh->setEnabled(enabled);
}

void TEnvvarForm::SetAutoRefreshChecked(bool checked) {
    QSignalBlocker block(AutoRefresh);
    AutoRefresh->setChecked(checked);
}

void TEnvvarForm::PostToWindow(std::function<void()> task) {
    // Queued on this window: dropped by Qt when the window is gone first.
    QMetaObject::invokeMethod(
        this, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void TEnvvarForm::Refresh() {
    if (control_)
        control_->Refresh();
}

void TEnvvarForm::AddEnvvar() {
    if (control_->Add(EditEnvvarName->text().toLocal8Bit().toStdString()))
        DetailsPanel->setVisible(false);
    EditEnvvarName->clear();
}

void TEnvvarForm::SetValue() {
    if (!control_->Online())
        return;
    std::string value = Edit3EnvvarDetailsValue->text().toLocal8Bit().toStdString();
    control_->SetValue(DetailsName->text().toLocal8Bit().toStdString(),
                       DetailsType->text().toLocal8Bit().toStdString(), value);
    Edit3EnvvarDetailsValue->setText(local(value));
    Edit3EnvvarDetailsValue->setFocus();
    Edit3EnvvarDetailsValue->selectAll();
}

void TEnvvarForm::RemoveSelected() {
    QString name;
    if (DetailsPanel->isVisible())
        name = DetailsName->text();
    else if (!ListView1->selectedItems().isEmpty())
        name = ListView1->selectedItems().first()->text(0);
    if (name.isEmpty())
        return;
    control_->Remove(name.toLocal8Bit().toStdString());
    DetailsPanel->setVisible(false);
}

void TEnvvarForm::ToggleAutoRefresh() {
    control_->ToggleAutoRefresh();
    SetAutoRefreshChecked(control_->CallbackEnabled());
}

void TEnvvarForm::selectionChanged() {
    QList<QTreeWidgetItem*> sel = ListView1->selectedItems();
    MenuRemove->setEnabled(!sel.isEmpty());
    if (sel.isEmpty()) {
        DetailsPanel->setVisible(false);
        return;
    }
    DetailsName->setText(sel.first()->text(0));
    DetailsType->setText(sel.first()->text(1));
    Edit3EnvvarDetailsValue->setText(sel.first()->text(2));
    DetailsPanel->setVisible(true);
    Edit3EnvvarDetailsValue->setFocus();
    Edit3EnvvarDetailsValue->selectAll();
}

QLineEdit* TEnvvarForm::focusedEdit() const {
    if (EditEnvvarName->hasFocus())
        return EditEnvvarName;
    if (Edit3EnvvarDetailsValue->hasFocus())
        return Edit3EnvvarDetailsValue;
    return nullptr;
}

void TEnvvarForm::SelectAll() {
    if (QLineEdit* e = focusedEdit())
        e->selectAll();
}

QString TEnvvarForm::CopySelection() {
    QLineEdit* e = focusedEdit();
    return e ? e->selectedText() : QString();
}

QString TEnvvarForm::CutSelection() {
    QString text = CopySelection();
    DeleteSelected();
    return text;
}

void TEnvvarForm::DeleteSelected() {
    QLineEdit* e = focusedEdit();
    if (e && e->hasSelectedText())
        e->del();
}

void TEnvvarForm::Paste(const QString& text) {
    if (QLineEdit* e = focusedEdit())
        e->insert(text);
}

} // namespace zide
