// The main window of the environment: editor tabs, project tree, build
// output, device output, the device selector and the online indicator, with
// the menus and actions that start every command.
#pragma once
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <vector>

#include "ZmEditor.h"
#include "zide/DeviceSession.h"
#include "zide/Settings.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace zide {

class IChannelLibrary;
class TEnvvarForm;
class TMRUFiles;
class TViewQXEForm;
class TZmProject;

extern const char* const kApplicationTitle; // "Zelmar VYR"

class TZmIDEForm : public QMainWindow, public IDeviceView {
    Q_OBJECT
  public:
    // args: the program's arguments after its name.
    TZmIDEForm(IChannelLibrary& library, const QStringList& args = {});
    ~TZmIDEForm() override;

    // The start-up sequence; run when the window is first shown.
    void FormShow();
    void OpenFile(const QString& path);
    void LoadSettings();
    void SaveSettings();
    void ShowPane(QWidget* panel, QWidget* splitter, bool visible);

    // Compiler runner and build output.
    int Compile();
    void ColorBuildOutput();
    void OutputRichEditClick();

    // Project.
    void setActiveProject(std::unique_ptr<TZmProject> project);
    void UpdateProjectTree();
    bool SaveProjectTo(bool asNew);
    void ShowProjectOptions();
    QString NodeFile(const QTreeWidgetItem* node) const;

    // Editors.
    TZmEditor* NewEditor(const QString& name = QString());
    TZmEditor* OpenEditor(const QString& filename);
    TZmEditor* FindEditor(const QString& filename) const;
    bool SaveEditor(TZmEditor* editor);
    bool SaveEditorAs(TZmEditor* editor);
    bool RemoveEditor(TZmEditor* editor);
    void CloseEditor(TZmEditor* editor = nullptr);
    void CloseAll();
    void SaveAll();
    void FileSave();
    void FileSaveAs();

    // Edit and Search commands.
    void EditCopy();
    void EditCut();
    void EditPaste();
    void EditDelete();
    void EditSelectAll();
    void EditUndo();
    void EditRedo();
    void SearchFind();
    void SearchFindNext();

    void RunPreferences();
    void ToggleEnvvarWindow();
    void ViewQxeFile();
    void HelpVyr();
    void HelpManual();
    void HelpSdk();
    void About();
    QString AboutVersionText() const;
    void SendKey();
    void UpdateDeviceOutputButtons();
    QString DeviceOutputCopyText() const;

    // The state the Parts name.
    TIdeSettings FSettings;
    std::unique_ptr<TDeviceSession> Session;
    std::unique_ptr<TZmProject> FProject;
    std::vector<std::unique_ptr<TZmEditor>> FEditors;
    TZmEditor* FCurrentEditor = nullptr;
    TEditorSettings FTemplate;
    std::unique_ptr<TMRUFiles> FMruFiles;
    TEnvvarForm* FenvvarDlg = nullptr;
    TViewQXEForm* FviewQxeForm = nullptr;

    // Controls.
    QToolBar* ToolBar1 = nullptr;
    QAction* ToolButtonRunScript = nullptr;
    QComboBox* ComboBoxInterfaces = nullptr;
    QAction* RescanAction = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QSplitter* MainSplitter = nullptr;
    QSplitter* VerticalSplitter = nullptr;
    QWidget* LeftPane = nullptr;
    QTabWidget* MainPageControl = nullptr;
    QWidget* PanelRight = nullptr;
    QTreeWidget* TreeViewProject = nullptr;
    QTabWidget* BottomPageControl = nullptr;
    QTextEdit* OutputRichEdit = nullptr;
    QTreeWidget* ListView1DeviceOutput = nullptr;
    QAction* ToolbtnsubscrErr = nullptr;
    QAction* ToolbtnAutoscroll = nullptr;
    QAction* ToolbtnClear = nullptr;
    QToolButton* ToolbtnSlots = nullptr;
    QMenu* SlotPopup = nullptr;
    QLineEdit* SendKeyEdit = nullptr;
    QCheckBox* SendKeyDirect = nullptr;
    QPushButton* SendKeyButton = nullptr;
    QLabel* StatusPanels[3] = {};
    QTimer* Timer1 = nullptr;
    QMenu* OpenRecentMenu = nullptr;
    QMenu* TreePopup = nullptr;

    // Actions, by their captions.
    QAction *ActNew = nullptr, *ActOpen = nullptr, *ActSave = nullptr, *ActSaveAs = nullptr,
            *ActSaveAll = nullptr, *ActClose = nullptr, *ActCloseAll = nullptr,
            *ActPreferences = nullptr, *ActExit = nullptr;
    QAction *ActUndo = nullptr, *ActRedo = nullptr, *ActCut = nullptr, *ActCopy = nullptr,
            *ActPaste = nullptr, *ActDelete = nullptr, *ActSelectAll = nullptr,
            *ActReplace = nullptr;
    QAction *ActSearch = nullptr, *ActFindNext = nullptr;
    QAction *ActNewProject = nullptr, *ActOpenProject = nullptr, *ActSaveProject = nullptr,
            *ActSaveProjectAs = nullptr, *ActAddDatabase = nullptr, *ActRemoveDatabase = nullptr,
            *ActViewQxe = nullptr, *ActProjectOptions = nullptr, *ActSetLogicalName = nullptr,
            *ActTreeOpen = nullptr;
    QAction *ActCompile = nullptr, *ActDownload = nullptr, *ActRun = nullptr, *ActStop = nullptr,
            *ActGoOnline = nullptr, *ActGoOffline = nullptr;
    QAction *ActToggleLeft = nullptr, *ActToggleRight = nullptr, *ActToggleLower = nullptr,
            *ActToggleEnvvar = nullptr, *ActToggleQxeViewer = nullptr;
    QAction *ActHelpVyr = nullptr, *ActHelpManual = nullptr, *ActHelpSdk = nullptr,
            *ActAbout = nullptr;

    // IDeviceView
    void InterfacesChanged() override;
    void SetStatusSerial(const std::string& text) override;
    void DeviceAccessChanged() override;
    void ShowErrorReport(const TErrorReport& report) override;
    void ActivateDeviceOutputPage() override;
    void EnvvarMarkOnline(bool online) override;
    void UpdateOutputButtons() override { UpdateDeviceOutputButtons(); }
    int ProjectSlot() override;
    std::string ContainerPath() override;
    void AddOutputRow(const TDeviceOutputRow& row) override;
    int OutputRowCount() override;
    void ScrollOutputToEnd() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildActions();
    void buildMenus();
    void buildLayout();
    void buildTreePopup();
    void addDatabase();
    void removeDatabase();
    void setLogicalName();
    void treeContextMenu(const QPoint& at);
    void setBuildOutput(const QString& text);
    bool compilerTakesOutputOption(std::string* error = nullptr) const;
    void recreateEnvvarWindow(bool show);
    void rebuildRecentMenu(const std::vector<std::string>& captions);
    void currentTabChanged(int index);

    IChannelLibrary& lib_;
    QStringList args_;
    bool shown_ = false;
    QTreeWidgetItem* FTreeNodeHighlight = nullptr;
};

} // namespace zide
