#include "app/InstanceWindow.h"

#include "app/CheckPrevious.h"

#include <QMessageBox>
#include <QWidget>

#include <system_error>

void BringWindowForward(QWidget& window)
{
    // Clears the minimised bit alone, so a maximised window comes back maximised.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void AttachMainWindow(CheckPrevious& guard, QWidget& mainWindow)
{
    QObject::connect(&guard, &CheckPrevious::activationRequested, &mainWindow,
                     [&mainWindow] { BringWindowForward(mainWindow); });
}

std::optional<int> GuardStart(CheckPrevious& guard, const std::function<void()>& beep)
{
    try {
        if (guard.refusesStart(beep))
            return 0;
        return std::nullopt;
    } catch (const std::system_error& error) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("ZELVO-40DX Device Menagement"),
                        QStringLiteral("Sistemska greška. Kod: %1.\n%2")
                            .arg(error.code().value())
                            .arg(QString::fromLocal8Bit(error.what())),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
}
