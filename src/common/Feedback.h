#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Texts use "\r" (also "\r\n" and "\n\r") as their line break; shown, each is one "\n".
QString displayText(const QString& text);
// The text with every control character as "?", so that a text from a device or a file printed
// on a terminal cannot steer it or break a line.
QString printableText(QString text);

// What the program shows the operator and asks of them. Logic talks to the operator only
// through this port: message boxes and dialogs in the program, a recording in tests, standard
// error in the command-line tool.
class Feedback
{
public:
    enum class Box
    {
        Plain,
        Error,
        Warning,
        Information
    };

    virtual ~Feedback() = default;

    // A message box with OK. Texts use "\r" as the line break.
    virtual void show(Box kind, const QString& text) = 0;
    // A confirmation box with Yes and No; true for Yes.
    virtual bool confirm(Box kind, const QString& text) = 0;
    // The same box where Yes risks the operator's work: No is its default button.
    virtual bool confirmDefaultNo(Box kind, const QString& text) { return confirm(kind, text); }
    // A box with a button for each choice, the first the default, and Cancel: the index of the
    // one chosen, no value when cancelled.
    virtual std::optional<int> choose(Box kind, const QString& text,
                                      const QStringList& choices) = 0;
    // The system's default alert sound.
    virtual void beep() = 0;
    // The modal password prompt; no value when the operator cancels.
    virtual std::optional<QString> askPassword() = 0;
    // Opens the modeless password prompt (the operator authorises there and starts the action
    // again).
    virtual void offerPasswordPrompt() = 0;
    // File dialogs; an empty text when the operator cancels.
    virtual QString openFileName(const QString& title, const QString& filter,
                                 const QString& folder) = 0;
    virtual QString saveFileName(const QString& title, const QString& filter, const QString& folder,
                                 const QString& proposedName) = 0;
    // Lets pending window events be processed.
    virtual void processEvents() = 0;
    // Blocks the user-interface thread for the given time.
    virtual void pause(int milliseconds) = 0;

    // A file that could not be read or written: the error box of its path and the system's
    // reason, on two lines.
    virtual void fileError(const QString& path, const QString& reason)
    {
        error(path + u'\r' + reason);
    }

    // "message", "error", "warning" or "information", as written where boxes become lines.
    static QString kindName(Box kind);

    void message(const QString& text) { show(Box::Plain, text); }
    void error(const QString& text) { show(Box::Error, text); }
    void warning(const QString& text) { show(Box::Warning, text); }
    void information(const QString& text) { show(Box::Information, text); }
};
