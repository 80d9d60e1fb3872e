// The Preferences dialog: the paths of the compiler, the database editor and
// the SDK help, code completion, the two message subscriptions and the file
// associations.
#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;

namespace zide {

class TPreferencesForm : public QDialog {
    Q_OBJECT
  public:
    explicit TPreferencesForm(QWidget* parent, const QString& programPath);

    QString initial_dir;
    QString programPath; // what the file associations start

    QTreeWidget* Tree;
    QStackedWidget* Pages;
    QLineEdit* EditCompiler;
    QLineEdit* EditDatabaseEditor;
    QLineEdit* EditManual;
    QCheckBox* AssocProjects;
    QCheckBox* AssocSources;
    QCheckBox* AssocContainers;
    QCheckBox* UseAutocomplete;
    QCheckBox* SubscribeErrors;
    QCheckBox* SubscribeDebug;

    // "Browse...": asks again until the chosen file has the required name.
    void Browse(QLineEdit* edit, const QString& filter, const QString& required);
    void ShowPage(const QString& name);
    // "OK": the associations when at least one box is ticked, then close.
    void OkClick();

  protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace zide
