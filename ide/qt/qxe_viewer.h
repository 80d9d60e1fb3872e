// The container inspector: details of a compiled container and its source,
// deciphered with a typed key.
#pragma once
#include <QDialog>

#include "zide/QxeViewer.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

namespace zide {

class TViewQXEForm : public QDialog {
    Q_OBJECT
  public:
    explicit TViewQXEForm(QWidget* parent = nullptr);

    int OpenQxeFile(const QString& filename);
    void Decrypt(const QString& pwd);
    // "Decryption...": asks for the key, starting with the one typed last.
    void AskKeyAndDecrypt();
    QString GetSelectionAsText() const;
    QString CopySelection() const;
    QString CopyAllText() const;
    void SelectAll();
    // Search and Find Next of the main window while the inspector is active.
    void Search();
    void FindNext();

    TQxeViewerModel Model;
    QTabWidget* PageControl;
    QTreeWidget* ListViewData;
    QTextEdit* RichEditSource;
    QLabel* StatusPanel1;
    QLabel* StatusPanel2;
    QPushButton* DecryptButton;
    QCheckBox* Decrypted;
    QString SearchText;
    bool WholeWord = false;
    bool MatchCase = false;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void showModel();
    bool find();
};

} // namespace zide
