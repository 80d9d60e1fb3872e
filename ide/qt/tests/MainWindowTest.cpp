#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include "EnvvarDlg.h"
#include "ErrorFrm.h"
#include "FakeChannelLibrary.h"
#include "TempFolder.h"
#include "TestPrompts.h"
#include "ZmIDEMain.h"
#include "zide/MruFiles.h"
#include "zide/ZmProject.h"
#include "zplat/process.h"

using namespace zide;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() {
        lib.channels.resize(1);
        lib.channels[0].serial = 10234;
        form = std::make_unique<TZmIDEForm>(lib);
        form->FormShow();
    }
    ~MainWindowTest() override {
        // Nothing is asked when the test's window goes.
        for (auto& e : form->FEditors)
            e->View->setModified(false);
        form.reset();
    }
    QStringList menuItems(const QString& title) {
        for (QAction* m : form->menuBar()->actions())
            if (m->text() == title) {
                QStringList items;
                for (QAction* a : m->menu()->actions())
                    items << (a->isSeparator() ? QString("-") : a->text());
                return items;
            }
        return {};
    }
    QString tabText(int i) { return form->MainPageControl->tabText(i); }

    TempRegistry registry;
    TempFolder dir;
    TestPrompts prompts;
    FakeChannelLibrary lib;
    std::unique_ptr<TZmIDEForm> form;
};

} // namespace

TEST_F(MainWindowTest, StartsWithOneNewEditorAnUnsavedProjectAndTheDeviceSelected) {
    EXPECT_EQ(form->MainPageControl->count(), 1);
    EXPECT_EQ(tabText(0), "<New>");
    ASSERT_EQ(form->TreeViewProject->topLevelItemCount(), 1);
    EXPECT_EQ(form->TreeViewProject->topLevelItem(0)->text(0), "<unsaved project>");
    EXPECT_EQ(form->ComboBoxInterfaces->currentText(), "0 - Corvo Duo HS #10234");
    EXPECT_EQ(form->StatusPanels[0]->text(), "Serial Number: 10234");
    EXPECT_TRUE(form->ToolButtonRunScript->isEnabled());
    EXPECT_EQ(form->SpeedButton1->text(), "OFFLINE");
    EXPECT_TRUE(form->FSettings.Fsubscribe_err); // first start
    EXPECT_EQ(form->SlotPopup->actions().size(), 4);
    EXPECT_EQ(form->BottomPageControl->tabText(form->BottomPageControl->currentIndex()),
              "Device Output");
}

TEST_F(MainWindowTest, MenusCarryTheirCaptions) {
    EXPECT_EQ(menuItems("&File"),
              (QStringList{"New", "Open", "Save", "Save As", "Save All", "Close", "Close All", "-",
                           "Preferences...", "-", "E&xit"}));
    EXPECT_EQ(menuItems("&Run"), (QStringList{"&Compile", "&Download", "&Run", "&Stop", "-",
                                              "Go O&nline", "Go O&ffline"}));
    EXPECT_EQ(menuItems("&Project"),
              (QStringList{"&New Project", "&Open Project...", "Open &Recent", "&Save Project",
                           "Save Project &As...", "-", "&Add Database", "&Remove Database", "-",
                           "&View .qxe-file", "Project O&ptions..."}));
    EXPECT_EQ(form->ActCompile->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(form->ActRedo->shortcut(), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_Z));
}

TEST_F(MainWindowTest, OpenFileChecksTheFileAndItsExactExtension) {
    form->OpenFile(q(dir.file("none.q")));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0],
              "Could not open file \"" + q(dir.file("none.q")) + "\" (File not found)");
    form->OpenFile(q(dir.write("prog.Q", "x")));
    EXPECT_EQ(tabText(0), "<New>");
    EXPECT_FALSE(form->FProject->HasSourceFile());
    // A ".q" file replaces the single empty editor and becomes the project's source.
    form->OpenFile(q(dir.write("prog.q", "on start {}\n")));
    EXPECT_EQ(form->MainPageControl->count(), 1);
    EXPECT_EQ(tabText(0), "prog.q");
    EXPECT_EQ(form->FProject->GetCompilerOptionSourceFile(), dir.file("prog.q"));
    QTreeWidgetItem* root = form->TreeViewProject->topLevelItem(0);
    ASSERT_EQ(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), q(dir.file("prog.q"))); // no project folder yet
}

TEST_F(MainWindowTest, ProjectFileOpensItsSourceAndShowsItsDatabases) {
    dir.write("prog.q", "#include \"inc.q\"\n#include \"gone.q\"\n");
    dir.write("inc.q", "");
    dir.write("body.dbc", "");
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.file("prog.q"));
    p.SetDbFileList(dir.file("body.dbc"), "ecu");
    p.SetDbFileList(dir.file("missing.dbc"), "");
    ASSERT_TRUE(p.Save(dir.file("proj.qprj")));

    form->OpenFile(q(dir.file("proj.qprj")));
    EXPECT_EQ(tabText(form->MainPageControl->currentIndex()), "prog.q");
    QTreeWidgetItem* root = form->TreeViewProject->topLevelItem(0);
    EXPECT_EQ(root->text(0), "proj.qprj");
    ASSERT_EQ(root->childCount(), 3);
    QTreeWidgetItem* source = root->child(0);
    EXPECT_EQ(source->text(0), "prog.q");
    ASSERT_EQ(source->childCount(), 2);
    EXPECT_EQ(source->child(0)->text(0), "gone.q");
    EXPECT_EQ(source->child(0)->data(0, Qt::UserRole + 1).toInt(), 3);
    EXPECT_EQ(source->child(1)->data(0, Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(root->child(1)->text(0), "{ecu}body.dbc");
    EXPECT_EQ(root->child(1)->data(0, Qt::UserRole + 1).toInt(), 2);
    EXPECT_EQ(root->child(2)->data(0, Qt::UserRole + 1).toInt(), 3);
    EXPECT_EQ(form->NodeFile(root->child(1)), q(dir.file("body.dbc")));
    EXPECT_EQ(form->FMruFiles->FileList()[0], dir.file("proj.qprj"));
}

TEST_F(MainWindowTest, EditorCaptionsFollowNameAndChanges) {
    TZmEditor* e = form->FCurrentEditor;
    e->View->setText("on start {}");
    EXPECT_EQ(tabText(0), "<Unsaved>");
    prompts.files = {q(dir.file("prog.q"))};
    form->FileSave();
    EXPECT_EQ(tabText(0), "prog.q");
    EXPECT_EQ(dir.read("prog.q"), "on start {}");
    EXPECT_EQ(form->FProject->GetCompilerOptionSourceFile(), dir.file("prog.q"));
    e->View->append("\n");
    EXPECT_EQ(tabText(0), "prog.q*");
}

TEST_F(MainWindowTest, CloseAllStopsAtCancelAndStillReplacesTheProject) {
    form->OpenFile(q(dir.write("a.q", "")));
    form->OpenFile(q(dir.write("b.q", "")));
    form->OpenFile(q(dir.write("c.q", "")));
    for (auto& e : form->FEditors)
        e->View->setText("changed");
    TZmProject* before = form->FProject.get();
    prompts.answers = {TAnswer::No, TAnswer::Cancel};
    form->CloseAll();
    EXPECT_EQ(form->FEditors.size(), 2u);
    EXPECT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[0], "Save file " + q(dir.file("a.q")));
    EXPECT_NE(form->FProject.get(), before);
    EXPECT_FALSE(form->FProject->HasSourceFile());
}

TEST_F(MainWindowTest, ClosingTheOnlyEditorLeavesANewOne) {
    form->CloseEditor();
    ASSERT_EQ(form->MainPageControl->count(), 1);
    EXPECT_EQ(tabText(0), "<New>");
}

TEST_F(MainWindowTest, ClosingTheWindowAsksPerChangedEditorAndCancelKeepsItOpen) {
    form->FEditors[0]->View->setText("one");
    form->NewEditor()->View->setText("two");
    prompts.answers = {TAnswer::Cancel};
    EXPECT_FALSE(form->close());
    EXPECT_EQ(prompts.messages, QStringList{"Save file <Unsaved>?"});
}

TEST_F(MainWindowTest, KeysTypedWithSendImmediatelyGoOneByOne) {
    form->Session->ToggleOnline();
    form->SendKeyDirect->setChecked(true);
    form->SendKeyEdit->setFocus();
    for (char c : {'a', 'b'}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(form->SendKeyEdit, &press);
    }
    EXPECT_TRUE(lib.called("zmScriptSendEvent(0,0,1,97,0)"));
    EXPECT_TRUE(lib.called("zmScriptSendEvent(0,0,1,98,0)"));
    EXPECT_EQ(form->SendKeyEdit->text(), "b");
}

TEST_F(MainWindowTest, TheEnvvarWindowRefreshesWhenShownAndSaysWhenOffline) {
    form->ToggleEnvvarWindow();
    EXPECT_TRUE(form->FenvvarDlg->isVisible());
    EXPECT_EQ(prompts.messages, QStringList{"Could not read any envvar, device is not online."});
    form->ToggleEnvvarWindow();
    EXPECT_FALSE(form->FenvvarDlg->isVisible());
}

TEST_F(MainWindowTest, DatabaseEditorThatCannotStartOffersPreferences) {
    form->FSettings.FDozovaze_path = dir.file("nowhere/sigmap");
    zplat::setShellExecuteRequestHook([](const zplat::ShellExecuteRequest& r) -> intptr_t {
        EXPECT_EQ(r.verb, "open");
        EXPECT_NE(r.parameters.find("\""), std::string_view::npos); // the path has a blank
        return 2;
    });
    form->OpenFile(q(dir.write("my db.dbc", "")));
    zplat::setShellExecuteRequestHook({});
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith("Could not start the database editor: \r\n\"" +
                                               q(dir.file("nowhere/sigmap")) + "\"\r\n"));
    EXPECT_TRUE(prompts.messages[0].endsWith(".\r\n\r\nOpen Preferences?"));
}

TEST_F(MainWindowTest, WhatsThisWithoutTheHelpFileSaysSo) {
    TErrorReport r;
    r.ErrorMsg = {"Failed to start program",
                  "Hint: the chosen slot might be e.g. running a program"};
    r.FuncName = "zmScriptStart";
    r.Params = {"Ostrel Handle", "Slot 0"};
    r.RetValue = "Script not running";
    r.HelpLocation = dir.file("missing.chm");
    TErrorRpt window(r, form.get());
    EXPECT_EQ(window.EditErrorMsg->toPlainText(),
              "Failed to start program\nHint: the chosen slot might be e.g. running a program");
    EXPECT_EQ(window.EditParams->toPlainText(), "Ostrel Handle\nSlot 0");
    EXPECT_EQ(window.HelpTopicRetVal, "Script not running");
    EXPECT_FALSE(window.GroupExtInfo->isVisibleTo(&window));
    window.ToggleExtInfo->click();
    EXPECT_EQ(window.ToggleExtInfo->text(), "Hide details");
    window.LookUp(window.HelpTopicRetVal);
    EXPECT_EQ(prompts.messages,
              QStringList{"Could not open Zelmar Ostrel SDK help. Check VYR settings"});
}
