#include <gtest/gtest.h>

#include "TempFolder.h"
#include "zide/Global.h"
#include "zide/IniFile.h"
#include "zide/ZmProject.h"
#include "zplat/paths.h"

using namespace zide;

namespace {

std::string sep() {
    return std::string(1, zplat::nativeSeparator());
}

} // namespace

TEST(Project, NewProjectHasTheDefaults) {
    TZmProject p;
    EXPECT_EQ(p.ProjFileVersion, 1);
    EXPECT_EQ(p.ProjFilename, "");
    EXPECT_EQ(p.ProjPath, "");
    EXPECT_EQ(p.ProjComment, "Uncommented");
    EXPECT_EQ(p.ProjHwSlot, 0);
    EXPECT_FALSE(p.ProjCmpOptEncrypt);
    EXPECT_FALSE(p.HasSourceFile());
    EXPECT_EQ(p.GetCompilerOptionSourceFile(), "");
}

TEST(Project, SourceOfAnUnsavedProjectStaysFullUntilTheFirstSave) {
    TempFolder dir;
    std::string source = dir.write("prog.q", "");
    TZmProject p;
    p.SetCompilerOptionSourceFile(source);
    EXPECT_EQ(p.ProjCmpOptSrcRelFile, source);
    ASSERT_TRUE(p.Save(dir.file("prog.qprj")));
    EXPECT_EQ(p.ProjCmpOptSrcRelFile, "prog.q");
    EXPECT_EQ(p.ProjPath, dir.file(""));
    EXPECT_EQ(p.ProjOutputPath, ExcludeTrailingPathDelimiter(dir.file("")));
    TIniFile ini(dir.file("prog.qprj"));
    EXPECT_EQ(ini.ReadString("Project", "Sourcefile", "?"), "prog.q");
    EXPECT_EQ(p.GetCompilerOptionSourceFile(), source);
    EXPECT_EQ(p.QxeFilename(), dir.file("prog.qxe"));
}

TEST(Project, FileRoundTripKeepsEverySettingButTheCustomKey) {
    TempFolder dir;
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.write("src/prog.q", ""));
    p.ProjCmpOptVerbose = true;
    p.ProjCmpOptIncSrc = true;
    p.ProjCmpOptEncrypt = true;
    p.ProjCmpOptEncKey = "secret";
    p.ProjComment = "first build";
    p.ProjHwSlot = 3;
    p.SetDbFileList(dir.file("db/body.dbc"), "ecu");
    p.SetDbFileList(dir.file("engine.dbc"), "");
    p.ProjEnvVar.AddEnvvar("speed");
    p.ProjEnvVar.AddEnvvar("mode");
    ASSERT_TRUE(p.Save(dir.file("proj.qprj")));

    std::string text = dir.read("proj.qprj");
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_NE(text.find("Databasefiles=db" + sep() + "body.dbc=ecu,engine.dbc=\r\n"),
              std::string::npos)
        << text;

    TZmProject q(dir.file("proj.qprj"));
    EXPECT_EQ(q.ProjCmpOptSrcRelFile, "src" + sep() + "prog.q");
    EXPECT_TRUE(q.ProjCmpOptVerbose);
    EXPECT_TRUE(q.ProjCmpOptIncSrc);
    EXPECT_TRUE(q.ProjCmpOptEncrypt);
    EXPECT_EQ(q.ProjCmpOptEncKey, "");
    EXPECT_EQ(q.ProjComment, "first build");
    EXPECT_EQ(q.ProjHwSlot, 3);
    ASSERT_EQ(q.ProjDbcFileList.Count(), 2);
    EXPECT_EQ(q.ProjDbcFileList[0], dir.file("db/body.dbc") + "=ecu");
    EXPECT_EQ(q.ProjDbcFileList[1], dir.file("engine.dbc") + "=");
    ASSERT_EQ(q.ProjEnvVar.GetDict().size(), 2u);
    EXPECT_EQ(q.ProjEnvVar.GetDict()[0].first, "speed");
    EXPECT_EQ(q.ProjEnvVar.GetDict()[0].second.eType, "Unknown");
    EXPECT_EQ(q.ProjEnvVar.GetDict()[0].second.eValue, "UnknownValue");
}

TEST(Project, DatabaseNamesWithBlanksCommasAndQuotesReadBackUnchanged) {
    TempFolder dir;
    TZmProject p;
    const std::string names[] = {dir.file("my db.dbc"), dir.file("a,b.dbc"),
                                 dir.file("say \"hi\".dbc")};
    for (const std::string& n : names)
        p.SetDbFileList(n, "");
    ASSERT_TRUE(p.Save(dir.file("p.qprj")));
    std::string text = dir.read("p.qprj");
    EXPECT_NE(text.find("\"a,b.dbc=\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"my db.dbc=\""), std::string::npos) << text;

    TZmProject q(dir.file("p.qprj"));
    ASSERT_EQ(q.ProjDbcFileList.Count(), 3) << text;
    EXPECT_EQ(q.FindDbFile(names[0]) >= 0, true);
    EXPECT_EQ(q.FindDbFile(names[1]) >= 0, true);
    // The reader drops every double quote that is left inside an entry.
    EXPECT_EQ(q.FindDbFile(dir.file("say hi.dbc")) >= 0, true);
}

TEST(Project, SameDatabaseTwiceKeepsOneEntryAndTheLogicalNameIsReplaced) {
    TZmProject p;
    p.SetDbFileList("/w/Body.dbc", "");
    p.SetDbFileList("/w/body.DBC", "");
    ASSERT_EQ(p.ProjDbcFileList.Count(), 1);
    p.SetDbFileList("/w/BODY.dbc", "ecu");
    ASSERT_EQ(p.ProjDbcFileList.Count(), 1);
    EXPECT_EQ(p.ProjDbcFileList[0], "/w/BODY.dbc=ecu");
    p.SetDbFileList("/w/a.dbc", "");
    EXPECT_EQ(p.ProjDbcFileList[0], "/w/a.dbc=");
    EXPECT_TRUE(p.RemoveDbFile("/w/body.dbc"));
    EXPECT_EQ(p.ProjDbcFileList.Count(), 1);
}

TEST(Project, HandWrittenFileTakesTheReadDefaults) {
    TempFolder dir;
    std::string file = dir.write("p.qprj", "[Project]\r\n"
                                           "NumEnvvar=3\r\n"
                                           "Slot=7\r\n"
                                           "Sourcefile=..\\up.q\r\n"
                                           "[ENVVAR_0]\r\nName=a\r\nType=int\r\n"
                                           "[ENVVAR_1]\r\nName=b\r\n"
                                           "[ENVVAR_2]\r\nType=float\r\n");
    TZmProject p(file);
    EXPECT_EQ(p.ProjComment, "Uncommented");
    EXPECT_EQ(p.ProjHwSlot, 7);
    EXPECT_EQ(p.ProjOutputPath, ExcludeTrailingPathDelimiter(dir.file("")));
    EXPECT_EQ(p.ProjCmpOptSrcRelFile, ".." + sep() + "up.q");
    const auto& d = p.ProjEnvVar.GetDict();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1].first, "b");
    EXPECT_EQ(d[1].second.eType, "int"); // the type of the variable before it
    EXPECT_EQ(d[2].first, "unNamed");
    EXPECT_EQ(d[2].second.eType, "float");
}

TEST(Project, MissingFileGivesDefaultsWithTheFolderOfTheName) {
    TempFolder dir;
    TZmProject p(dir.file("none.qprj"));
    EXPECT_EQ(p.ProjFilename, dir.file("none.qprj"));
    EXPECT_EQ(p.ProjPath, dir.file(""));
    EXPECT_EQ(p.ProjComment, "Uncommented");
}

TEST(Project, ShorterEnvvarListLeavesOldSectionsThatNumEnvvarHides) {
    TempFolder dir;
    TZmProject p;
    for (const char* n : {"a", "b", "c", "d", "e"})
        p.ProjEnvVar.AddEnvvar(n);
    ASSERT_TRUE(p.Save(dir.file("p.qprj")));
    p.ProjEnvVar.RemoveEnvvar("d");
    p.ProjEnvVar.RemoveEnvvar("e");
    ASSERT_TRUE(p.Save());
    TIniFile ini(dir.file("p.qprj"));
    EXPECT_EQ(ini.ReadInteger("Project", "NumEnvvar", 0), 3);
    EXPECT_EQ(ini.ReadString("ENVVAR_3", "Name", ""), "d");
    EXPECT_EQ(ini.ReadString("ENVVAR_4", "Name", ""), "e");
    TZmProject q(dir.file("p.qprj"));
    EXPECT_EQ(q.ProjEnvVar.GetDict().size(), 3u);
}

TEST(Project, SavingIntoAnotherFolderKeepsPointingAtTheSameFiles) {
    TempFolder dir;
    TZmProject p;
    std::string source = dir.write("a/prog.q", "");
    p.SetCompilerOptionSourceFile(source);
    p.SetDbFileList(dir.file("a/body.dbc"), "");
    ASSERT_TRUE(p.Save(dir.file("a/p.qprj")));
    zplat::makeDirectories(dir.file("b"));
    ASSERT_TRUE(p.Save(dir.file("b/p.qprj")));
    EXPECT_EQ(p.GetCompilerOptionSourceFile(), source);
    TZmProject q(dir.file("b/p.qprj"));
    EXPECT_EQ(q.GetCompilerOptionSourceFile(), source);
    EXPECT_EQ(SplitDbEntry(q.ProjDbcFileList[0]).path, dir.file("a/body.dbc"));
}

TEST(Project, FailedSaveLeavesTheProjectAsItWas) {
    TempFolder dir;
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.write("prog.q", ""));
    ASSERT_TRUE(p.Save(dir.file("p.qprj")));
    EXPECT_FALSE(p.Save(dir.file("missing/folder/p.qprj")));
    EXPECT_EQ(p.ProjFilename, dir.file("p.qprj"));
    EXPECT_EQ(p.ProjPath, dir.file(""));
    EXPECT_EQ(p.ProjCmpOptSrcRelFile, "prog.q");
}

TEST(Project, OtherSectionsOfTheFileSurviveASave) {
    TempFolder dir;
    std::string file = dir.write("p.qprj", "[Notes]\r\nby=hand\r\n[Project]\r\nComment=x\r\n");
    TZmProject p(file);
    ASSERT_TRUE(p.Save());
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Notes", "by", ""), "hand");
    EXPECT_EQ(ini.ReadString("Project", "Version", ""), "1");
}

TEST(Project, ContainerLiesWhereTheCompilerWritesIt) {
    TempFolder dir;
    TZmProject p;
    p.SetCompilerOptionSourceFile(dir.write("src/prog.q", ""));
    ASSERT_TRUE(p.Save(dir.file("p.qprj")));
    EXPECT_EQ(p.ContainerPath(true), dir.file("prog.qxe"));
    EXPECT_EQ(p.ContainerPath(false), dir.file("src/prog.qxe"));
    p.ProjOutputPath = dir.file("out");
    EXPECT_EQ(p.ContainerPath(true), dir.file("out/prog.qxe"));
    p.SetCompilerOptionSourceFile(dir.file("other/given.qxe"));
    EXPECT_EQ(p.ContainerPath(true), dir.file("other/given.qxe"));
}
