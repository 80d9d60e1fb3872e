// Prompts answered by the test: every message and question is recorded, and
// questions, file dialogs and input boxes take their answers from queues.
#pragma once
#include <deque>

#include "UiPrompts.h"

class TestPrompts : public zide::TUiPrompts {
  public:
    TestPrompts() { zide::SetPrompts(this); }
    ~TestPrompts() override { zide::SetPrompts(nullptr); }

    QStringList messages;              // "kind: text" of messages, questions and about boxes
    std::deque<zide::TAnswer> answers; // for questions; empty: No
    std::deque<QString> files;         // for file dialogs; empty: cancelled
    std::deque<QString> inputs;        // for input boxes; empty: cancelled
    std::vector<zide::TFileDialogRequest> fileRequests;
    int beeps = 0;

    void Message(QWidget*, zide::TMsgKind, const QString& text) override { messages << text; }
    zide::TAnswer Question(QWidget*, zide::TMsgKind, const QString& text, bool) override {
        messages << text;
        if (answers.empty())
            return zide::TAnswer::No;
        zide::TAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    QString FileDialog(QWidget*, const zide::TFileDialogRequest& r) override {
        fileRequests.push_back(r);
        if (files.empty())
            return QString();
        QString f = files.front();
        files.pop_front();
        return f;
    }
    bool InputBox(QWidget*, const QString&, const QString& prompt, QString& text) override {
        messages << prompt;
        if (inputs.empty())
            return false;
        text = inputs.front();
        inputs.pop_front();
        return true;
    }
    void About(QWidget*, const QString& title, const QString& text) override {
        messages << title + ": " + text;
    }
    void Beep() override { ++beeps; }
};
