// Every modal question the environment asks goes through one object: message
// boxes, file dialogs and input boxes. The program uses the Qt dialogs; tests
// install their own answers, so that nothing ever waits for a user.
#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace zide {

enum class TMsgKind { Information, Warning, Error, Plain };
enum class TAnswer { Ok, Yes, No, Cancel };

struct TFileDialogRequest {
    bool save = false;
    QString title;
    QString filter;     // "Text|pattern|Text|pattern", as the environment writes its filters
    QString defaultExt; // without the dot
    QString fileName;   // start name (its folder is the starting folder)
    QString initialDir;
};

class TUiPrompts {
  public:
    virtual ~TUiPrompts() = default;
    // A message with an OK button.
    virtual void Message(QWidget* parent, TMsgKind kind, const QString& text) = 0;
    // A question with Yes and No, or Yes, No and Cancel.
    virtual TAnswer Question(QWidget* parent, TMsgKind kind, const QString& text,
                             bool withCancel) = 0;
    // The chosen file's full path, or an empty text when cancelled.
    virtual QString FileDialog(QWidget* parent, const TFileDialogRequest& request) = 0;
    // An input box; false when cancelled (text then stays as it was).
    virtual bool InputBox(QWidget* parent, const QString& title, const QString& prompt,
                          QString& text) = 0;
    // The about box.
    virtual void About(QWidget* parent, const QString& title, const QString& text) = 0;
    // The system's beep.
    virtual void Beep() = 0;
};

// The prompts in use; the Qt dialogs unless a test installed others.
TUiPrompts& Prompts();
// Installs prompts (null: the Qt dialogs again); the caller keeps ownership.
void SetPrompts(TUiPrompts* prompts);

// "Text|*.q|All|*.*" as a Qt filter list ("Text (*.q);;All (*.*)").
QString QtFilter(const QString& filter);

} // namespace zide
