// One editor tab: a QScintilla view with the q syntax scheme on a page of the
// main window's page control, and the file it shows.
#pragma once
#include <QString>

class QTabWidget;
class QWidget;
class QsciScintilla;

namespace zide {

// What every new editor takes over from the template editor.
struct TEditorSettings {
    bool autocomplete = false; // completion on a typing pause, from the words of the document
};

class TZmEditor {
  public:
    // A new tab, activated; with a name the file is loaded.
    TZmEditor(QTabWidget* APageControl, const TEditorSettings& settings,
              const QString& Name = QString());
    // Removes the tab with its view.
    ~TZmEditor();
    TZmEditor(const TZmEditor&) = delete;
    TZmEditor& operator=(const TZmEditor&) = delete;

    QTabWidget* PageControl;
    QWidget* Tab;
    QsciScintilla* View;
    QString Filename; // full path, empty while unnamed

    bool isModified() const;
    // Loads Filename; unsaved changes are dropped.
    bool Load();
    // Writes the text to path; false when it could not be written.
    bool WriteFile(const QString& path);
    // The file name without folder and "*" while changed; "<Unsaved>" or
    // "<New>" for an unnamed editor.
    QString Caption() const;
    void UpdateCaption();
    void ApplySettings(const TEditorSettings& settings);
};

} // namespace zide
