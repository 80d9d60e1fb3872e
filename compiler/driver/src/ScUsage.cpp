#include <cstdio>
#include <cstring>

#include "ScCommandLine.h"
#include "ScVersion.h"

namespace {

// Day of the week (0 = Sunday) of a date in the Gregorian calendar.
int weekday(int year, int month, int day) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 3)
        year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

} // namespace

std::string ScBuildTimestamp() {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const char* date = __DATE__; // "Mar 30 2023", days below 10 with a leading blank
    const char* time = __TIME__; // "20:50:34"
    int month = 0;
    for (int i = 0; i < 12; ++i) {
        if (std::strncmp(date, months[i], 3) == 0)
            month = i + 1;
    }
    int day = 0, year = 0;
    std::sscanf(date + 3, "%d %d", &day, &year);
    if (month == 0)
        return std::string(date) + " " + time;
    // The layout of asctime: "Thu Mar 30 20:50:34 2023", "Sun Mar  5 ...".
    return std::string(days[weekday(year, month, day)]) + " " + std::string(date, 6) + " " + time +
           " " + std::string(date + 7);
}

std::string ScUsageText() {
    std::string text;
    text += "\n";
    text += "Script compiler for Zelmar q-script.\n";
    text += "This is version ";
    text += kCompilerVersionText;
    text += " built on ";
    text += ScBuildTimestamp();
    text += ".\n";
    text += "\n";
    text += "Usage:\n";
    text += "\n";
    text += "qsc [-v -verbose] [-c] [-g] [-dx] [-devlines]\n";
    text += "    [-addsrc] [-comment=XXX]\n";
    text += "    [-L<directory>]\n";
    text += "    [-o<directory>]\n";
    text += "    [-pkey=N] [-skey=K]\n";
    text += "    [-dbase=<logicname>@<filename>] [-dbase=<filename>] <filename> \n";
    text += "\n";
    text += " where\n";
    text += "  -c              Compile only. No output is produced.\n";
    text += "  -dbase=XXX.dbc  Use the database XXX.dbc to define CAN messages\n";
    text += "                  in the script.\n";
    text += "  -devlines       Supress line numbers in generated code. Generates faster and\n";
    text += "                  smaller code, but line numbers cannot be reported in exceptions.\n";
    text += "  -g              Generate symbol tables for debug.\n";
    text += "  -addsrc         Include the source code.\n";
    text += "  -comment=XXX    Include the comment XXX.\n";
    text += "  -L<directory>   Search for <> include files in <directory>.\n";
    text += "  -o<directory>   Specify the output path <directory>.\n";
    text += "\n";
    text += "Note that spaces can be used in arguments \"like this\".\n";
    text += "\n";
    text += "\n";
    text += "  Encryption of script and source code:\n";
    text += "\n";
    text += "  Script and source are protected by a symmetric crypto (-skey). The\n";
    text += "  symmetric key is then protected by a public key crypto (-pkey).\n";
    text += "\n";
    text += "  -pkey=N         Use Zelmar public key number N.\n";
    text += "                  Default:\n";
    text += "                  0 - (no encryption) if no skey is entered\n";
    text += "                  2 - (1024 bit RSA) if a skey is entered\n";
    text += "  -skey=K         Use the symmetric key K.\n";
    text += "                  If no K is entered and a pkey is, a random key K (hex)\n";
    text += "                  will be generated for you\n";
    text += "                  Key K formats:\n";
    text += "                  -skey=0x5E9D07B6C1A83F  - Hexadecimal format.\n";
    text += "                  -skey=wordofhazel       - ASCII format.\n";
    text += "\n";
    text += "  Multiple-precision arithmetic (key wrapping):\n";
    text += "  the modular exponentiation is Zelmar's own code,\n";
    text += "  written for this compiler.\n";
    text += "\n";
    return text;
}
