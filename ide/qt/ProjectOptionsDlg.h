// The Project Options dialog: the compiler options, the slot, the comment and
// the output folder of the active project.
#pragma once
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace zide {

class TZmProject;

class TProjectOptionsForm : public QDialog {
    Q_OBJECT
  public:
    TProjectOptionsForm(QWidget* parent, const TZmProject& project);
    // Stores every field back into the project.
    void StoreInto(TZmProject& project) const;

    QCheckBox* Verbose;
    QCheckBox* IncludeSource;
    QCheckBox* Encrypt;
    QLabel* KeyLabel;
    QLineEdit* Key;
    QComboBox* Slot;
    QLineEdit* Comment;
    QLineEdit* OutputDir;
};

} // namespace zide
