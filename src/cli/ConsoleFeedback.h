#pragma once

#include "common/Feedback.h"

// Lines of the tool's output, in UTF-8: the command's results on standard output, boxes,
// diagnostics and the frame trace on standard error.
void printOut(const QString& line);
void printErr(const QString& line);

// The feedback port of the command-line tool. Every box goes to standard error as its kind, a
// colon, a blank and its text ("warning: Uredjaj nije prikljucen na racunar!"), line breaks as
// in the box. Nobody is there to answer: confirmations answer No, choices and file dialogs cancel.
// The password prompt is answered once with one line of standard input when the caller allows it,
// and cancelled otherwise; a prompt that gets no password at all says on standard error how to
// give one, as the master key warning says how to get past it.
class ConsoleFeedback : public Feedback
{
public:
    explicit ConsoleFeedback(bool passwordFromStdin = false);

    // The next line of standard input after the password's line (which is passed over when the
    // device did not ask for it); no value at the end of input.
    std::optional<QString> nextSecretLine();

    void show(Box kind, const QString& text) override;
    bool confirm(Box kind, const QString& text) override;
    std::optional<int> choose(Box kind, const QString& text, const QStringList& choices) override;
    void beep() override;
    std::optional<QString> askPassword() override;
    void offerPasswordPrompt() override;
    QString openFileName(const QString& title, const QString& filter,
                         const QString& folder) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& folder,
                         const QString& proposedName) override;
    void processEvents() override;
    void pause(int milliseconds) override;

private:
    bool passwordAvailable_;
    bool passwordAsked_ = false;
};
