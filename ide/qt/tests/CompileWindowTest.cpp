#include <QTextBlock>
#include <QTextEdit>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include "FakeChannelLibrary.h"
#include "TempFolder.h"
#include "TestPrompts.h"
#include "ZmIDEMain.h"
#include "zide/CompilerRunner.h"
#include "zide/ZmProject.h"

using namespace zide;

namespace {

class CompileWindowTest : public ::testing::Test {
  protected:
    CompileWindowTest() {
        form = std::make_unique<TZmIDEForm>(lib);
        form->FormShow();
        form->FSettings.Fcompiler_path = QSC_PATH;
    }
    ~CompileWindowTest() override {
        for (auto& e : form->FEditors)
            e->View->setModified(false);
        form.reset();
    }
    QTextBlock line(int n) { return form->OutputRichEdit->document()->findBlockByNumber(n); }
    QColor colourOf(const QTextBlock& b) {
        return b.begin().fragment().charFormat().foreground().color();
    }

    TempRegistry registry;
    TempFolder dir;
    TestPrompts prompts;
    FakeChannelLibrary lib;
    std::unique_ptr<TZmIDEForm> form;
};

} // namespace

TEST_F(CompileWindowTest, ABrokenSourceGivesARedLineThatLeadsToTheSource) {
    dir.write("bad.q", "on start {\n  undeclared = 1;\n}\n");
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.file("bad.q"));
    ASSERT_TRUE(p.Save(dir.file("bad.qprj")));
    form->OpenFile(QString::fromStdString(dir.file("bad.qprj")));
    EXPECT_EQ(form->Compile(), 2);
    EXPECT_EQ(form->BottomPageControl->currentIndex(), 0);
    int errorLine = -1;
    for (QTextBlock b = form->OutputRichEdit->document()->begin(); b.isValid(); b = b.next())
        if (b.text().startsWith("Error (")) {
            errorLine = b.blockNumber();
            break;
        }
    ASSERT_GE(errorLine, 0) << form->OutputRichEdit->toPlainText().toStdString();
    EXPECT_EQ(colourOf(line(errorLine)), QColor(255, 0, 0));
    EXPECT_EQ(colourOf(line(0)), QColor(0, 128, 0)); // the command line

    QTextCursor c(line(errorLine));
    form->OutputRichEdit->setTextCursor(c);
    form->OutputRichEditClick();
    int row = -1, col = -1;
    form->FCurrentEditor->View->getCursorPosition(&row, &col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(form->FCurrentEditor->Filename, QString::fromStdString(dir.file("bad.q")));
}

TEST_F(CompileWindowTest, ChangedSourceIsSavedAndCompiled) {
    form->OpenFile(QString::fromStdString(dir.write("prog.q", "")));
    form->FCurrentEditor->View->setText("on start {\n  printf(\"hi\\n\");\n}\n");
    prompts.files = {QString::fromStdString(dir.file("prog.qprj"))};
    EXPECT_EQ(form->Compile(), 0) << form->OutputRichEdit->toPlainText().toStdString();
    EXPECT_EQ(dir.read("prog.q"), "on start {\n  printf(\"hi\\n\");\n}\n");
    EXPECT_TRUE(zplat::fileExists(dir.file("prog.qxe")));
    EXPECT_TRUE(form->OutputRichEdit->toPlainText().contains("Compilation succeeded"));
    EXPECT_EQ(form->FProject->ProjFilename, dir.file("prog.qprj"));
}

TEST_F(CompileWindowTest, AMissingCompilerIsReportedWith42) {
    form->FSettings.Fcompiler_path = dir.file("no/qsc");
    form->OpenFile(QString::fromStdString(dir.write("prog.q", "")));
    prompts.files = {QString::fromStdString(dir.file("prog.qprj"))};
    EXPECT_EQ(form->Compile(), kCompileNotRun);
    QString expected = "Unable to find the compiler (qsc.exe): \r\n\"" +
                       QString::fromStdString(dir.file("no/qsc")) + "\"";
    EXPECT_EQ(form->OutputRichEdit->toPlainText(), QString(expected).replace("\r\n", "\n"));
    EXPECT_EQ(prompts.messages.back(), expected + "\r\n\r\nOpen Preferences?");
}

TEST_F(CompileWindowTest, APrecompiledSourceIsNotCompiled) {
    form->OpenFile(QString::fromStdString(dir.write("given.qxe", "not parsed")));
    // The unnamed editor is saved first, then the project gets its name.
    prompts.files = {QString::fromStdString(dir.file("scratch.q")),
                     QString::fromStdString(dir.file("given.qprj"))};
    EXPECT_EQ(form->Compile(), 0);
    EXPECT_EQ(form->OutputRichEdit->toPlainText(), "Source file is pre-compiled.");
}
