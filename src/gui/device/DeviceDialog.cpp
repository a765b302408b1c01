/*
 * Base behaviour of the dialogs that work over the device link: one blocks the main window from
 * its construction until done(), which closes the link and gives the window back. It has no parent
 * widget, so the ties that a parent would bring are made by hand: the screen, deletion together
 * with the main window, and the window system's transient link. Size and position are settled at
 * the first show, when the derived dialog's contents are in place.
 */
#include "gui/device/DeviceDialog.h"

#include "device/mpusb.h"
#include "gui/common/ScreenFit.h"
#include "gui/common/WindowCaption.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QWindow>

namespace {

Qt::WindowFlags titleBar(bool closeBox)
{
    // CustomizeWindowHint turns off the default title bar hints, so a close button appears only
    // when asked for.
    const Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                  Qt::MSWindowsFixedSizeDialogHint;
    return closeBox ? flags | Qt::WindowCloseButtonHint : flags;
}

} // namespace

DeviceDialog::DeviceDialog(Link& link, Feedback& feedback, QWidget* mainWindow,
                           const QString& caption, CloseBox closeBox)
    // No parent widget: a child window would be disabled together with the main window.
    : QDialog(nullptr, titleBar(closeBox == CloseBox::Shown)), link_(link), feedback_(feedback),
      mainWindow_(mainWindow)
{
    // The dialog deletes itself when done, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    if (mainWindow_) {
        // Set before the first show, so that the room in fixSize() is measured on the main
        // window's screen.
        setScreen(mainWindow_->screen());
        mainWindow_->setEnabled(false);
        connect(mainWindow_, &QObject::destroyed, this, &QObject::deleteLater);
    }
}

// The buttons belong to the dialog, but the returned layout has no owner until the caller adds it
// to another. No signal is connected here.
DeviceDialog::ButtonRow DeviceDialog::addButtonRow(const QString& acceptCaption,
                                                   const QString& acceptName,
                                                   const QString& cancelName)
{
    auto* accept = new QPushButton(acceptCaption, this);
    accept->setObjectName(acceptName);
    accept->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Odustani"), this);
    cancel->setObjectName(cancelName);
    auto* layout = new QHBoxLayout;
    layout->addStretch();
    layout->addWidget(accept);
    layout->addWidget(cancel);
    return {layout, accept, cancel};
}

void DeviceDialog::raiseOpenDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<DeviceDialog*>(window) && window->isVisible()) {
            window->raise();
            window->activateWindow();
        }
    }
}

void DeviceDialog::done(int result)
{
    // Everything of the dialog's own comes before QDialog::done(), which closes the dialog and
    // lets it be deleted. The main window is enabled while the dialog is still up, so it can take
    // the activation back.
    link_.CloseLink();
    if (mainWindow_)
        mainWindow_->setEnabled(true);
    QDialog::done(result);
}

void DeviceDialog::showEvent(QShowEvent* event)
{
    // Only the first show sizes and places the dialog; later ones leave it where the user moved
    // it. The size comes first because centring is computed from it.
    if (!placed_) {
        placed_ = true;
        fixSize();
        centreOnMainWindow();
    }
    QDialog::showEvent(event);
}

// The size that the dialog fixed itself, or else the one its layout asks for.
void DeviceDialog::fixSize()
{
    // Equal minimum and maximum sizes mean that the dialog has fixed its own size, which is then
    // left alone.
    if (minimumSize() != maximumSize() && layout()) {
        // The caption asks what the dialog is for; it stays whole in the title bar.
        KeepCaptionWhole(*this, *layout());
        // A dialog that large fonts make larger than the screen keeps the screen's size.
        const QSize room = RoomOnScreen(*this);
        const QSize wanted = layout()->totalSizeHint();
        // SetFixedSize holds the window at the layout's size hint, so it is applied only when that
        // hint fits the room in both directions.
        if (wanted.width() <= room.width() && wanted.height() <= room.height())
            layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
    adjustSize();
    FitToScreen(*this);
}

void DeviceDialog::centreOnMainWindow()
{
    if (!mainWindow_)
        return;
    // Links the native windows only, which keeps the dialog above the main window without making
    // it a child widget.
    if (windowHandle() && mainWindow_->windowHandle())
        windowHandle()->setTransientParent(mainWindow_->windowHandle());
    PlaceOnScreen(*this, mainWindow_->frameGeometry().center());
}
