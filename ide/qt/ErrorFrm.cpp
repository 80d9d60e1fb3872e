#include "ErrorFrm.h"

#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "UiPrompts.h"
#include "zide/HelpFiles.h"

namespace zide {

namespace {

QTextEdit* field(const QStringList& lines, QWidget* parent) {
    auto* e = new QTextEdit(parent);
    e->setReadOnly(true);
    e->setFrameShape(QFrame::NoFrame);
    e->setFont(QFont("Tahoma"));
    e->setPlainText(lines.join("\n"));
    QTextCursor c(e->document());
    c.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(centred);
    e->setMinimumHeight(24 * (lines.size() > 0 ? int(lines.size()) : 1) + 8);
    return e;
}

QStringList toList(const std::vector<std::string>& v) {
    QStringList l;
    for (const std::string& s : v)
        l << QString::fromLocal8Bit(s.c_str());
    return l;
}

} // namespace

TErrorRpt::TErrorRpt(const TErrorReport& report, QWidget* parent) : QDialog(parent) {
    setWindowTitle(kErrorReportCaption);
    setModal(true);
    HelpFile = QString::fromLocal8Bit(report.HelpLocation.c_str());
    HelpTopicFunc = QString::fromLocal8Bit(report.FuncName.c_str());
    HelpTopicRetVal = QString::fromLocal8Bit(report.RetValue.c_str());

    auto* layout = new QVBoxLayout(this);
    EditErrorMsg = field(toList(report.ErrorMsg), this);
    layout->addWidget(EditErrorMsg);
    ToggleExtInfo = new QPushButton("More details", this);
    layout->addWidget(ToggleExtInfo);

    GroupExtInfo = new QGroupBox(this);
    auto* grid = new QGridLayout(GroupExtInfo);
    grid->addWidget(new QLabel("A call to Ostrel failed!", GroupExtInfo), 0, 0, 1, 3);
    EditFunction = field({HelpTopicFunc}, GroupExtInfo);
    EditParams = field(toList(report.Params), GroupExtInfo);
    EditRetVal = field({HelpTopicRetVal}, GroupExtInfo);
    struct Row {
        const char* label;
        QTextEdit* edit;
        QString* topic;
    } rows[] = {{"Function:", EditFunction, &HelpTopicFunc},
                {"Parameters:", EditParams, &HelpTopicFunc},
                {"Return Value:", EditRetVal, &HelpTopicRetVal}};
    int r = 1;
    for (const Row& row : rows) {
        grid->addWidget(new QLabel(row.label, GroupExtInfo), r, 0);
        grid->addWidget(row.edit, r, 1);
        auto* what = new QPushButton("What's this?", GroupExtInfo);
        what->setObjectName(QString("WhatsThis%1").arg(r));
        QString* topic = row.topic;
        connect(what, &QPushButton::clicked, this, [this, topic] { LookUp(*topic); });
        grid->addWidget(what, r, 2);
        contextMenuFor(row.edit, *row.topic);
        ++r;
    }
    GroupExtInfo->setVisible(false);
    layout->addWidget(GroupExtInfo);

    connect(ToggleExtInfo, &QPushButton::clicked, this, [this] {
        bool show = !GroupExtInfo->isVisible();
        GroupExtInfo->setVisible(show);
        ToggleExtInfo->setText(show ? "Hide details" : "More details");
        adjustSize();
    });
    adjustSize();
}

void TErrorRpt::contextMenuFor(QTextEdit* edit, const QString& topic) {
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QTextEdit::customContextMenuRequested, this, [this, edit, topic](QPoint at) {
        QMenu menu(this);
        QAction* a = menu.addAction("What's this?");
        connect(a, &QAction::triggered, this, [this, topic] { LookUp(topic); });
        menu.exec(edit->mapToGlobal(at));
    });
}

void TErrorRpt::LookUp(const QString& topic) {
    if (!QFile::exists(HelpFile)) {
        Prompts().Message(this, TMsgKind::Information, kErrorReportHelpMissing);
        return;
    }
    ShowHelpKeyword(HelpFile.toLocal8Bit().toStdString(), topic.toLocal8Bit().toStdString());
}

} // namespace zide
