/*
 * Stands in for the program's dialogs during a test: each prompt is recorded first and then,
 * unless it is a plain message, takes its reply from the front of one queue shared by the other
 * kinds. Answers must therefore be queued in the order the prompts will come.
 * ScopedScriptedPrompts installs such an object and puts the previous one back at its end.
 */
#include "ScriptedPrompts.h"

#include <gtest/gtest.h>

// The flag means Yes for a question and OK for an input box; the file dialogs read only the path.
void ScriptedPrompts::answerQuestion(bool yes) { m_answers.push_back({Kind::Question, yes, {}}); }
void ScriptedPrompts::answerInput(const QString& value, bool ok) { m_answers.push_back({Kind::Input, ok, value}); }
void ScriptedPrompts::answerOpenFile(const QString& path) { m_answers.push_back({Kind::OpenFile, true, path}); }
void ScriptedPrompts::answerSaveFile(const QString& path) { m_answers.push_back({Kind::SaveFile, true, path}); }

std::vector<ScriptedPrompts::Recorded> ScriptedPrompts::messages() const
{
    std::vector<Recorded> out;
    for (const Recorded& r : m_recorded)
        if (r.kind == Kind::Message)
            out.push_back(r);
    return out;
}

bool ScriptedPrompts::allAnswersUsed() const
{
    return m_answers.empty();
}

ScriptedPrompts::Answer ScriptedPrompts::take(Kind kind, const QString& caption, const QString& text)
{
    // A prompt of another kind than the front answer leaves the queue untouched and gets a No or
    // an empty value, so the test runs on after the failure.
    if (m_answers.empty() || m_answers.front().kind != kind) {
        ADD_FAILURE() << "unexpected prompt \"" << caption.toStdString() << "\": " << text.toStdString();
        return Answer{kind, false, {}};
    }
    Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

void ScriptedPrompts::message(QWidget*, const QString& caption, const QString& text, Icon icon)
{
    m_recorded.push_back({Kind::Message, caption, text, icon});
    if (strictMessages)
        ADD_FAILURE() << "unexpected message \"" << caption.toStdString() << "\": " << text.toStdString();
}

bool ScriptedPrompts::question(QWidget*, const QString& caption, const QString& text)
{
    m_recorded.push_back({Kind::Question, caption, text, Icon::Question});
    return take(Kind::Question, caption, text).yes;
}

bool ScriptedPrompts::inputText(QWidget*, const QString& caption, const QString& label, QString& value)
{
    m_recorded.push_back({Kind::Input, caption, label, Icon::None});
    const Answer a = take(Kind::Input, caption, label);
    // A cancelled box leaves the caller's value as it was.
    if (a.yes)
        value = a.value;
    return a.yes;
}

QString ScriptedPrompts::openFile(QWidget*, const QString& caption, const QString&, const QString& filter)
{
    m_recorded.push_back({Kind::OpenFile, caption, filter, Icon::None});
    return take(Kind::OpenFile, caption, {}).value;
}

QString ScriptedPrompts::saveFile(QWidget*, const QString& caption, const QString&, const QString& filter)
{
    m_recorded.push_back({Kind::SaveFile, caption, filter, Icon::None});
    return take(Kind::SaveFile, caption, {}).value;
}

ScopedScriptedPrompts::ScopedScriptedPrompts()
{
    auto p = std::make_unique<ScriptedPrompts>();
    // Ownership passes to install() below, so a plain pointer is kept for access.
    m_prompts = p.get();
    m_previous = Prompts::install(std::move(p));
}

ScopedScriptedPrompts::~ScopedScriptedPrompts()
{
    // The check comes first, because the scripted prompts may be gone once install() has replaced
    // them.
    EXPECT_TRUE(m_prompts->allAnswersUsed()) << "scripted answers left unused";
    Prompts::install(std::move(m_previous));
}
