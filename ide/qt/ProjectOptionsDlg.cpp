#include "ProjectOptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "zide/Global.h"
#include "zide/ZmProject.h"

namespace zide {

namespace {

QString local(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}
std::string bytes(const QString& s) {
    return s.toLocal8Bit().toStdString();
}

} // namespace

TProjectOptionsForm::TProjectOptionsForm(QWidget* parent, const TZmProject& p) : QDialog(parent) {
    setWindowTitle("Zelmar VYR: " + local(p.ProjFilename) + "  -  Project Options");
    resize(750, 448);
    setMinimumSize(750, 448);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout();
    auto* tree = new QTreeWidget(this);
    tree->setHeaderHidden(true);
    tree->addTopLevelItem(new QTreeWidgetItem({"Compiler"}));
    tree->setMaximumWidth(160);
    body->addWidget(tree);
    auto* page = new QWidget(this);
    auto* pl = new QVBoxLayout(page);
    pl->addWidget(new QLabel("Project Compiler Options"));
    auto* group = new QGroupBox(" Compiler Options ");
    auto* form = new QFormLayout(group);
    Verbose = new QCheckBox("Verbose Output");
    IncludeSource = new QCheckBox("Include Source Code (will include source code in .qxe-file)");
    Encrypt = new QCheckBox("Encrypt Program");
    form->addRow(Verbose);
    form->addRow(IncludeSource);
    form->addRow(Encrypt);
    KeyLabel = new QLabel("Custom Key:");
    Key = new QLineEdit();
    Key->setPlaceholderText("Optional Custom Symmetric Key");
    form->addRow(KeyLabel, Key);
    Slot = new QComboBox();
    Slot->addItems({"Slot 0", "Slot 1", "Slot 2", "Slot 3"});
    form->addRow("Default Slot", Slot);
    Comment = new QLineEdit();
    form->addRow("Comment", Comment);
    OutputDir = new QLineEdit();
    form->addRow("Output directory", OutputDir);
    pl->addWidget(group);
    pl->addStretch();
    body->addWidget(page, 1);
    layout->addLayout(body);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    Verbose->setChecked(p.ProjCmpOptVerbose);
    IncludeSource->setChecked(p.ProjCmpOptIncSrc);
    Encrypt->setChecked(p.ProjCmpOptEncrypt);
    Key->setText(local(p.ProjCmpOptEncKey));
    Slot->setCurrentIndex(p.ProjHwSlot >= 0 && p.ProjHwSlot < 4 ? p.ProjHwSlot : -1);
    Comment->setText(local(p.ProjComment));
    OutputDir->setText(local(p.ProjOutputPath));
    auto keyEnabling = [this] {
        KeyLabel->setEnabled(Encrypt->isChecked());
        Key->setEnabled(Encrypt->isChecked());
    };
    keyEnabling();
    connect(Encrypt, &QCheckBox::clicked, this, keyEnabling);
}

void TProjectOptionsForm::StoreInto(TZmProject& p) const {
    p.ProjCmpOptVerbose = Verbose->isChecked();
    p.ProjCmpOptIncSrc = IncludeSource->isChecked();
    p.ProjCmpOptEncrypt = Encrypt->isChecked();
    p.ProjCmpOptEncKey = bytes(Key->text());
    p.ProjHwSlot = Slot->currentIndex();
    p.ProjComment = bytes(Comment->text());
    p.ProjOutputPath = ExcludeTrailingPathDelimiter(bytes(OutputDir->text()));
}

} // namespace zide
