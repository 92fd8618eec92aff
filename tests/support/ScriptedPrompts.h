#pragma once

#include "Prompts.h"

#include <QString>
#include <deque>
#include <vector>

// Prompts for tests: every prompt is recorded; questions, input boxes and file
// dialogs are answered from a queue, and a prompt that the script did not
// expect fails the running test. Plain messages are always allowed and
// recorded (tests check them), unless strictMessages is set.
class ScriptedPrompts : public Prompts
{
public:
    enum class Kind { Message, Question, Input, OpenFile, SaveFile };
    struct Recorded {
        Kind kind;
        QString caption;
        QString text;      // a file dialog's filter
        Icon icon = Icon::None;
    };

    // Queue answers, consumed in order by the matching kind of prompt.
    void answerQuestion(bool yes);
    void answerInput(const QString& value, bool ok = true);
    void answerOpenFile(const QString& path);
    void answerSaveFile(const QString& path);

    const std::vector<Recorded>& recorded() const { return m_recorded; }
    std::vector<Recorded> messages() const;     // Message prompts only
    QString lastText() const { return m_recorded.empty() ? QString() : m_recorded.back().text; }
    void clear() { m_recorded.clear(); }
    bool allAnswersUsed() const;

    bool strictMessages = false;

    void message(QWidget* parent, const QString& caption, const QString& text, Icon icon) override;
    bool question(QWidget* parent, const QString& caption, const QString& text) override;
    bool inputText(QWidget* parent, const QString& caption, const QString& label, QString& value) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) override;

private:
    struct Answer { Kind kind; bool yes = false; QString value; };
    Answer take(Kind kind, const QString& caption, const QString& text);

    std::vector<Recorded> m_recorded;
    std::deque<Answer> m_answers;
};

// Installs ScriptedPrompts for the lifetime of the object.
class ScopedScriptedPrompts
{
public:
    ScopedScriptedPrompts();
    ~ScopedScriptedPrompts();
    ScriptedPrompts* operator->() const { return m_prompts; }
    ScriptedPrompts& operator*() const { return *m_prompts; }

private:
    ScriptedPrompts* m_prompts;
    std::unique_ptr<Prompts> m_previous;
};
