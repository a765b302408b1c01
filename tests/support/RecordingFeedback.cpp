/*
 * Each question, box or prompt appends a line to one shared log, so a test can compare the whole
 * order of events afterwards. Answers come off the front of queues filled beforehand, and open and
 * save dialogs draw on the same queue of file names. Processing events is only counted and leaves
 * no line.
 */
#include "support/RecordingFeedback.h"

void RecordingFeedback::show(Box kind, const QString& text)
{
    lines << kindName(kind) + QStringLiteral(": ") + text;
}

bool RecordingFeedback::confirm(Box kind, const QString& text)
{
    lines << QStringLiteral("confirm ") + kindName(kind) + QStringLiteral(": ") + text;
    return confirmations.isEmpty() ? false : confirmations.takeFirst();
}

std::optional<int> RecordingFeedback::choose(Box kind, const QString& text,
                                             const QStringList& options)
{
    lines << QStringLiteral("choose %1: %2 [%3]")
                 .arg(kindName(kind), text, options.join(QStringLiteral(" | ")));
    // A scripted entry may itself hold no value, so a Cancel can stand between answers: 1, no
    // value, 0 gives the second choice, Cancel, then the first.
    return choices.isEmpty() ? std::nullopt : choices.takeFirst();
}

void RecordingFeedback::beep()
{
    lines << QStringLiteral("beep");
}

std::optional<QString> RecordingFeedback::askPassword()
{
    lines << QStringLiteral("password");
    return passwords.isEmpty() ? std::nullopt : passwords.takeFirst();
}

void RecordingFeedback::offerPasswordPrompt()
{
    lines << QStringLiteral("password prompt");
    // Runs after the line is logged, so anything the hook records follows it.
    if (onPasswordPrompt)
        onPasswordPrompt();
}

QString RecordingFeedback::openFileName(const QString& title, const QString& filter,
                                        const QString& folder)
{
    lines << QStringLiteral("open: ") + title;
    lastFilter = filter;
    lastFolder = folder;
    // Keeps a name from an earlier save dialog from passing as this one's.
    lastProposedName.clear();
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString RecordingFeedback::saveFileName(const QString& title, const QString& filter,
                                        const QString& folder, const QString& proposedName)
{
    lines << QStringLiteral("save: ") + title;
    lastFilter = filter;
    lastFolder = folder;
    lastProposedName = proposedName;
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

void RecordingFeedback::processEvents()
{
    ++processEventsCalls;
    if (onProcessEvents)
        onProcessEvents();
}

void RecordingFeedback::pause(int milliseconds)
{
    lines << QStringLiteral("pause ") + QString::number(milliseconds);
}
