// The error report window: what failed in plain words and, under "More
// details", the channel-library function, its parameters and the library's
// text for the status, with "What's this?" lookups in the SDK help.
#pragma once
#include <QDialog>

#include "zide/ErrorFrm.h"

class QPushButton;
class QGroupBox;
class QTextEdit;

namespace zide {

class TErrorRpt : public QDialog {
    Q_OBJECT
  public:
    TErrorRpt(const TErrorReport& report, QWidget* parent = nullptr);

    QString HelpTopicFunc;
    QString HelpTopicRetVal;
    QString HelpFile;

    QTextEdit* EditErrorMsg;
    QTextEdit* EditFunction;
    QTextEdit* EditParams;
    QTextEdit* EditRetVal;
    QPushButton* ToggleExtInfo;
    QGroupBox* GroupExtInfo;

    // "What's this?" for a topic: the help file opened for the keyword, or
    // the information message when the file is missing.
    void LookUp(const QString& topic);

  private:
    void contextMenuFor(QTextEdit* edit, const QString& topic);
};

} // namespace zide
