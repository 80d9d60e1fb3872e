#include <gtest/gtest.h>

#include <string>

#include "CANdbTestSupport.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TEST(CANdbFileFormat, DbcIsRegisteredFirstAndFoundByNameAndExtension) {
    // This test program links the library statically and names no DBC symbol before
    // asking the registry.
    const CANdbFileFormat* dbc = CANdbFileFormat::first();
    ASSERT_NE(dbc, nullptr);
    EXPECT_STREQ(dbc->name(), "DBC");
    EXPECT_STREQ(dbc->extension(), "dbc");
    EXPECT_STREQ(dbc->description(), "Vector compatible DBC files");
    EXPECT_STREQ(dbc->longDescription(), "Description of CAN network traffic in DBC format");
    EXPECT_EQ(dbc->flags(), 3);

    EXPECT_EQ(CANdbFileFormat::findByExtension("DBC"), dbc);
    EXPECT_EQ(CANdbFileFormat::findByExtension("dbc"), dbc);
    EXPECT_EQ(CANdbFileFormat::findByExtension("dbx"), nullptr);
    EXPECT_EQ(CANdbFileFormat::findByExtension(nullptr), nullptr);
    EXPECT_EQ(CANdbFileFormat::findByName("DBC"), dbc);
    EXPECT_EQ(CANdbFileFormat::findByName("dbc"), nullptr);

    std::unique_ptr<CANdbFileIo> io = CANdbFileFormat::create("DBC");
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->format(), dbc);
    EXPECT_EQ(io->fileName(), nullptr);
    EXPECT_NE(dynamic_cast<CANdbDBC*>(io.get()), nullptr);
    EXPECT_EQ(CANdbFileFormat::create("dbc"), nullptr);
    EXPECT_EQ(CANdbFileFormat::create(nullptr), nullptr);
}

TEST(CANdbFileFormat, ClientFormatsFollowInRegistrationOrder) {
    static CANdbFileFormat custom("Custom", nullptr, nullptr, "CUS", 0, nullptr);
    const CANdbFileFormat* f = CANdbFileFormat::first();
    EXPECT_STREQ(f->name(), "DBC");
    while (f->next())
        f = f->next();
    EXPECT_EQ(f, &custom);
    EXPECT_EQ(CANdbFileFormat::findByExtension("cus"), &custom);
    EXPECT_EQ(CANdbFileFormat::create("Custom"), nullptr); // no factory
    EXPECT_EQ(CANdbFileFormat::add(&custom), -1);          // already registered
    EXPECT_EQ(CANdbFileFormat::add(nullptr), -1);
}

TEST(CANdbFileIo, ErrorsCollectInOrderAndAreNeverPrinted) {
    // Two non-fatal errors, on lines 3 and 7.
    std::string text = "BU_: A\n"
                       "BO_ 1 M: 8 A\n"
                       "CM_ BO_ 99 \"no such message\";\n"
                       "\n"
                       "\n"
                       "\n"
                       "CM_ BU_ Nobody \"x\";\n";
    CaptureStdout();
    ReadResult r = readDbcText(text);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.errors, "Error (line 3): No message found for comment line\n"
                        "Error (line 7): No node found for comment line\n");
}

TEST(CANdbFileIo, MessagesAndWarningsGoToTheReporterOrStandardOutput) {
    CANdbDBC io("some.dbc");
    CaptureStdout();
    io.message("read %d messages", 5);
    io.warning("odd value %s", "x");
    EXPECT_EQ(GetCapturedStdout(), "read 5 messages\nWarning (line 1): odd value x\n");

    RecordingLogger logger;
    io.setReporter(&logger);
    CaptureStdout();
    io.message("hello");
    io.warning("careful");
    io.error("bad %d", 7);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(logger.messages, std::vector<std::string>{"1: hello"});
    EXPECT_EQ(logger.warnings, std::vector<std::string>{"1: careful"});
    EXPECT_EQ(logger.errorCalls, 0); // errors only collect
    EXPECT_STREQ(io.errorText(), "Error (line 1): bad 7\n");
}

TEST(CANdbFileIo, FormattedTextsAreCutAt200Characters) {
    CANdbDBC io;
    RecordingLogger logger;
    io.setReporter(&logger);
    std::string longText(300, 'x');
    io.message("%s", longText.c_str());
    io.error("%s", longText.c_str());
    ASSERT_EQ(logger.messages.size(), 1u);
    EXPECT_EQ(logger.messages[0], "1: " + std::string(200, 'x'));
    EXPECT_EQ(std::string(io.errorText()), "Error (line 1): " + std::string(200, 'x') + "\n");
}

TEST(CANdbFileIo, ReadWithoutFileOrDatabaseFails) {
    CANdbDatabase db;
    CANdbDBC noName;
    EXPECT_EQ(noName.read(&db), -1);
    EXPECT_FALSE(noName.ok());
    EXPECT_EQ(noName.errorText(), nullptr);

    TempFolder folder;
    CANdbDBC missing(folder.path("missing.dbc").c_str());
    EXPECT_EQ(missing.read(&db), -1);
    EXPECT_EQ(missing.errorText(), nullptr); // no message for an unopenable file
    EXPECT_TRUE(missing.atEndOfFile());
}

} // namespace
