// The environment-variable window: the project's variables with type and
// value, refreshed on request or when the device reports a change.
#pragma once
#include <QDialog>
#include <memory>

#include "zide/EnvvarControl.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace zide {

class IChannelLibrary;
class TZmProject;

class TEnvvarForm : public QDialog, public IEnvvarView {
    Q_OBJECT
  public:
    // The window of a project; hnd points at the main window's channel handle.
    TEnvvarForm(QWidget* parent, IChannelLibrary& library, TZmProject& project, const int32_t* hnd);
    ~TEnvvarForm() override;

    void MarkOnline() { control_->MarkOnline(); }
    void MarkOffline() { control_->MarkOffline(); }
    TEnvvarControl& Control() { return *control_; }

    // The main window's Edit commands, on the name or value edit with the focus.
    void SelectAll();
    QString CopySelection();
    QString CutSelection();
    void DeleteSelected();
    void Paste(const QString& text);

    // IEnvvarView
    void ShowError(const std::string& text) override;
    void ShowInfo(const std::string& text) override;
    void FillEnvvarList() override;
    void SetOnlineControls(bool enabled) override;
    void SetAutoRefreshChecked(bool checked) override;
    void PostToWindow(std::function<void()> task) override;

    QLineEdit* EditEnvvarName;
    QPushButton* AddButton;
    QCheckBox* AutoRefresh;
    QPushButton* RefreshButton;
    QTreeWidget* ListView1;
    QWidget* DetailsPanel;
    QLineEdit* DetailsName;
    QLineEdit* DetailsType;
    QLineEdit* Edit3EnvvarDetailsValue;
    QPushButton* SetValueButton;
    QPushButton* RemoveButton;
    QAction* MenuRemove;
    QAction* MenuRefresh;
    QAction* MenuToggleAutoRefresh;

    void Refresh();
    void AddEnvvar();
    void SetValue();
    void RemoveSelected();
    void ToggleAutoRefresh();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLineEdit* focusedEdit() const;
    void selectionChanged();

    std::unique_ptr<TEnvvarControl> control_;
};

} // namespace zide
