#include "app/QtFeedback.h"

#include "app/LatinLocale.h"
#include "common/ScreenFit.h"
#include "common/WindowCaption.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTreeView>

namespace {

// The file dialog's width in characters: a long file name beside its size, type and date.
constexpr int DetailedDialogCharacters = 100;

QMessageBox::Icon iconOf(Feedback::Box kind)
{
    switch (kind) {
    case Feedback::Box::Plain:
        return QMessageBox::NoIcon;
    case Feedback::Box::Error:
        return QMessageBox::Critical;
    case Feedback::Box::Warning:
        return QMessageBox::Warning;
    case Feedback::Box::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QtFeedback::QtFeedback() : fileTypes_(NewLatinFileTypes()) {}

QtFeedback::~QtFeedback() = default;

// A box belongs to the window the operator works in, so that it stands in front of it: a
// device dialog that keeps the main window disabled, or the password prompt that stays on top
// while the main window is hidden.
QWidget* QtFeedback::boxParent() const
{
    QWidget* active = QApplication::activeWindow();
    // The QPointer becomes null when its window is destroyed, so the box then opens without a
    // parent instead of using a dead one.
    return active ? active : parent_.data();
}

void QtFeedback::show(Box kind, const QString& text)
{
    QMessageBox box(iconOf(kind), ApplicationTitle, displayText(text), QMessageBox::Ok,
                    boxParent());
    KeepCaptionWhole(box, *box.layout());
    box.exec();
}

bool QtFeedback::confirm(Box kind, const QString& text)
{
    return askYesNo(kind, text, QMessageBox::Yes);
}

bool QtFeedback::confirmDefaultNo(Box kind, const QString& text)
{
    return askYesNo(kind, text, QMessageBox::No);
}

bool QtFeedback::askYesNo(Box kind, const QString& text, QMessageBox::StandardButton byDefault)
{
    QMessageBox box(iconOf(kind), ApplicationTitle, displayText(text),
                    QMessageBox::Yes | QMessageBox::No, boxParent());
    box.setDefaultButton(byDefault);
    KeepCaptionWhole(box, *box.layout());
    return box.exec() == QMessageBox::Yes;
}

std::optional<int> QtFeedback::choose(Box kind, const QString& text, const QStringList& choices)
{
    QMessageBox box(iconOf(kind), ApplicationTitle, displayText(text), QMessageBox::Cancel,
                    boxParent());
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons.append(box.addButton(choice, QMessageBox::AcceptRole));
    // Makes Enter take the first choice rather than leaving the default to Qt.
    if (!buttons.isEmpty())
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    KeepCaptionWhole(box, *box.layout());
    box.exec();
    // Cancel and Escape are not in the list, so indexOf gives -1 and the result is empty. With
    // choices A and B, clicking B gives 1.
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? std::nullopt : std::optional<int>(int(chosen));
}

void QtFeedback::beep()
{
    QApplication::beep();
}

std::optional<QString> QtFeedback::askPassword()
{
    return modalPrompt_ ? modalPrompt_() : std::nullopt;
}

void QtFeedback::offerPasswordPrompt()
{
    if (modelessPrompt_)
        modelessPrompt_();
}

QString QtFeedback::openFileName(const QString& title, const QString& filter, const QString& folder)
{
    QFileDialog dialog(parent_, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return chosenFile(dialog);
}

QString QtFeedback::saveFileName(const QString& title, const QString& filter, const QString& folder,
                                 const QString& proposedName)
{
    QFileDialog dialog(parent_, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.selectFile(proposedName);
    return chosenFile(dialog);
}

QString QtFeedback::chosenFile(QFileDialog& dialog) const
{
    dialog.setIconProvider(fileTypes_.get());
    // Sizes, types and dates in view, whole: which file is the one wanted is told by them too.
    dialog.setViewMode(QFileDialog::Detail);
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    const int wide = DetailedDialogCharacters * dialog.fontMetrics().averageCharWidth();
    dialog.resize(qMax(dialog.sizeHint().width(), wide), dialog.sizeHint().height());
    FitToScreen(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void QtFeedback::processEvents()
{
    // Handlers of waiting events run inside this call, so the caller's state may have changed when
    // it returns.
    QCoreApplication::processEvents();
}

void QtFeedback::pause(int milliseconds)
{
    // Blocks the calling thread: when that is the GUI thread, nothing is repainted or answered
    // until the time is up.
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void QtFeedback::setPasswordPrompts(std::function<std::optional<QString>()> modal,
                                    std::function<void()> modeless)
{
    modalPrompt_ = std::move(modal);
    modelessPrompt_ = std::move(modeless);
}
