// What the container inspector shows: status text, caption, the detail rows,
// the source text and its deciphering with a typed key.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zide/MvexaQxeContainer.h"

namespace zide {

extern const char* const kQxeInspectorCaption; // "Zelmar VYR: .qxe Inspector"

class TQxeViewerModel {
  public:
    using Row = std::pair<std::string, std::string>;

    // 0 when the container was read; -2 for a missing file, -1 for one that
    // does not parse.
    int OpenQxeFile(const std::string& filename);
    // Remembers the key; a key beginning with "0x" is hexadecimal without
    // those two characters. An enciphered container's source is then shown
    // deciphered, any other's as it is. False with the conversion message for
    // a bad hexadecimal key; the source text then stays.
    bool Decrypt(const std::string& pwd, std::string* error = nullptr);

    const std::string& StatusText() const { return FStatusText; }
    const std::string& Caption() const { return FCaption; }
    const std::string& SourceText() const { return FSourceText; }
    const std::vector<Row>& Rows() const { return FRows; }
    const std::string& InfoText() const { return FInfoText; }
    bool Decrypted() const { return FDecrypted; }
    const std::string& EncryptionStr() const { return FEncryptionStr; }
    const TQxeContainer* Container() const { return Fqxe.get(); }

  private:
    std::unique_ptr<TQxeContainer> Fqxe;
    std::string FInfoText;
    std::string FEncryptionStr;
    std::string FStatusText;
    std::string FCaption = kQxeInspectorCaption;
    std::string FSourceText;
    std::vector<Row> FRows;
    bool FDecrypted = false;
};

// Copy text of list rows: the first column, then each further column trimmed
// and after three blanks, then CR LF, for each row given.
std::string RowsAsText(const std::vector<std::vector<std::string>>& rows);

} // namespace zide
