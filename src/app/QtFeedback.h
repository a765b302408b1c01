#pragma once

#include "common/Feedback.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractFileIconProvider;
class QFileDialog;

inline const QString ApplicationTitle = QStringLiteral("ZELVO-40DX Device Menagement");

// The feedback port on Qt Widgets: message boxes, beeps, file dialogs, the password prompts.
class QtFeedback : public Feedback
{
public:
    QtFeedback();
    ~QtFeedback() override;

    void show(Box kind, const QString& text) override;
    bool confirm(Box kind, const QString& text) override;
    bool confirmDefaultNo(Box kind, const QString& text) override;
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

    // The window file dialogs are centred on, and message boxes when no window of the
    // program is active.
    void setParentWindow(QWidget* window) { parent_ = window; }
    // The two password prompts live with the main window.
    void setPasswordPrompts(std::function<std::optional<QString>()> modal,
                            std::function<void()> modeless);

private:
    QWidget* boxParent() const;
    bool askYesNo(Box kind, const QString& text, QMessageBox::StandardButton byDefault);
    // The chosen file, or an empty text when cancelled.
    QString chosenFile(QFileDialog& dialog) const;

    QPointer<QWidget> parent_;
    std::function<std::optional<QString>()> modalPrompt_;
    std::function<void()> modelessPrompt_;
    std::unique_ptr<QAbstractFileIconProvider> fileTypes_;
};
