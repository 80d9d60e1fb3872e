#include "PreferencesDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UiPrompts.h"
#include "zide/FileAssociations.h"

namespace zide {

namespace {

#if defined(_WIN32)
const char* const kQscName = "qsc.exe";
const char* const kEditorName = "sgm.exe";
const char* const kExecutables = "Executables|*.exe";
#else
const char* const kQscName = "qsc";
const char* const kEditorName = "sgm";
const char* const kExecutables = "Executables|*";
#endif

} // namespace

TPreferencesForm::TPreferencesForm(QWidget* parent, const QString& program)
    : QDialog(parent), programPath(program) {
    setWindowTitle("Zelmar VYR: Preferences");
    resize(734, 450);
    setMinimumWidth(700);
    setFixedHeight(450);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout();
    Tree = new QTreeWidget(this);
    Tree->setHeaderHidden(true);
    for (const char* n : {"Environment", "File associations", "IDE Settings"})
        Tree->addTopLevelItem(new QTreeWidgetItem({n}));
    Tree->setMaximumWidth(180);
    body->addWidget(Tree);
    Pages = new QStackedWidget(this);
    body->addWidget(Pages, 1);
    layout->addLayout(body);

    auto* general = new QGroupBox(" General ");
    Pages->addWidget(general);

    auto* env = new QGroupBox("Environment Settings");
    auto* grid = new QGridLayout(env);
    struct PathRow {
        const char* label;
        QLineEdit** edit;
        QString filter;
        QString required;
    } rows[] = {
        {"Compiler Path (qsc.exe)", &EditCompiler,
         QString("q-compiler|%1|%2").arg(kQscName, kExecutables), kQscName},
        {"Database Editor to use for .dbc files (sgm.exe)", &EditDatabaseEditor,
         QString("Database editor|%1|%2").arg(kEditorName, kExecutables), kEditorName},
        {"Path to Zelmar Ostrel SDK Help (ostrel.chm)", &EditManual,
         "Zelmar Ostrel SDK Help|ostrel.chm|HTML Help Files|*.chm", "ostrel.chm"},
    };
    int r = 0;
    for (const PathRow& row : rows) {
        grid->addWidget(new QLabel(row.label), r++, 0, 1, 2);
        *row.edit = new QLineEdit();
        grid->addWidget(*row.edit, r, 0);
        auto* browse = new QPushButton("Browse...");
        grid->addWidget(browse, r++, 1);
        QLineEdit* edit = *row.edit;
        QString filter = row.filter, required = row.required;
        connect(browse, &QPushButton::clicked, this,
                [this, edit, filter, required] { Browse(edit, filter, required); });
    }
    Pages->addWidget(env);

    auto* assoc = new QGroupBox("Extensions");
    auto* al = new QVBoxLayout(assoc);
    AssocProjects = new QCheckBox("Zelmar q Projects (.qprj)");
    AssocSources = new QCheckBox("Zelmar q Programs (.q)");
    AssocContainers = new QCheckBox("Compiled q Programs (.qxe)");
    for (QCheckBox* b : {AssocProjects, AssocSources, AssocContainers}) {
        b->setChecked(true);
        al->addWidget(b);
    }
    Pages->addWidget(assoc);

    auto* ide = new QGroupBox("IDE Settings");
    auto* il = new QVBoxLayout(ide);
    UseAutocomplete = new QCheckBox("Use autocomplete");
    SubscribeErrors = new QCheckBox("Subscribe to error messages");
    SubscribeDebug =
        new QCheckBox("Subscribe to debug messages (Requires firmware with debugging activated)");
    for (QCheckBox* b : {UseAutocomplete, SubscribeErrors, SubscribeDebug})
        il->addWidget(b);
    Pages->addWidget(ide);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton("OK");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TPreferencesForm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { ShowPage(item->text(0)); });
    connect(Tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (Tree->selectedItems().size() == 1)
            ShowPage(Tree->selectedItems().first()->text(0));
    });
}

void TPreferencesForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Pages->setCurrentIndex(0);
    Tree->expandAll();
}

void TPreferencesForm::ShowPage(const QString& name) {
    if (name == "Environment")
        Pages->setCurrentIndex(1);
    else if (name == "File associations")
        Pages->setCurrentIndex(2);
    else if (name == "IDE Settings")
        Pages->setCurrentIndex(3);
}

void TPreferencesForm::Browse(QLineEdit* edit, const QString& filter, const QString& required) {
    TFileDialogRequest request;
    request.title = "Open file";
    request.filter = filter;
    request.initialDir = initial_dir;
    while (true) {
        QString chosen = Prompts().FileDialog(this, request);
        if (chosen.isEmpty())
            return;
        if (QFileInfo(chosen).fileName() == required) {
            edit->setText(chosen);
            return;
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
    }
}

void TPreferencesForm::OkClick() {
    if (AssocSources->isChecked() || AssocProjects->isChecked() || AssocContainers->isChecked())
        RegisterFileAssociations(
            programPath.toLocal8Bit().toStdString(), AssocSources->isChecked(),
            AssocProjects->isChecked(), AssocContainers->isChecked(), [this](const std::string& m) {
                Prompts().Message(this, TMsgKind::Error, QString::fromLocal8Bit(m.c_str()));
            });
    accept();
}

} // namespace zide
