#include "ZmIDEMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include "EnvvarDlg.h"
#include "ErrorFrm.h"
#include "PreferencesDlg.h"
#include "ProjectOptionsDlg.h"
#include "UiPrompts.h"
#include "qxe_viewer.h"
#include "zide/BuildOutput.h"
#include "zide/ChannelLibrary.h"
#include "zide/CompilerCommand.h"
#include "zide/CompilerRunner.h"
#include "zide/FileVersion.h"
#include "zide/Global.h"
#include "zide/HelpFiles.h"
#include "zide/IncludeScan.h"
#include "zide/MessageLocation.h"
#include "zide/MruFiles.h"
#include "zide/ZmProject.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/process.h"

namespace zide {

const char* const kApplicationTitle = "Zelmar VYR";

namespace {

QString local(const std::string& s) {
    return QString::fromLocal8Bit(s.c_str());
}
std::string bytes(const QString& s) {
    return s.toLocal8Bit().toStdString();
}

constexpr int kImageRole = Qt::UserRole + 1;

QIcon treeIcon(int image) {
    QStyle* st = QApplication::style();
    switch (image) {
    case 0:
        return st->standardIcon(QStyle::SP_DirIcon);
    case 1:
        return st->standardIcon(QStyle::SP_FileIcon);
    case 2:
        return st->standardIcon(QStyle::SP_DriveHDIcon);
    default:
        return st->standardIcon(QStyle::SP_MessageBoxWarning);
    }
}

QTreeWidgetItem* node(QTreeWidgetItem* parent, const QString& text, int image) {
    auto* item = new QTreeWidgetItem(parent, {text});
    item->setIcon(0, treeIcon(image));
    item->setData(0, kImageRole, image);
    return item;
}

} // namespace

TZmIDEForm::TZmIDEForm(IChannelLibrary& library, const QStringList& args)
    : lib_(library), args_(args) {
    setWindowTitle(kApplicationTitle);
    resize(1060, 825);
    setMinimumSize(720, 576);
    Session = std::make_unique<TDeviceSession>(lib_, FSettings, *this);
    buildActions();
    buildLayout();
    buildMenus();
    buildTreePopup();
    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, [this] { Session->Timer1Timer(); });
}

TZmIDEForm::~TZmIDEForm() {
    Timer1->stop();
    delete FenvvarDlg;
    FenvvarDlg = nullptr;
    FEditors.clear();
}

// ---------------------------------------------------------------- building

void TZmIDEForm::buildActions() {
    auto act = [this](const char* text, QKeySequence key = QKeySequence()) {
        auto* a = new QAction(text, this);
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        return a;
    };
    ActNew = act("New", QKeySequence(Qt::CTRL | Qt::Key_N));
    ActOpen = act("Open", QKeySequence(Qt::CTRL | Qt::Key_O));
    ActSave = act("Save", QKeySequence(Qt::CTRL | Qt::Key_S));
    ActSaveAs = act("Save As");
    ActSaveAll = act("Save All");
    ActClose = act("Close");
    ActCloseAll = act("Close All");
    ActPreferences = act("Preferences...", QKeySequence(Qt::CTRL | Qt::Key_P));
    ActExit = act("E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q));
    ActUndo = act("&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActRedo = act("Redo", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z));
    ActCut = act("&Cut", QKeySequence(Qt::CTRL | Qt::Key_X));
    ActCopy = act("&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    ActPaste = act("&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    ActDelete = act("&Delete");
    ActSelectAll = act("Select All", QKeySequence(Qt::CTRL | Qt::Key_A));
    ActReplace = act("Replace", QKeySequence(Qt::CTRL | Qt::Key_R));
    ActSearch = act("Search", QKeySequence(Qt::CTRL | Qt::Key_F));
    ActFindNext = act("Find Next", QKeySequence(Qt::Key_F3));
    ActNewProject = act("&New Project");
    ActOpenProject = act("&Open Project...");
    ActSaveProject = act("&Save Project");
    ActSaveProject->setVisible(false);
    ActSaveProjectAs = act("Save Project &As...");
    ActAddDatabase = act("&Add Database");
    ActRemoveDatabase = act("&Remove Database");
    ActSetLogicalName = act("&Set Logical Name");
    ActSetLogicalName->setEnabled(false);
    ActTreeOpen = act("&Open");
    ActViewQxe = act("&View .qxe-file");
    ActProjectOptions = act("Project O&ptions...");
    ActCompile = act("&Compile", QKeySequence(Qt::Key_F9));
    ActDownload = act("&Download");
    ActDownload->setEnabled(false);
    ActRun = act("&Run");
    ActStop = act("&Stop");
    ActGoOnline = act("Go O&nline");
    ActGoOffline = act("Go O&ffline");
    ActToggleLeft = act("Toggle Left Pane");
    ActToggleLeft->setVisible(false);
    ActToggleRight = act("Toggle Right Pane");
    ActToggleRight->setVisible(false);
    ActToggleLower = act("Toggle Lower Pane", QKeySequence(Qt::Key_F7));
    ActToggleEnvvar = act("Toggle Envvar Window", QKeySequence(Qt::Key_F8));
    ActToggleQxeViewer = act("Toggle .qxe Viewer");
    ActToggleQxeViewer->setVisible(false);
    ActHelpVyr = act("&Open The Zelmar VYR Help", QKeySequence(Qt::Key_F1));
    ActHelpManual = act("Open The Zelmar &q Language Manual");
    ActHelpSdk = act("Open The Zelmar &Ostrel SDK Help");
    ActAbout = act("&About");

    connect(ActNew, &QAction::triggered, this, [this] { NewEditor(); });
    connect(ActOpen, &QAction::triggered, this, [this] {
        TFileDialogRequest r;
        r.filter = "Zelmar q program|*.q|Compiled q program|*.qxe|Zelmar q project|*.qprj|All "
                   "files|*.*";
        QString f = Prompts().FileDialog(this, r);
        if (!f.isEmpty())
            OpenFile(f);
    });
    connect(ActSave, &QAction::triggered, this, &TZmIDEForm::FileSave);
    connect(ActSaveAs, &QAction::triggered, this, &TZmIDEForm::FileSaveAs);
    connect(ActSaveAll, &QAction::triggered, this, &TZmIDEForm::SaveAll);
    connect(ActClose, &QAction::triggered, this, [this] { CloseEditor(); });
    connect(ActCloseAll, &QAction::triggered, this, &TZmIDEForm::CloseAll);
    connect(ActPreferences, &QAction::triggered, this, &TZmIDEForm::RunPreferences);
    connect(ActExit, &QAction::triggered, this, &QWidget::close);
    connect(ActUndo, &QAction::triggered, this, &TZmIDEForm::EditUndo);
    connect(ActRedo, &QAction::triggered, this, &TZmIDEForm::EditRedo);
    connect(ActCut, &QAction::triggered, this, &TZmIDEForm::EditCut);
    connect(ActCopy, &QAction::triggered, this, &TZmIDEForm::EditCopy);
    connect(ActPaste, &QAction::triggered, this, &TZmIDEForm::EditPaste);
    connect(ActDelete, &QAction::triggered, this, &TZmIDEForm::EditDelete);
    connect(ActSelectAll, &QAction::triggered, this, &TZmIDEForm::EditSelectAll);
    connect(ActReplace, &QAction::triggered, this, [this] {
        // The editor's own replace: the search text is asked, then the replacement.
        if (!FCurrentEditor)
            return;
        QString find = FCurrentEditor->View->selectedText(), with;
        if (!Prompts().InputBox(this, "Replace", "Search for:", find) || find.isEmpty() ||
            !Prompts().InputBox(this, "Replace", "Replace with:", with))
            return;
        QsciScintilla* v = FCurrentEditor->View;
        if (v->findFirst(find, false, true, false, true, true, 0, 0)) {
            v->replace(with);
            while (v->findNext())
                v->replace(with);
        }
    });
    connect(ActSearch, &QAction::triggered, this, &TZmIDEForm::SearchFind);
    connect(ActFindNext, &QAction::triggered, this, &TZmIDEForm::SearchFindNext);
    connect(ActNewProject, &QAction::triggered, this,
            [this] { setActiveProject(std::make_unique<TZmProject>()); });
    connect(ActOpenProject, &QAction::triggered, this, [this] {
        TFileDialogRequest r;
        r.filter = "Vyr project files|*.qprj";
        r.defaultExt = "qprj";
        QString f = Prompts().FileDialog(this, r);
        if (!f.isEmpty())
            OpenFile(f);
    });
    connect(ActSaveProject, &QAction::triggered, this, [this] { SaveProjectTo(false); });
    connect(ActSaveProjectAs, &QAction::triggered, this, [this] { SaveProjectTo(true); });
    connect(ActAddDatabase, &QAction::triggered, this, &TZmIDEForm::addDatabase);
    connect(ActRemoveDatabase, &QAction::triggered, this, &TZmIDEForm::removeDatabase);
    connect(ActSetLogicalName, &QAction::triggered, this, &TZmIDEForm::setLogicalName);
    connect(ActTreeOpen, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* n = TreeViewProject->currentItem())
            OpenFile(NodeFile(n));
    });
    connect(ActViewQxe, &QAction::triggered, this, &TZmIDEForm::ViewQxeFile);
    connect(ActProjectOptions, &QAction::triggered, this, &TZmIDEForm::ShowProjectOptions);
    connect(ActCompile, &QAction::triggered, this, [this] { Compile(); });
    connect(ActDownload, &QAction::triggered, this, [this] { Session->DownloadProgram(); });
    connect(ActRun, &QAction::triggered, this, [this] { Session->Run(); });
    connect(ActStop, &QAction::triggered, this, [this] { Session->Stop(true); });
    connect(ActGoOnline, &QAction::triggered, this, [this] { Session->ToggleOnline(); });
    connect(ActGoOffline, &QAction::triggered, this, [this] { Session->ToggleOnline(); });
    connect(ActToggleLeft, &QAction::triggered, this,
            [this] { ShowPane(LeftPane, nullptr, !LeftPane->isVisible()); });
    connect(ActToggleLower, &QAction::triggered, this,
            [this] { ShowPane(BottomPageControl, nullptr, !BottomPageControl->isVisible()); });
    connect(ActToggleEnvvar, &QAction::triggered, this, &TZmIDEForm::ToggleEnvvarWindow);
    connect(ActToggleQxeViewer, &QAction::triggered, this, [this] {
        if (!FviewQxeForm)
            FviewQxeForm = new TViewQXEForm(this);
        FviewQxeForm->setVisible(!FviewQxeForm->isVisible());
    });
    connect(ActHelpVyr, &QAction::triggered, this, &TZmIDEForm::HelpVyr);
    connect(ActHelpManual, &QAction::triggered, this, &TZmIDEForm::HelpManual);
    connect(ActHelpSdk, &QAction::triggered, this, &TZmIDEForm::HelpSdk);
    connect(ActAbout, &QAction::triggered, this, &TZmIDEForm::About);
}

void TZmIDEForm::buildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addActions({ActNew, ActOpen, ActSave, ActSaveAs, ActSaveAll, ActClose, ActCloseAll});
    file->addSeparator();
    file->addAction(ActPreferences);
    file->addSeparator();
    file->addAction(ActExit);
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addActions({ActUndo, ActRedo});
    edit->addSeparator();
    edit->addActions({ActCut, ActCopy, ActPaste, ActDelete, ActSelectAll});
    QMenu* search = menuBar()->addMenu("&Search");
    search->addActions({ActSearch, ActFindNext});
    QMenu* project = menuBar()->addMenu("&Project");
    project->addActions({ActNewProject, ActOpenProject});
    OpenRecentMenu = project->addMenu("Open &Recent");
    project->addActions({ActSaveProject, ActSaveProjectAs});
    project->addSeparator();
    project->addActions({ActAddDatabase, ActRemoveDatabase});
    project->addSeparator();
    project->addActions({ActViewQxe, ActProjectOptions});
    QMenu* run = menuBar()->addMenu("&Run");
    run->addActions({ActCompile, ActDownload, ActRun, ActStop});
    run->addSeparator();
    run->addActions({ActGoOnline, ActGoOffline});
    QMenu* window = menuBar()->addMenu("&Window");
    window->addActions(
        {ActToggleLeft, ActToggleRight, ActToggleLower, ActToggleEnvvar, ActToggleQxeViewer});
    QMenu* help = menuBar()->addMenu("&Help");
    help->addActions({ActHelpVyr, ActHelpManual, ActHelpSdk, ActAbout});
}

void TZmIDEForm::buildLayout() {
    ToolBar1 = addToolBar("Main");
    ToolBar1->addActions({ActNew, ActSave, ActClose, ActUndo, ActRedo});
    ToolButtonRunScript = ToolBar1->addAction("&Start");
    ToolButtonRunScript->setToolTip("Compile, download and run the program on chosen device");
    connect(ToolButtonRunScript, &QAction::triggered, this, [this] { Session->Start(false); });
    ComboBoxInterfaces = new QComboBox(this);
    ComboBoxInterfaces->setToolTip("Please select default Device and Channel");
    ComboBoxInterfaces->setMinimumWidth(320);
    ToolBar1->addWidget(ComboBoxInterfaces);
    connect(ComboBoxInterfaces, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { Session->SelectInterface(index); });
    RescanAction = ToolBar1->addAction("Rescan");
    RescanAction->setToolTip("Reinitialize Ostrel and scan for new devices");
    connect(RescanAction, &QAction::triggered, this, [this] {
        Session->PopulateInterfaceCombo();
        Session->ToggleDeviceAccess();
    });
    auto* spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText("OFFLINE");
    ToolBar1->addWidget(SpeedButton1);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Session->ToggleOnline(); });

    VerticalSplitter = new QSplitter(Qt::Vertical, this);
    MainSplitter = new QSplitter(Qt::Horizontal, VerticalSplitter);
    LeftPane = new QWidget(MainSplitter);
    LeftPane->setVisible(false);
    MainPageControl = new QTabWidget(MainSplitter);
    MainPageControl->tabBar()->installEventFilter(this);
    connect(MainPageControl, &QTabWidget::currentChanged, this, &TZmIDEForm::currentTabChanged);
    PanelRight = new QWidget(MainSplitter);
    PanelRight->installEventFilter(this);
    auto* rightLayout = new QVBoxLayout(PanelRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    TreeViewProject = new QTreeWidget(PanelRight);
    TreeViewProject->setHeaderHidden(true);
    TreeViewProject->setMouseTracking(true);
    TreeViewProject->setContextMenuPolicy(Qt::CustomContextMenu);
    rightLayout->addWidget(TreeViewProject);
    connect(TreeViewProject, &QTreeWidget::customContextMenuRequested, this,
            &TZmIDEForm::treeContextMenu);
    connect(TreeViewProject, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item) {
        if (item != FTreeNodeHighlight) {
            FTreeNodeHighlight = item;
            TreeViewProject->setToolTip(FProject && !FProject->ProjPath.empty() ? NodeFile(item)
                                                                                : item->text(0));
        }
    });
    MainSplitter->setStretchFactor(1, 1);

    BottomPageControl = new QTabWidget(VerticalSplitter);
    OutputRichEdit = new QTextEdit();
    OutputRichEdit->setReadOnly(true);
    OutputRichEdit->setFont(QFont("Courier New"));
    OutputRichEdit->setLineWrapMode(QTextEdit::NoWrap);
    OutputRichEdit->viewport()->installEventFilter(this);
    BottomPageControl->addTab(OutputRichEdit, "Build");

    auto* devicePage = new QWidget();
    auto* dl = new QVBoxLayout(devicePage);
    dl->setContentsMargins(0, 0, 0, 0);
    auto* outBar = new QToolBar(devicePage);
    ToolbtnsubscrErr = outBar->addAction("Errors");
    ToolbtnAutoscroll = outBar->addAction("Autoscroll");
    ToolbtnClear = outBar->addAction("Clear");
    ToolbtnClear->setToolTip("Clear Device Output");
    ToolbtnSlots = new QToolButton(outBar);
    ToolbtnSlots->setText("Slots");
    ToolbtnSlots->setToolTip("Select active slots");
    ToolbtnSlots->setPopupMode(QToolButton::InstantPopup);
    SlotPopup = new QMenu(ToolbtnSlots);
    ToolbtnSlots->setMenu(SlotPopup);
    outBar->addWidget(ToolbtnSlots);
    dl->addWidget(outBar);
    ListView1DeviceOutput = new QTreeWidget(devicePage);
    ListView1DeviceOutput->setHeaderLabels({"#", "Slot", "Time", "Debug Printf "});
    ListView1DeviceOutput->setRootIsDecorated(false);
    ListView1DeviceOutput->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView1DeviceOutput->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1DeviceOutput->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1DeviceOutput->setColumnWidth(2, 70);
    ListView1DeviceOutput->header()->setStretchLastSection(true);
    ListView1DeviceOutput->headerItem()->setTextAlignment(1, Qt::AlignRight);
    ListView1DeviceOutput->headerItem()->setTextAlignment(2, Qt::AlignRight);
    dl->addWidget(ListView1DeviceOutput);
    BottomPageControl->addTab(devicePage, "Device Output");
    for (const char* hidden : {"Bookmarks", "Watches", "EnvVar"}) {
        int i = BottomPageControl->addTab(new QWidget(), hidden);
        BottomPageControl->setTabVisible(i, false);
    }
    connect(ToolbtnsubscrErr, &QAction::triggered, this,
            [this] { Session->ToggleErrorSubscription(); });
    connect(ToolbtnAutoscroll, &QAction::triggered, this, [this] { Session->ToggleAutoscroll(); });
    connect(ToolbtnClear, &QAction::triggered, this, [this] {
        ListView1DeviceOutput->clear();
        Session->ClearOutput();
    });

    auto* bottom = new QWidget(this);
    auto* bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(VerticalSplitter, 1);
    auto* keyPanel = new QWidget(bottom);
    auto* kl = new QVBoxLayout(keyPanel);
    kl->addWidget(new QLabel("Send Key Event", keyPanel));
    SendKeyEdit = new QLineEdit(keyPanel);
    SendKeyEdit->installEventFilter(this);
    kl->addWidget(SendKeyEdit);
    SendKeyDirect = new QCheckBox("Send immediately while typing", keyPanel);
    kl->addWidget(SendKeyDirect);
    SendKeyButton = new QPushButton("Send", keyPanel);
    kl->addWidget(SendKeyButton);
    kl->addStretch();
    bl->addWidget(keyPanel);
    connect(SendKeyButton, &QPushButton::clicked, this, &TZmIDEForm::SendKey);
    connect(SendKeyEdit, &QLineEdit::textChanged, this, [this] {
        if (SendKeyDirect->isChecked())
            SendKey();
    });
    setCentralWidget(bottom);

    int widths[3] = {200, 50, 50};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(this);
        StatusPanels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(StatusPanels[i]);
    }
}

void TZmIDEForm::buildTreePopup() {
    TreePopup = new QMenu(this);
    TreePopup->addActions(
        {ActTreeOpen, ActRemoveDatabase, ActSetLogicalName, ActAddDatabase, ActProjectOptions});
    ActProjectOptions->setText("Project O&ptions...");
}

// ---------------------------------------------------------------- start-up

void TZmIDEForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TZmIDEForm::FormShow() {
    Session->Fchan_info.clear();
    FMruFiles = std::make_unique<TMRUFiles>(
        [this](const std::vector<std::string>& c) { rebuildRecentMenu(c); },
        [this](const std::string& f) { OpenFile(local(f)); });
    LoadSettings();
    FTemplate.autocomplete = FSettings.Fautocomplete;
    if (FSettings.Fwidth && FSettings.Fheight)
        resize(int(FSettings.Fwidth), int(FSettings.Fheight));
    if (FSettings.Fstate == 2)
        setWindowState(Qt::WindowMaximized);
    else if (FSettings.Fstate == 1)
        setWindowState(Qt::WindowMinimized);
    if (FSettings.FProjPanelWidth) {
        QList<int> sizes = MainSplitter->sizes();
        if (sizes.size() == 3) {
            int total = sizes[1] + sizes[2];
            sizes[2] = int(FSettings.FProjPanelWidth);
            sizes[1] = total > sizes[2] ? total - sizes[2] : sizes[1];
            MainSplitter->setSizes(sizes);
        }
    }
    ShowPane(BottomPageControl, nullptr, true);
    BottomPageControl->setCurrentIndex(1);
    ShowPane(LeftPane, nullptr, false);
    NewEditor();
    Session->OstrelHnd = -1;
    setActiveProject(std::make_unique<TZmProject>());
    lib_.canInitializeLibrary();
    int32_t count = 0;
    lib_.canGetNumberOfChannels(&count);
    SlotPopup->clear();
    for (int s = 0; s < 4; ++s) {
        QAction* a = SlotPopup->addAction(QString("Slot %1").arg(s));
        a->setCheckable(true);
        a->setData(s);
        a->setChecked(FSettings.FActiveSlots[size_t(s)]);
        connect(a, &QAction::triggered, this,
                [this, a](bool ticked) { Session->SlotPopupClick(a->data().toInt(), ticked); });
    }
    ToolBar1->setFocus();
    Timer1->start();
    Session->PopulateInterfaceCombo();
    Session->ToggleDeviceAccess();
    if (!args_.isEmpty())
        OpenFile(args_.first());
}

void TZmIDEForm::LoadSettings() {
    zide::LoadSettings(FSettings, FMruFiles.get());
    UpdateDeviceOutputButtons();
}

void TZmIDEForm::SaveSettings() {
    FSettings.Fstate = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    zide::SaveSettings(FSettings, FMruFiles.get());
}

void TZmIDEForm::ShowPane(QWidget* panel, QWidget* splitter, bool visible) {
    if (visible) {
        panel->setVisible(true);
        if (splitter)
            splitter->setVisible(true);
    } else {
        if (splitter)
            splitter->setVisible(false);
        panel->setVisible(false);
    }
}

void TZmIDEForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!isMaximized() && !isMinimized()) {
        FSettings.Fwidth = uint32_t(width());
        FSettings.Fheight = uint32_t(height());
    }
}

bool TZmIDEForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == PanelRight && event->type() == QEvent::Resize && shown_)
        FSettings.FProjPanelWidth = uint32_t(PanelRight->width());
    if (watched == SendKeyEdit && event->type() == QEvent::KeyPress) {
        // The edit holds only the last typed character.
        QSignalBlocker block(SendKeyEdit);
        SendKeyEdit->clear();
    }
    if (OutputRichEdit && watched == OutputRichEdit->viewport() &&
        event->type() == QEvent::MouseButtonRelease) {
        QTimer::singleShot(0, this, &TZmIDEForm::OutputRichEditClick);
    }
    if (MainPageControl && watched == MainPageControl->tabBar() &&
        event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::MiddleButton) {
            int index = MainPageControl->tabBar()->tabAt(me->pos());
            for (auto& e : FEditors) {
                if (index >= 0 && MainPageControl->widget(index) == e->Tab) {
                    CloseEditor(e.get());
                    return true;
                }
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- opening files

void TZmIDEForm::OpenFile(const QString& path) {
    if (!QFileInfo::exists(path)) {
        Prompts().Message(this, TMsgKind::Error,
                          "Could not open file \"" + path + "\" (File not found)");
        return;
    }
    const std::string p = bytes(path);
    const std::string ext = ExtractFileExt(p);
    if (ext == ".q") {
        if (FEditors.size() == 1 && FEditors[0]->Filename.isEmpty() && !FEditors[0]->isModified())
            RemoveEditor(FEditors[0].get());
        OpenEditor(path);
        if (!FProject->HasSourceFile()) {
            FProject->SetCompilerOptionSourceFile(p);
            UpdateProjectTree();
        }
    }
    if (ext == ".qxe") {
        if (!FviewQxeForm)
            FviewQxeForm = new TViewQXEForm(this);
        FviewQxeForm->OpenQxeFile(path);
        FviewQxeForm->show();
        if (!FProject->HasSourceFile()) {
            FProject->SetCompilerOptionSourceFile(p);
            UpdateProjectTree();
        }
    }
    if (ext == ".qprj") {
        auto project = std::make_unique<TZmProject>(ExpandFileName(p));
        FMruFiles->AddFile(ExpandFileName(p));
        setActiveProject(std::move(project));
        for (size_t i = FEditors.size(); i > 0; --i)
            RemoveEditor(FEditors[i - 1].get());
        if (FEditors.empty())
            NewEditor();
        std::string source = FProject->GetCompilerOptionSourceFile();
        if (ExtractFileExt(source) == ".q")
            OpenFile(local(source));
    }
    if (ext != ".dbc")
        return;
    QString param = path.contains(' ') ? "\"" + path + "\"" : path;
    intptr_t r =
        zplat::shellExecute("open", FSettings.FDozovaze_path, bytes(param), "", kShowNormal);
    if (r <= 32) {
        QString text = "Could not start the database editor: \r\n\"" +
                       local(FSettings.FDozovaze_path) + "\"\r\n" + local(SystemErrorText(r)) +
                       ".\r\n\r\nOpen Preferences?";
        if (Prompts().Question(this, TMsgKind::Error, text, false) == TAnswer::Yes)
            RunPreferences();
    }
}

// ---------------------------------------------------------------- compiling

bool TZmIDEForm::compilerTakesOutputOption(std::string* error) const {
    return CompilerTakesOutputOption(ReadFileVersion(FSettings.Fcompiler_path), error);
}

void TZmIDEForm::setBuildOutput(const QString& text) {
    OutputRichEdit->setPlainText(text);
    OutputRichEdit->setFont(QFont("Courier New"));
}

int TZmIDEForm::Compile() {
    if (!FProject->HasSourceFile()) {
        if (!FCurrentEditor || !SaveEditor(FCurrentEditor))
            return kCompileNotRun;
    }
    if (FProject->ProjFilename.empty() && !SaveProjectTo(false))
        return kCompileNotRun;
    const std::string source = FProject->GetCompilerOptionSourceFile();
    auto saveIfChanged = [this](const std::string& file) {
        TZmEditor* e = FindEditor(local(file));
        if (e && e->isModified())
            SaveEditor(e);
    };
    saveIfChanged(source);
    for (const std::string& inc : FProject->ProjIncQFileList.Items())
        saveIfChanged(inc);
    UpdateProjectTree();

    int result = kCompileNotRun;
    if (ExtractFileExt(source) == ".qxe") {
        setBuildOutput("Source file is pre-compiled.");
        result = 0;
    } else if (zplat::fileExists(FSettings.Fcompiler_path)) {
        std::string error;
        bool withOutput = compilerTakesOutputOption(&error);
        if (!error.empty()) {
            Prompts().Message(this, TMsgKind::Error, local(error));
            return kCompileNotRun;
        }
        std::string line =
            BuildCompilerCommandLine(*FProject, FSettings.Fcompiler_path, withOutput);
        auto child = CreateSystemChildProcess();
        CompilerRun run = RunCompilerProcess(*child, ExtractFileDir(source), line,
                                             [] { QApplication::processEvents(); });
        setBuildOutput(local(run.output));
        result = run.exitCode;
    } else {
        QString text = "Unable to find the compiler (qsc.exe): \r\n\"" +
                       local(FSettings.Fcompiler_path) + "\"";
        setBuildOutput(text);
        if (Prompts().Question(this, TMsgKind::Error, text + "\r\n\r\nOpen Preferences?", false) ==
            TAnswer::Yes)
            RunPreferences();
        result = kCompileNotRun;
    }
    ColorBuildOutput();
    ShowPane(BottomPageControl, nullptr, true);
    BottomPageControl->setCurrentIndex(0);
    OutputRichEdit->setFocus();
    return result;
}

void TZmIDEForm::ColorBuildOutput() {
    QTextCursor keep = OutputRichEdit->textCursor();
    OutputRichEdit->setUpdatesEnabled(false);
    QTextDocument* doc = OutputRichEdit->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(b);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        switch (ClassifyBuildLine(bytes(b.text()))) {
        case TBuildLineKind::Error:
            f.setForeground(QColor(255, 0, 0));
            f.setFontWeight(QFont::Bold);
            break;
        case TBuildLineKind::Warning:
            f.setForeground(QColor(0, 0, 255));
            f.setFontWeight(QFont::Bold);
            break;
        case TBuildLineKind::Normal:
            f.setForeground(QColor(0, 128, 0));
            f.setFontWeight(QFont::Normal);
            break;
        }
        c.mergeCharFormat(f);
    }
    OutputRichEdit->setTextCursor(keep);
    OutputRichEdit->setUpdatesEnabled(true);
}

void TZmIDEForm::OutputRichEditClick() {
    QString line = OutputRichEdit->textCursor().block().text();
    MessageLocation loc;
    if (!ParseMessageLocation(bytes(line), loc))
        return;
    std::string file = MessageFilePath(loc, FProject->GetCompilerOptionSourceFile());
    if (!zplat::fileExists(file)) {
        Prompts().Message(this, TMsgKind::Error,
                          "Cannot open file \"" + local(file) + "\" (File not found).");
        return;
    }
    OpenFile(local(file));
    if (FCurrentEditor) {
        FCurrentEditor->View->setCursorPosition(loc.line - 1, 0);
        FCurrentEditor->View->ensureLineVisible(loc.line - 1);
        FCurrentEditor->View->setFocus();
    }
}

// ---------------------------------------------------------------- project

void TZmIDEForm::setActiveProject(std::unique_ptr<TZmProject> project) {
    if (FProject && !FProject->ProjFilename.empty() && !FProject->Save())
        Prompts().Message(this, TMsgKind::Plain,
                          "Could not save file:\r\n" + local(FProject->ProjFilename));
    bool envvarVisible = FenvvarDlg && FenvvarDlg->isVisible();
    delete FenvvarDlg; // removes its callback while the old project still exists
    FenvvarDlg = nullptr;
    FProject = std::move(project);
    UpdateProjectTree();
    recreateEnvvarWindow(envvarVisible);
}

void TZmIDEForm::recreateEnvvarWindow(bool show) {
    FenvvarDlg = new TEnvvarForm(this, lib_, *FProject, &Session->OstrelHnd);
    if (show)
        FenvvarDlg->show();
}

void TZmIDEForm::UpdateProjectTree() {
    TreeViewProject->clear();
    FTreeNodeHighlight = nullptr;
    const TZmProject& p = *FProject;
    QString rootText = p.ProjFilename.empty() ? QString("<unsaved project>")
                                              : local(ExtractFileName(p.ProjFilename));
    auto* root = new QTreeWidgetItem(TreeViewProject, {rootText});
    root->setIcon(0, treeIcon(0));
    root->setData(0, kImageRole, 0);
    if (p.HasSourceFile()) {
        QTreeWidgetItem* source = node(root, local(p.ProjCmpOptSrcRelFile), 1);
        RescanProjectIncludes(*FProject, [this](const std::string& m) {
            Prompts().Message(this, TMsgKind::Error, local(m));
        });
        for (const std::string& inc : p.ProjIncQFileList.Items())
            node(source, local(ExtractRelativePath(p.ProjPath, inc)),
                 zplat::fileExists(inc) ? 1 : 3);
    }
    for (const std::string& entry : p.ProjDbcFileList.Items()) {
        DbEntry db = SplitDbEntry(entry);
        QString text = local(ExtractRelativePath(p.ProjPath, db.path));
        if (!db.logicName.empty())
            text = "{" + local(db.logicName) + "}" + text;
        node(root, text, zplat::fileExists(db.path) ? 2 : 3);
    }
    TreeViewProject->expandAll();
}

QString TZmIDEForm::NodeFile(const QTreeWidgetItem* n) const {
    QString text = n->text(0);
    while (true) {
        int open = text.indexOf('{');
        if (open < 0)
            break;
        int close = text.indexOf('}', open);
        if (close < 0)
            break;
        text.remove(open, close - open + 1);
    }
    return local(ExpandFileName(JoinPath(FProject->ProjPath, bytes(text))));
}

void TZmIDEForm::treeContextMenu(const QPoint& at) {
    QTreeWidgetItem* item = TreeViewProject->itemAt(at);
    if (item)
        TreeViewProject->setCurrentItem(item);
    bool isRoot = !item || !item->parent();
    ActRemoveDatabase->setEnabled(false);
    ActSetLogicalName->setEnabled(false);
    ActTreeOpen->setEnabled(!isRoot);
    if (item && !isRoot && ExtractFileExt(bytes(NodeFile(item))) == ".dbc") {
        ActRemoveDatabase->setEnabled(true);
        ActSetLogicalName->setEnabled(true);
    }
    TreePopup->exec(TreeViewProject->viewport()->mapToGlobal(at));
}

void TZmIDEForm::addDatabase() {
    TFileDialogRequest r;
    r.filter = "Database files (*.dbc)|*.dbc";
    r.defaultExt = "dbc";
    QString f = Prompts().FileDialog(this, r);
    if (f.isEmpty())
        return;
    FProject->SetDbFileList(ExpandFileName(bytes(f)), "");
    UpdateProjectTree();
}

void TZmIDEForm::removeDatabase() {
    QTreeWidgetItem* item = TreeViewProject->currentItem();
    if (!item || !item->parent())
        return;
    std::string file = bytes(NodeFile(item));
    if (ExtractFileExt(file) == ".dbc" && FProject->RemoveDbFile(file))
        UpdateProjectTree();
}

void TZmIDEForm::setLogicalName() {
    QTreeWidgetItem* item = TreeViewProject->currentItem();
    if (!item || !item->parent())
        return;
    std::string file = bytes(NodeFile(item));
    if (ExtractFileExt(file) != ".dbc")
        return;
    int i = FProject->FindDbFile(file);
    QString name = i >= 0 ? local(SplitDbEntry(FProject->ProjDbcFileList[i]).logicName) : QString();
    Prompts().InputBox(this, windowTitle(), "Assign a logical name to this dbc file:", name);
    FProject->SetDbFileList(file, bytes(name));
    UpdateProjectTree();
}

bool TZmIDEForm::SaveProjectTo(bool asNew) {
    QString name;
    TFileDialogRequest r;
    r.save = true;
    r.filter = "Vyr project files|*.qprj";
    r.defaultExt = "qprj";
    if (!FProject->ProjFilename.empty()) {
        name = local(FProject->ProjFilename);
        if (asNew) {
            r.fileName = name;
            name = Prompts().FileDialog(this, r);
        }
    } else {
        if (FCurrentEditor && FCurrentEditor->Filename.isEmpty())
            SaveEditor(FCurrentEditor);
        if (FCurrentEditor && !FCurrentEditor->Filename.isEmpty())
            r.fileName = local(ChangeFileExt(bytes(FCurrentEditor->Filename), ".qprj"));
        name = Prompts().FileDialog(this, r);
    }
    bool written = false;
    if (!name.isEmpty()) {
        written = FProject->Save(bytes(name));
        if (!written)
            Prompts().Message(this, TMsgKind::Plain,
                              "Could not save file:\r\n" + local(FProject->ProjFilename));
        else
            FMruFiles->AddFile(FProject->ProjFilename);
    }
    UpdateProjectTree();
    return written;
}

void TZmIDEForm::ShowProjectOptions() {
    TProjectOptionsForm form(this, *FProject);
    if (form.exec() != QDialog::Accepted)
        return;
    form.StoreInto(*FProject);
    SaveProjectTo(false);
}

// ---------------------------------------------------------------- editors

TZmEditor* TZmIDEForm::NewEditor(const QString& name) {
    FEditors.push_back(std::make_unique<TZmEditor>(MainPageControl, FTemplate, name));
    TZmEditor* e = FEditors.back().get();
    FCurrentEditor = e;
    connect(e->View, &QsciScintilla::modificationChanged, this, [this, e] {
        for (auto& x : FEditors)
            if (x.get() == e)
                e->UpdateCaption();
    });
    connect(e->View, &QsciScintilla::textChanged, this, [this] {
        if (FCurrentEditor)
            FCurrentEditor->UpdateCaption();
        ActUndo->setEnabled(true);
    });
    MainPageControl->setCurrentWidget(e->Tab);
    e->UpdateCaption();
    return e;
}

TZmEditor* TZmIDEForm::FindEditor(const QString& filename) const {
    if (filename.isEmpty())
        return nullptr;
    for (const auto& e : FEditors)
        if (e->Filename == filename)
            return e.get();
    return nullptr;
}

TZmEditor* TZmIDEForm::OpenEditor(const QString& filename) {
    if (TZmEditor* e = FindEditor(filename)) {
        FCurrentEditor = e;
        MainPageControl->setCurrentWidget(e->Tab);
        e->Load();
        return e;
    }
    return NewEditor(filename);
}

void TZmIDEForm::currentTabChanged(int index) {
    for (auto& e : FEditors)
        if (e && index >= 0 && MainPageControl->widget(index) == e->Tab)
            FCurrentEditor = e.get();
}

bool TZmIDEForm::SaveEditor(TZmEditor* e) {
    if (e->Filename.isEmpty()) {
        TFileDialogRequest r;
        r.save = true;
        r.filter = "Zelmar q Program (*.q)|*.q";
        r.defaultExt = "q";
        QString name = Prompts().FileDialog(this, r);
        if (name.isEmpty())
            return false;
        e->Filename = name;
    }
    bool written = e->WriteFile(e->Filename);
    if (written && !FProject->HasSourceFile())
        FProject->SetCompilerOptionSourceFile(bytes(e->Filename));
    e->UpdateCaption();
    return written;
}

bool TZmIDEForm::SaveEditorAs(TZmEditor* e) {
    TFileDialogRequest r;
    r.save = true;
    r.filter = "Zelmar q Program (*.q)|*.q";
    r.defaultExt = "q";
    r.fileName = e->Filename.isEmpty() ? QString() : local(ChangeFileExt(bytes(e->Filename), ".q"));
    QString name = Prompts().FileDialog(this, r);
    bool written = false;
    if (!name.isEmpty() && e->WriteFile(name)) {
        e->Filename = name;
        written = true;
        if (!FProject->HasSourceFile())
            FProject->SetCompilerOptionSourceFile(bytes(name));
    }
    e->UpdateCaption();
    return written;
}

bool TZmIDEForm::RemoveEditor(TZmEditor* e) {
    if (e->isModified()) {
        QString what = e->Filename.isEmpty() ? e->Caption() : e->Filename;
        switch (Prompts().Question(this, TMsgKind::Information, "Save file " + what, true)) {
        case TAnswer::Yes:
            // A save that did not happen keeps the editor and its changes.
            if (!SaveEditor(e))
                return false;
            break;
        case TAnswer::No:
            break;
        default:
            return false;
        }
    }
    for (auto it = FEditors.begin(); it != FEditors.end(); ++it) {
        if (it->get() == e) {
            if (FCurrentEditor == e)
                FCurrentEditor = nullptr;
            // Out of the list first: releasing it changes the tabs, which looks at the list.
            std::unique_ptr<TZmEditor> gone = std::move(*it);
            FEditors.erase(it);
            gone.reset();
            currentTabChanged(MainPageControl->currentIndex());
            return true;
        }
    }
    return false;
}

void TZmIDEForm::CloseEditor(TZmEditor* editor) {
    TZmEditor* e = editor ? editor : FCurrentEditor;
    if (e)
        RemoveEditor(e);
    currentTabChanged(MainPageControl->currentIndex());
    if (FEditors.empty())
        NewEditor();
}

void TZmIDEForm::CloseAll() {
    size_t count = FEditors.size();
    for (size_t i = 0; i < count && !FEditors.empty(); ++i) {
        if (!RemoveEditor(FEditors.front().get()))
            break;
    }
    setActiveProject(std::make_unique<TZmProject>());
    if (FEditors.empty())
        NewEditor();
}

void TZmIDEForm::SaveAll() {
    for (size_t i = 0; i < FEditors.size(); ++i) {
        TZmEditor* e = FEditors[i].get();
        if (e->Filename.isEmpty())
            SaveEditorAs(e);
        else
            SaveEditor(e);
    }
}

void TZmIDEForm::FileSave() {
    if (!FCurrentEditor)
        return;
    if (FCurrentEditor->Filename.contains(".qxe"))
        SaveEditorAs(FCurrentEditor);
    else
        SaveEditor(FCurrentEditor);
    UpdateProjectTree();
}

void TZmIDEForm::FileSaveAs() {
    if (!FCurrentEditor)
        return;
    SaveEditorAs(FCurrentEditor);
    UpdateProjectTree();
}

// ---------------------------------------------------------------- edit commands

namespace {

void toClipboard(const QString& text) {
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

} // namespace

void TZmIDEForm::EditCopy() {
    QWidget* active = QApplication::activeWindow();
    if (FenvvarDlg && active == FenvvarDlg)
        return toClipboard(FenvvarDlg->CopySelection());
    if (FviewQxeForm && active == FviewQxeForm)
        return toClipboard(FviewQxeForm->CopySelection());
    QWidget* focus = QApplication::focusWidget();
    if (focus == SendKeyEdit)
        return toClipboard(SendKeyEdit->selectedText());
    if (focus == OutputRichEdit)
        return toClipboard(
            OutputRichEdit->textCursor().selectedText().replace(QChar(0x2029), "\r\n"));
    if (focus == ListView1DeviceOutput)
        return toClipboard(DeviceOutputCopyText());
    if (FCurrentEditor)
        FCurrentEditor->View->copy();
}

void TZmIDEForm::EditCut() {
    QWidget* active = QApplication::activeWindow();
    if (FenvvarDlg && active == FenvvarDlg)
        return toClipboard(FenvvarDlg->CutSelection());
    if (FviewQxeForm && active == FviewQxeForm)
        return;
    if (QApplication::focusWidget() == SendKeyEdit) {
        toClipboard(SendKeyEdit->selectedText());
        SendKeyEdit->del();
        return;
    }
    if (FCurrentEditor)
        FCurrentEditor->View->cut();
}

void TZmIDEForm::EditPaste() {
    QWidget* active = QApplication::activeWindow();
    QString text = QApplication::clipboard()->text();
    if (FenvvarDlg && active == FenvvarDlg)
        return FenvvarDlg->Paste(text);
    if (FviewQxeForm && active == FviewQxeForm)
        return;
    if (QApplication::focusWidget() == SendKeyEdit) {
        SendKeyEdit->insert(text.left(1));
        return;
    }
    if (FCurrentEditor)
        FCurrentEditor->View->paste();
}

void TZmIDEForm::EditDelete() {
    QWidget* active = QApplication::activeWindow();
    if (FenvvarDlg && active == FenvvarDlg)
        return FenvvarDlg->DeleteSelected();
    if (FviewQxeForm && active == FviewQxeForm)
        return;
    if (QApplication::focusWidget() == SendKeyEdit) {
        if (SendKeyEdit->hasSelectedText())
            SendKeyEdit->del();
        return;
    }
    if (FCurrentEditor)
        FCurrentEditor->View->removeSelectedText();
}

void TZmIDEForm::EditSelectAll() {
    QWidget* active = QApplication::activeWindow();
    if (FenvvarDlg && active == FenvvarDlg)
        return FenvvarDlg->SelectAll();
    if (FviewQxeForm && active == FviewQxeForm)
        return FviewQxeForm->SelectAll();
    if (FCurrentEditor)
        FCurrentEditor->View->selectAll();
}

void TZmIDEForm::EditUndo() {
    if (FCurrentEditor)
        FCurrentEditor->View->undo();
}

void TZmIDEForm::EditRedo() {
    if (FCurrentEditor)
        FCurrentEditor->View->redo();
}

void TZmIDEForm::SearchFind() {
    if (FviewQxeForm && QApplication::activeWindow() == FviewQxeForm)
        return FviewQxeForm->Search();
    if (!FCurrentEditor)
        return;
    static QString last;
    QString text = FCurrentEditor->View->selectedText();
    if (text.isEmpty())
        text = last;
    if (!Prompts().InputBox(this, "Search text", "Text to find:", text) || text.isEmpty())
        return;
    last = text;
    if (!FCurrentEditor->View->findFirst(text, false, false, false, false))
        Prompts().Message(this, TMsgKind::Information,
                          QString("Search string '%1' not found").arg(text));
}

void TZmIDEForm::SearchFindNext() {
    if (FviewQxeForm && QApplication::activeWindow() == FviewQxeForm)
        return FviewQxeForm->FindNext();
    if (!FCurrentEditor)
        return;
    if (!FCurrentEditor->View->findNext())
        Prompts().Beep();
}

// ---------------------------------------------------------------- windows and help

void TZmIDEForm::RunPreferences() {
    TPreferencesForm form(this, QApplication::applicationFilePath());
    form.UseAutocomplete->setChecked(FTemplate.autocomplete);
    form.SubscribeErrors->setChecked(FSettings.Fsubscribe_err);
    form.SubscribeDebug->setChecked(FSettings.Fsubscribe_debug);
    if (!FSettings.Fcompiler_path.empty())
        form.EditCompiler->setText(local(FSettings.Fcompiler_path));
    if (!FSettings.FDozovaze_path.empty())
        form.EditDatabaseEditor->setText(local(FSettings.FDozovaze_path));
    if (!FSettings.Fmanual_path.empty())
        form.EditManual->setText(local(FSettings.Fmanual_path));
    form.initial_dir = local(ExtractFileDir(FSettings.Fcompiler_path));
    if (form.exec() == QDialog::Accepted) {
        FSettings.Fcompiler_path = bytes(form.EditCompiler->text());
        FSettings.FDozovaze_path = bytes(form.EditDatabaseEditor->text());
        FSettings.Fmanual_path = bytes(form.EditManual->text());
        FTemplate.autocomplete = form.UseAutocomplete->isChecked();
        FSettings.Fautocomplete = FTemplate.autocomplete;
        for (auto& e : FEditors)
            e->ApplySettings(FTemplate);
    }
    FSettings.Fsubscribe_err = form.SubscribeErrors->isChecked();
    FSettings.Fsubscribe_debug = form.SubscribeDebug->isChecked();
    Session->UpdateSubscriptions();
}

void TZmIDEForm::ToggleEnvvarWindow() {
    if (!FenvvarDlg)
        recreateEnvvarWindow(false);
    if (FenvvarDlg->isVisible())
        FenvvarDlg->close();
    else
        FenvvarDlg->show();
}

void TZmIDEForm::ViewQxeFile() {
    if (!FProject->HasSourceFile()) {
        Prompts().Message(this, TMsgKind::Error, "The active project have no associated qxe file.");
        return;
    }
    OpenFile(local(ChangeFileExt(FProject->GetCompilerOptionSourceFile(), ".qxe")));
}

void TZmIDEForm::HelpVyr() {
    QString help = QApplication::applicationDirPath() + "/vyr_help.chm";
    if (!ShowHelpContents(bytes(help)))
        Prompts().Message(this, TMsgKind::Error, "Could not find the Zelmar VYR help.");
}

void TZmIDEForm::HelpSdk() {
    if (ShowHelpContents(FSettings.Fmanual_path))
        return;
    QString text = "Could not find the Zelmar Ostrel SDK help: \r\n\"" +
                   local(FSettings.Fmanual_path) + "\"\r\n\r\nOpen Preferences?";
    if (Prompts().Question(this, TMsgKind::Error, text, false) == TAnswer::Yes)
        RunPreferences();
}

void TZmIDEForm::HelpManual() {
    std::string doc = JoinPath(GetSdkFolder(),
                               zplat::toNativeSeparators("Doc\\zelmar_q_programming_language.pdf"));
    intptr_t r = zplat::shellExecute("", doc, "", "", kShowNormal);
    std::string error = ManualOpenError(r);
    if (!error.empty())
        Prompts().Message(this, TMsgKind::Error, local(error));
}

QString TZmIDEForm::AboutVersionText() const {
    QString text = "Version " + local(ReadFileVersion(bytes(QApplication::applicationFilePath())));
    if (zplat::fileExists(FSettings.Fcompiler_path))
        text += "\nCompiler version " + local(ReadFileVersion(FSettings.Fcompiler_path));
    return text;
}

void TZmIDEForm::About() {
    Prompts().About(this, "About Zelmar VYR",
                    QString("Zelmar VYR\n\nZelmar VYR, a lightweight IDE for developing q programs "
                            "for supported Zelmar devices.\n\n") +
                        AboutVersionText());
}

void TZmIDEForm::SendKey() {
    QString text = SendKeyEdit->text();
    uint16_t key = text.isEmpty() ? 0 : text[0].unicode();
    Session->SendKey(bytes(text), key, text.isEmpty() ? std::string() : bytes(text.left(1)));
}

void TZmIDEForm::UpdateDeviceOutputButtons() {
    if (!ToolbtnsubscrErr)
        return;
    QStyle* st = style();
    ToolbtnsubscrErr->setIcon(st->standardIcon(
        FSettings.Fsubscribe_err ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxQuestion));
    ToolbtnsubscrErr->setToolTip(FSettings.Fsubscribe_err ? "Unsubscribe to ERROR Messages"
                                                          : "Subscribe to ERROR Messages");
    ToolbtnAutoscroll->setIcon(
        st->standardIcon(FSettings.fautoscroll ? QStyle::SP_ArrowDown : QStyle::SP_ArrowRight));
    ToolbtnAutoscroll->setToolTip(FSettings.fautoscroll ? "Turn Autoscroll OFF"
                                                        : "Turn Autoscroll ON");
}

QString TZmIDEForm::DeviceOutputCopyText() const {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < ListView1DeviceOutput->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView1DeviceOutput->topLevelItem(i);
        if (!item->isSelected())
            continue;
        std::vector<std::string> row;
        for (int c = 0; c < 4; ++c)
            row.push_back(bytes(item->text(c)));
        rows.push_back(row);
    }
    return local(RowsAsText(rows));
}

void TZmIDEForm::rebuildRecentMenu(const std::vector<std::string>& captions) {
    OpenRecentMenu->clear();
    for (const std::string& c : captions) {
        QString caption = local(c);
        QAction* a = OpenRecentMenu->addAction(QString(caption).replace("&", "&&"));
        connect(a, &QAction::triggered, this, [this, c] { FMruFiles->MruClick(c); });
    }
}

// ---------------------------------------------------------------- closing

void TZmIDEForm::closeEvent(QCloseEvent* event) {
    for (auto& e : FEditors) {
        if (!e->isModified())
            continue;
        QString what = e->Filename.isEmpty() ? e->Caption() : QFileInfo(e->Filename).fileName();
        TAnswer a = Prompts().Question(this, TMsgKind::Plain, "Save file " + what + "?", true);
        if (a == TAnswer::Cancel) {
            event->ignore();
            return;
        }
        if (a == TAnswer::Yes)
            SaveEditor(e.get());
    }
    Timer1->stop();
    SaveSettings();
    if (!FProject->ProjFilename.empty() && !FProject->Save())
        Prompts().Message(this, TMsgKind::Plain,
                          "Could not save file:\r\n" + local(FProject->ProjFilename));
    event->accept();
}

// ---------------------------------------------------------------- device view

void TZmIDEForm::InterfacesChanged() {
    ComboBoxInterfaces->clear();
    for (const TInterfaceEntry& e : Session->Entries()) {
        QString caption =
            e.channel < 0
                ? local(e.caption)
                : local(e.caption.substr(0, e.caption.size() -
                                                (e.userName.empty() ? 0 : e.userName.size() + 4)));
        if (e.channel >= 0 && !e.userName.empty())
            caption += ", (" + QString::fromUtf8(e.userName.c_str()) + ")";
        ComboBoxInterfaces->addItem(style()->standardIcon(QStyle::SP_ComputerIcon), caption,
                                    e.channel);
    }
    ComboBoxInterfaces->setCurrentIndex(Session->SelectedIndex());
    ComboBoxInterfaces->setEnabled(Session->SelectorEnabled());
}

void TZmIDEForm::SetStatusSerial(const std::string& text) {
    StatusPanels[0]->setText(local(text));
}

void TZmIDEForm::DeviceAccessChanged() {
    const TDeviceAccess& a = Session->Access();
    ActDownload->setEnabled(a.download);
    ActGoOnline->setEnabled(a.goOnline);
    ActGoOffline->setEnabled(a.goOffline);
    ActRun->setEnabled(a.runAndStop);
    ActStop->setEnabled(a.runAndStop);
    ToolButtonRunScript->setEnabled(a.startButton);
    ToolButtonRunScript->setText(a.startShowsStop ? "&Stop" : "&Start");
    ComboBoxInterfaces->setEnabled(a.selectorAndRescan && Session->SelectorEnabled());
    RescanAction->setEnabled(a.selectorAndRescan);
    SpeedButton1->setText(a.online ? "ONLINE" : "OFFLINE");
}

void TZmIDEForm::ShowErrorReport(const TErrorReport& report) {
    TErrorRpt window(report, this);
    window.exec();
}

void TZmIDEForm::ActivateDeviceOutputPage() {
    BottomPageControl->setCurrentIndex(1);
}

void TZmIDEForm::EnvvarMarkOnline(bool online) {
    if (!FenvvarDlg)
        return;
    if (online)
        FenvvarDlg->MarkOnline();
    else
        FenvvarDlg->MarkOffline();
}

int TZmIDEForm::ProjectSlot() {
    return FProject ? FProject->ProjHwSlot : 0;
}

std::string TZmIDEForm::ContainerPath() {
    return FProject->ContainerPath(compilerTakesOutputOption());
}

void TZmIDEForm::AddOutputRow(const TDeviceOutputRow& row) {
    auto* item =
        new QTreeWidgetItem({local(row.number), local(row.slot), local(row.time), local(row.text)});
    item->setTextAlignment(1, Qt::AlignRight);
    item->setTextAlignment(2, Qt::AlignRight);
    ListView1DeviceOutput->addTopLevelItem(item);
}

int TZmIDEForm::OutputRowCount() {
    return ListView1DeviceOutput->topLevelItemCount();
}

void TZmIDEForm::ScrollOutputToEnd() {
    int n = ListView1DeviceOutput->topLevelItemCount();
    if (n > 0)
        ListView1DeviceOutput->scrollToItem(ListView1DeviceOutput->topLevelItem(n - 1));
}

} // namespace zide
