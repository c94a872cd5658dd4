#pragma once

#include <QList>
#include <QString>
#include <optional>

// Every message box and question of the program goes through this interface, so
// tests can answer them and the windows never call QMessageBox directly.
enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok, Cancel, Yes, No, Retry };

struct Message {
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
    QString title; // empty: the program's title
};

class Questions {
public:
    virtual ~Questions() = default;
    virtual Answer ask(const Message& message) = 0;
    // A one-line text prompt; nullopt when cancelled.
    virtual std::optional<QString> askText(const QString& prompt, const QString& title,
                                           const QString& initial) = 0;
};

// The program-wide instance. Until one is installed, a stand-in answers every
// question with its safe choice (No, Cancel, or Ok when that is the only button),
// cancels every text prompt and logs each: a program that forgot to install its
// handler never says Yes to sending something to the trash.
Questions& questions();
void setQuestions(Questions* instance); // not owned; nullptr restores the default

// The answer of the stand-in above.
Answer safeAnswer(MessageButtons buttons);

// Shorthands.
void showMessage(const QString& text, MessageIcon icon, const QString& title = {});
Answer askQuestion(const QString& text, MessageButtons buttons,
                   MessageIcon icon = MessageIcon::Question, const QString& title = {});

// Answers from a queue and records every message, for tests. An empty queue answers
// with the first button of the box (Ok or Yes or Retry) and records that it had to.
class ScriptedQuestions : public Questions {
public:
    Answer ask(const Message& message) override;
    std::optional<QString> askText(const QString& prompt, const QString& title,
                                   const QString& initial) override;

    void queue(Answer answer) { m_answers.append(answer); }
    void queueText(std::optional<QString> text) { m_texts.append(text); }

    QList<Message> asked;     // every message, in order
    QStringList textPrompts;  // every text prompt, in order
    int unscripted = 0;       // questions answered by default

private:
    QList<Answer> m_answers;
    QList<std::optional<QString>> m_texts;
};

// Installs a ScriptedQuestions for the lifetime of a scope.
class ScopedScriptedQuestions {
public:
    ScopedScriptedQuestions() { setQuestions(&script); }
    ~ScopedScriptedQuestions() { setQuestions(nullptr); }
    ScriptedQuestions script;
};
