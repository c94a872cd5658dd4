/*
 * Keeps the program-wide Questions handler and two answerers that need no user: a logging fallback
 * used while none is installed, and ScriptedQuestions for tests. questions() chooses between the
 * installed handler and the fallback on each call, so setQuestions takes effect at once.
 * showMessage and askQuestion build a Message, using the program title when none is given, and
 * pass it through questions().
 */
#include "common/Questions.h"

#include "common/ProgramFolder.h"

#include <QtGlobal>

namespace {
// Not owned; nullptr means the fallback answers.
Questions* g_instance = nullptr;

// Used only for unscripted answers; the final return covers values outside the enum.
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
class SafeQuestions : public Questions {
public:
    Answer ask(const Message& message) override
    {
        const Answer answer = safeAnswer(message.buttons);
        // safeAnswer only yields Ok, No or Cancel, so these three names cover every logged answer.
        qWarning("No question handler installed; answered %s to: %s", answer == Answer::Ok ? "Ok"
                     : answer == Answer::No ? "No" : "Cancel",
                 qUtf8Printable(message.text));
        return answer;
    }
    std::optional<QString> askText(const QString& prompt, const QString&, const QString&) override
    {
        qWarning("No question handler installed; cancelled the prompt: %s", qUtf8Printable(prompt));
        return std::nullopt;
    }
};
} // namespace

Answer safeAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return Answer::Ok;
    case MessageButtons::YesNo:
        return Answer::No;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
    case MessageButtons::RetryCancel:
        return Answer::Cancel;
    }
    return Answer::Cancel;
}

Questions& questions()
{
    // Made on the first call and shared by every later one.
    static SafeQuestions fallback;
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
    // An empty queue counts the question as unscripted and presses the box's first button, e.g.
    // Yes for YesNoCancel.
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
        // Unscripted prompts are accepted with their initial text; a queued nullopt acts as a
        // cancel.
        return initial;
    }
    return m_texts.takeFirst();
}
