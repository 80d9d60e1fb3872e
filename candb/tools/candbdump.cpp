// candbdump: prints the canonical dump of a DBC file and the reader's error text,
// or with -outcome one line per file saying whether it was read or refused.
#include <cstdio>
#include <cstring>

#include "CANdb.h"
#include "CANdbDump.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: candbdump <file.dbc>\n       candbdump -outcome <files...>\n");
        return 2;
    }
    if (std::strcmp(argv[1], "-outcome") == 0) {
        for (int i = 2; i < argc; ++i)
            std::printf("%s: %s\n", argv[i], CANdbReadOutcome(argv[i]).c_str());
        return 0;
    }
    CANdbDatabase db;
    CANdbDBC reader(argv[1]);
    int rc = reader.read(&db);
    std::fputs(CANdbDumpDatabase(db).c_str(), stdout);
    std::printf("result %d\n", rc);
    if (reader.errorText())
        std::fputs(reader.errorText(), stdout);
    return rc == 0 ? 0 : 1;
}
