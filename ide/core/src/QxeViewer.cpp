#include "zide/QxeViewer.h"

#include "zide/Global.h"
#include "zplat/files.h"

namespace zide {

const char* const kQxeInspectorCaption = "Zelmar VYR: .qxe Inspector";

int TQxeViewerModel::OpenQxeFile(const std::string& filename) {
    if (!zplat::fileExists(filename)) {
        FStatusText = "Can not open file: " + filename;
        return -2;
    }
    FStatusText = "File opened: " + filename;
    Fqxe = std::make_unique<TQxeContainer>(filename);
    if (Fqxe->ParseQxe() != 0) {
        std::string invalid = "Invalid file: " + filename;
        FStatusText = invalid;
        FSourceText = invalid;
        FRows = {{invalid, ""}};
        return -1;
    }
    const TQxeContainer& q = *Fqxe;
    FSourceText = q.source_to_string();
    FCaption = std::string(kQxeInspectorCaption) + "  -  " + filename;
    FRows = {
        {"Filename", q.filename_to_string()},
        {"File Version", q.file_version_to_string()},
        {"File Size", q.file_size_to_string()},
        {"Compilation Date", q.date_to_string()},
        {"Compiler Version", q.compiler_version_to_string()},
        {"Code Size", q.code_size_to_string()},
        {"Source Included", q.has_sourcecode_to_string()},
        {"Encryption", q.encryption_to_string()},
        {"Comment", q.description_to_string()},
    };
    FInfoText.clear();
    for (const Row& r : FRows)
        FInfoText += r.first + ": " + r.second + "\n\r";
    FDecrypted = q.encryption_to_string() != "No";
    return 0;
}

bool TQxeViewerModel::Decrypt(const std::string& pwd, std::string* error) {
    FEncryptionStr = pwd;
    if (!Fqxe)
        return true;
    bool hex = pwd.rfind("0x", 0) == 0;
    std::string key = hex ? pwd.substr(2) : pwd;
    if (!FDecrypted) {
        FSourceText = Fqxe->source_to_string();
        return true;
    }
    std::string text;
    if (!Fqxe->GetSourceDecoded(key, hex, text, error))
        return false;
    FSourceText = text;
    return true;
}

std::string RowsAsText(const std::vector<std::vector<std::string>>& rows) {
    std::string out;
    for (const auto& row : rows) {
        for (size_t i = 0; i < row.size(); ++i)
            out += i == 0 ? row[i] : "   " + Trim(row[i]);
        out += "\r\n";
    }
    return out;
}

} // namespace zide
