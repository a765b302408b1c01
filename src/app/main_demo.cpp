// The ZELVO-40DX administration program on a simulated device, with a control panel that
// plays the part of the person at the device.

#include "app/FontWarmUp.h"
#include "app/ProgramStart.h"
#include "sim/ControlPanel.h"
#include "sim/DemoDevice.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>

#include <memory>

namespace {

constexpr int PanelGap = 8;

// Puts the panel right of the main window and centres the two together where the screen
// has room for both.
void placeSideBySide(QWidget& mainWindow, QWidget& panel)
{
    const QScreen* screen = mainWindow.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize panelSize = panel.sizeHint();
    const int width = mainWindow.width() + PanelGap + panelSize.width();
    const int left = area.left() + qMax(0, (area.width() - width) / 2);
    const int top = area.top() + qMax(0, (area.height() - mainWindow.height()) / 2);
    mainWindow.move(left, top);
    panel.move(qMin(left + mainWindow.width() + PanelGap, area.right() - panelSize.width()), top);
}

// A first start leaves the register of the sample building where the program looks for one.
void writeSampleRegister()
{
    const QString documents = TmainForm::GetMyDocumentsFolder();
    if (documents.isEmpty())
        return;
    const QString folder =
        documents + u'/' + TmainForm::DataFolderName + u'/' + TmainForm::BuildingFolderName;
    const QString path = folder + QStringLiteral("/Bulevar 12.csv");
    if (QDir().mkpath(folder) && !QFileInfo::exists(path))
        WriteBuildingRegister(path, sim::DemoBuilding::sampleRegister());
}

} // namespace

int main(int argc, char* argv[])
{
    FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.wait();
    ProgramStart start(app, QStringLiteral("zelvo40dx-demo"));
    if (const std::optional<int> refused = start.CheckPreviousInstance())
        return *refused;

    sim::DemoBuilding building(QFileInfo(sim::DemoDevice::defaultStatePath()).path());
    if (building.firstStart())
        writeSampleRegister();
    std::unique_ptr<sim::ControlPanel> panel;
    return start.run(building.usb(), [&](TmainForm& mainForm) {
        panel = std::make_unique<sim::ControlPanel>(building);
        placeSideBySide(mainForm, *panel);
        panel->show();
    });
}
