// The syntax scheme of q sources for the script editor: comments, numbers,
// strings with escapes, preprocessor lines, symbols and the keywords with the
// names of the built-in functions, types and constants; folding of braces
// and of #if/#ifdef ... #endif.
#pragma once
#include <Qsci/qscilexercustom.h>

namespace zide {

class TQLexer : public QsciLexerCustom {
    Q_OBJECT
  public:
    enum Style {
        Default = 0,
        Comment,
        Number,
        String,
        Escape,
        BadString,
        Preprocessor,
        BadPreprocessor,
        Symbol,
        Keyword,
        StyleCount
    };

    explicit TQLexer(QObject* parent = nullptr);
    const char* language() const override { return "q"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    const char* wordCharacters() const override;
    void styleText(int start, int end) override;

    // The language's keywords and the built-in names, sorted.
    static const QStringList& Keywords();
};

} // namespace zide
