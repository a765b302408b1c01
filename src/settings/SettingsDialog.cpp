/*
 * Gives a dialog without a parent the behaviour of a modal one: the main window is disabled on
 * construction, and done() closes the link and enables it again.
 */
#include "settings/SettingsDialog.h"

#include "device/mpusb.h"

#include <QLayout>
#include <QWindow>

SettingsDialog::SettingsDialog(Link& link, Feedback& feedback, QWidget* mainWindow,
                               const QString& caption)
    // No parent widget: a child window would be disabled together with the main window.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      link_(link), feedback_(feedback), mainWindow_(mainWindow)
{
    // The dialog deletes itself when closed, so it must be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    if (mainWindow_) {
        mainWindow_->setEnabled(false);
        connect(mainWindow_, &QObject::destroyed, this, &QObject::deleteLater);
    }
}

void SettingsDialog::done(int result)
{
    link_.CloseLink();
    // Enabled before the dialog hides; otherwise the system could activate another program's
    // window.
    if (mainWindow_)
        mainWindow_->setEnabled(true);
    QDialog::done(result);
}

void SettingsDialog::showEvent(QShowEvent* event)
{
    if (!placed_) {
        placed_ = true;
        // Done at the first show because a derived constructor sets the layout after this base is
        // built.
        if (layout())
            layout()->setSizeConstraint(QLayout::SetFixedSize);
        centreOnMainWindow();
    }
    QDialog::showEvent(event);
}

void SettingsDialog::centreOnMainWindow()
{
    if (!mainWindow_)
        return;
    if (windowHandle() && mainWindow_->windowHandle())
        windowHandle()->setTransientParent(mainWindow_->windowHandle());
    // The final size must be known before the centre is calculated.
    adjustSize();
    const QRect frame = mainWindow_->frameGeometry();
    move(frame.center() - QPoint(width() / 2, height() / 2));
}
