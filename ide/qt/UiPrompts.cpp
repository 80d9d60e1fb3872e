#include "UiPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>

namespace zide {

namespace {

class QtPrompts : public TUiPrompts {
  public:
    void Message(QWidget* parent, TMsgKind kind, const QString& text) override {
        QMessageBox box(icon(kind), QApplication::applicationName(), text, QMessageBox::Ok, parent);
        box.exec();
    }
    TAnswer Question(QWidget* parent, TMsgKind kind, const QString& text,
                     bool withCancel) override {
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
        if (withCancel)
            buttons |= QMessageBox::Cancel;
        QMessageBox box(icon(kind), QApplication::applicationName(), text, buttons, parent);
        switch (box.exec()) {
        case QMessageBox::Yes:
            return TAnswer::Yes;
        case QMessageBox::No:
            return TAnswer::No;
        default:
            return TAnswer::Cancel;
        }
    }
    QString FileDialog(QWidget* parent, const TFileDialogRequest& r) override {
        QFileDialog dialog(parent, r.title);
        dialog.setNameFilter(QtFilter(r.filter));
        dialog.setDefaultSuffix(r.defaultExt);
        QString dir = r.initialDir;
        if (!r.fileName.isEmpty()) {
            QFileInfo info(r.fileName);
            if (!info.path().isEmpty() && info.path() != ".")
                dir = info.path();
            dialog.selectFile(info.fileName());
        }
        if (!dir.isEmpty())
            dialog.setDirectory(dir);
        if (r.save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
        } else {
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    }
    bool InputBox(QWidget* parent, const QString& title, const QString& prompt,
                  QString& text) override {
        bool ok = false;
        QString answer = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, text, &ok);
        if (ok)
            text = answer;
        return ok;
    }
    void About(QWidget* parent, const QString& title, const QString& text) override {
        QMessageBox::about(parent, title, text);
    }
    void Beep() override { QApplication::beep(); }

  private:
    static QMessageBox::Icon icon(TMsgKind kind) {
        switch (kind) {
        case TMsgKind::Information:
            return QMessageBox::Information;
        case TMsgKind::Warning:
            return QMessageBox::Warning;
        case TMsgKind::Error:
            return QMessageBox::Critical;
        default:
            return QMessageBox::NoIcon;
        }
    }
};

QtPrompts& qtPrompts() {
    static QtPrompts p;
    return p;
}

TUiPrompts* installed = nullptr;

} // namespace

TUiPrompts& Prompts() {
    return installed ? *installed : qtPrompts();
}

void SetPrompts(TUiPrompts* prompts) {
    installed = prompts;
}

QString QtFilter(const QString& filter) {
    QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

} // namespace zide
