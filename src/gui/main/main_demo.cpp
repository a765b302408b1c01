// The ZELVO-40DX administration program on a simulated device, with a control panel that
// plays the part of the person at the device.

#include "gui/building/BuildingWindow.h"
#include "gui/common/LatinLocale.h"
#include "gui/common/ScreenFit.h"
#include "gui/main/BuildingControl.h"
#include "gui/main/FontWarmUp.h"
#include "gui/main/ProgramStart.h"
#include "gui/main/SharingControl.h"
#include "gui/sim/ControlPanel.h"
#include "sim/DemoDevice.h"
#include "sim/SecondOperator.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

namespace {

constexpr int PanelGap = 8;

// The panel opens as large as its groups ask and no larger than its room on the screen; cut in
// height, it takes the room of the scroll bar beside them.
void fitToScreen(sim::ControlPanel& panel)
{
    const QSize groups = panel.sizeHint();
    panel.resize(groups);
    FitToScreen(panel);
    if (panel.height() < groups.height()) {
        const QScrollBar* bar = panel.findChild<QScrollArea*>()->verticalScrollBar();
        panel.resize(groups.width() + bar->sizeHint().width(), panel.height());
        FitToScreen(panel);
    }
}

// Puts the panel right of the main window and centres the two together where the screen
// has room for both.
void placeSideBySide(QWidget& mainWindow, sim::ControlPanel& panel)
{
    const QScreen* screen = mainWindow.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize panelSize = panel.size();
    const int width = mainWindow.width() + PanelGap + panelSize.width();
    const int left = area.left() + qMax(0, (area.width() - width) / 2);
    const int top = area.top() + qMax(0, (area.height() - mainWindow.height()) / 2);
    mainWindow.move(left, top);
    // A panel cut to the screen's height starts at its top, so that its bottom stays on it.
    const int panelTop =
        top - area.top() + panelSize.height() > RoomOnScreen(panel).height() ? area.top() : top;
    panel.move(qMin(left + mainWindow.width() + PanelGap, area.right() - panelSize.width()),
               panelTop);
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

// The key the register window's current row shows, or an empty text.
QString selectedKeyId(TmainForm& mainForm)
{
    BuildingControl& building = mainForm.building();
    BuildingWindow& window = building.registerWindow();
    const int row = window.isVisible() ? window.selectedRow() : -1;
    return row < 0 ? QString() : building.model().reg().keys[row].keyId;
}

// This laptop's own change of the key's owner, saved as the operator would save it.
void renameOwnerHere(TmainForm& mainForm, const QString& keyId)
{
    BuildingControl& building = mainForm.building();
    BuildingRegisterModel& model = building.model();
    for (int row = 0; row < model.reg().keys.size(); ++row) {
        const RegisterKey key = model.reg().keys[row];
        if (key.keyId != keyId)
            continue;
        const QString owner = key.owner.section(QStringLiteral(" ("), 0, 0) + QStringLiteral(" (") +
                              sim::SecondOperator::LocalOperatorName + u')';
        if (model.editKey(row, owner, key.apartment, key.note, key.states).isEmpty())
            building.registerWindow().actBuildingSaveExecute();
        return;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    UseSerbianLatinLocale();
    FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.wait();
    ProgramStart start(app, QStringLiteral("zelvo40dx-demo"));
    if (const std::optional<int> refused = start.CheckPreviousInstance())
        return *refused;

    sim::DemoBuilding building(QFileInfo(sim::DemoDevice::defaultStatePath()).path());
    if (building.firstStart())
        writeSampleRegister();
    // The office beside the program's folder, and the other operator's laptop beside it.
    const QString documents = TmainForm::GetMyDocumentsFolder();
    std::optional<sim::SecondOperator> other;
    if (!documents.isEmpty()) {
        other.emplace(documents + u'/' + TmainForm::DataFolderName);
        if (const QString why = other->setUpOffice(); !why.isEmpty()) {
            qWarning("zelvo40dx-demo: kancelarija nije napravljena: %s", qPrintable(why));
            other.reset();
        }
    }
    std::unique_ptr<sim::ControlPanel> panel;
    return start.run(building.usb(), [&](TmainForm& mainForm) {
        panel = std::make_unique<sim::ControlPanel>(building);
        if (other)
            panel->addOtherOperator(
                {&*other, [&mainForm] { return selectedKeyId(mainForm); },
                 [&mainForm](const QString& keyId) { renameOwnerHere(mainForm, keyId); },
                 [&mainForm] { mainForm.building().sharing().sync().requestSync(); }});
        fitToScreen(*panel);
        placeSideBySide(mainForm, *panel);
        panel->show();
        // Once more: the reader's list takes the width of its keys when first shown.
        fitToScreen(*panel);
    });
}
