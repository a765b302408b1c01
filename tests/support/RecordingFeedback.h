#pragma once

#include "common/Feedback.h"

#include <QStringList>

#include <functional>

// Records every box, beep and prompt as one line, in order, and answers questions from a
// script. Lines read "warning: <text>", "confirm warning: <text>", "choose warning: <text> [<first
// choice> | <second>]", "beep", "password", "password prompt", "open: <title>", "save: <title>",
// "pause 1500".
class RecordingFeedback : public Feedback
{
public:
    void show(Box kind, const QString& text) override;
    bool confirm(Box kind, const QString& text) override;
    std::optional<int> choose(Box kind, const QString& text, const QStringList& options) override;
    void beep() override;
    std::optional<QString> askPassword() override;
    void offerPasswordPrompt() override;
    QString openFileName(const QString& title, const QString& filter,
                         const QString& folder) override;
    QString saveFileName(const QString& title, const QString& filter, const QString& folder,
                         const QString& proposedName) override;
    void processEvents() override;
    void pause(int milliseconds) override;

    QStringList lines;
    // Answers, taken front first; an empty script answers No, cancels choices, prompts and file
    // dialogs.
    QList<bool> confirmations;
    QList<std::optional<int>> choices; // the index of the choice; no value: Cancel
    QList<std::optional<QString>> passwords;
    QStringList fileNames;
    int processEventsCalls = 0;
    // Run at every processEvents, so that a test can act in the middle of a sequence.
    std::function<void()> onProcessEvents;
    // Run when the modeless prompt is offered.
    std::function<void()> onPasswordPrompt;
    // Details of the last file dialog: filter, folder, proposed name.
    QString lastFilter, lastFolder, lastProposedName;
};
