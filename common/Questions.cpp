#include "common/Questions.h"

#include "common/ProgramFolder.h"

namespace {
Questions* g_instance = nullptr;

Answer firstButton(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        return Answer::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        return Answer::Yes;
    case MessageButtons::RetryCancel:
        return Answer::Retry;
    }
    return Answer::Ok;
}
} // namespace

Questions& questions()
{
    static ScriptedQuestions fallback;
    return g_instance ? *g_instance : fallback;
}

void setQuestions(Questions* instance)
{
    g_instance = instance;
}

void showMessage(const QString& text, MessageIcon icon, const QString& title)
{
    questions().ask({text, icon, MessageButtons::Ok, title.isEmpty() ? programTitle() : title});
}

Answer askQuestion(const QString& text, MessageButtons buttons, MessageIcon icon, const QString& title)
{
    return questions().ask({text, icon, buttons, title.isEmpty() ? programTitle() : title});
}

Answer ScriptedQuestions::ask(const Message& message)
{
    asked.append(message);
    if (m_answers.isEmpty()) {
        ++unscripted;
        return firstButton(message.buttons);
    }
    return m_answers.takeFirst();
}

std::optional<QString> ScriptedQuestions::askText(const QString& prompt, const QString&,
                                                  const QString& initial)
{
    textPrompts.append(prompt);
    if (m_texts.isEmpty()) {
        ++unscripted;
        return initial;
    }
    return m_texts.takeFirst();
}
