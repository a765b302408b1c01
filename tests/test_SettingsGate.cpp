// The four settings dialogs as the program opens them: after a connect, through the main
// window's gate, on the program's own windows and message boxes, over a simulated device. A new
// connect then shows what they wrote.

#include "app/CheckPrevious.h"
#include "app/InstanceWindow.h"
#include "app/ProgramStart.h"
#include "app/about.h"
#include "common/SpinField.h"
#include "device/GetPassword.h"
#include "device/ModalGetPassword.h"
#include "keys/KeyOwner.h"
#include "settings/ChangeMaster.h"
#include "settings/ChangePassword.h"
#include "settings/NewIdentification.h"
#include "settings/config.h"
#include "sim/Device.h"
#include "sim/SimulatedBackend.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Walks the top-level widgets and passes over hidden ones, so a null result means that no dialog
// of this type is showing. The cast also matches derived classes, which lets
// openedDialog<DeviceDialog>() find whichever settings dialog a command has opened.
template <class Dialog> Dialog* openedDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(window); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Searches the whole child tree by object name and gives null when the name or the type does not
// match. Most callers use the result at once, so the controls' object names must stay in step with
// the strings here.
template <class Control> Control* control(QWidget* dialog, const char* name)
{
    return dialog->findChild<Control*>(QLatin1String(name));
}

void click(QWidget* dialog, const char* button)
{
    QTest::mouseClick(control<QPushButton>(dialog, button), Qt::LeftButton);
}

// The caption as a window manager shows it: the window system adds the application's display
// name, when one is set, to every caption that does not end with it.
QString titleShownByTheWindowSystem(const QWidget& window)
{
    const QString displayName = QGuiApplication::applicationDisplayName();
    if (displayName == QCoreApplication::applicationName() ||
        window.windowTitle().endsWith(displayName))
        return window.windowTitle();
    return window.windowTitle() + QStringLiteral(" \u2014 ") + displayName;
}

// Whether the window leaves its title bar room for the whole caption in a bold font, with the
// window's icon and close button beside it.
bool captionFits(const QWidget& window)
{
    // Allowance in pixels on top of the text: a caption 200 pixels wide needs a window of at least
    // 260.
    constexpr int IconAndCloseButton = 60;
    QFont bold = window.font();
    bold.setBold(true);
    return window.width() >=
           QFontMetrics(bold).horizontalAdvance(window.windowTitle()) + IconAndCloseButton;
}

} // namespace

class TestSettingsGate : public QObject
{
    Q_OBJECT

    sim::Device device;
    // Built on the device member, so it has to be declared after it. init() assigns a new value to
    // that member instead of replacing the object, and the backend goes on seeing the same device.
    sim::SimulatedBackend backend{device};
    QtFeedback feedback;
    std::unique_ptr<ProgramWindows> windows;
    QTimer answerer;
    // Holds the texts of message boxes and also an entry for each password prompt. The two lists
    // below get entries for message boxes only, so their indexes match this one only while no
    // prompt has come up.
    QStringList boxes;
    // A QPointer turns null when its widget is deleted, so a recorded parent can still be compared
    // after its dialog has gone.
    QList<QPointer<QWidget>> boxParents;
    QList<bool> boxCaptionsFit;

    TmainForm& mainForm() { return windows->mainForm(); }

    // The device dropped the authorisation while the masters dialog was open: its read offers
    // the modeless prompt, which hides the main window.
    TfrmGetPasword* promptOfTheMastersDialog()
    {
        mainForm().actChangeMasters->trigger();
        auto* dialog = openedDialog<TfrmChangeMaster>();
        const auto readOnShowing = [dialog] {
            return control<QPushButton>(dialog, "btnSaveMasters")->isEnabled();
        };
        if (!dialog || !QTest::qWaitFor(readOnShowing))
            return nullptr;
        device.password = "tajna";
        device.authorised = false;
        click(dialog, "btnGetMasters");
        return openedDialog<TfrmGetPasword>();
    }

private slots:
    // Runs once, and the timer then ticks through all the tests. A modal box holds up the call
    // that opened it in a nested event loop; the timer fires inside that loop and answers the box,
    // which lets the test's trigger() or click() return.
    void initTestCase()
    {
        // The program's message boxes, answered Yes (or OK) as they come up, and the password
        // prompt of the connect, answered with the password set last.
        connect(&answerer, &QTimer::timeout, this, [this] {
            // Null while nothing modal is up; both casts then give null as well and the tick does
            // nothing.
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* prompt = qobject_cast<TfrmModalGetPassword*>(modal)) {
                boxes << QStringLiteral("password prompt");
                prompt->findChild<QLineEdit*>("medtPassword")
                    ->setText(QString::fromLatin1(device.password));
                prompt->findChild<QPushButton*>("bbtnPasswordOK")->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // Text, parent and caption are recorded before the click, while the box is still
                // on the screen, because the click ends it.
                boxes << box->text();
                boxParents << box->parentWidget();
                boxCaptionsFit << captionFits(*box);
                // button() gives null for a button the box does not have, so a plain notice falls
                // through to OK. A box with neither button cannot be answered here.
                QAbstractButton* yes = box->button(QMessageBox::Yes);
                (yes ? yes : box->button(QMessageBox::Ok))->click();
            }
        });
        answerer.start(20);
    }

    void init()
    {
        // Assigning a whole new device also drops what the last test left behind, such as a
        // password, a key at the reader or a lost authorisation.
        device = sim::Device();
        // One master is in place from the start, so masters() can add a second one and expect a
        // count of 2.
        device.masters[0] = RomWithCheckByte(0x02, 0x1B81C);
        device.identification = "Ulaz A";
        device.authorised = true;
        boxes.clear();
        boxParents.clear();
        boxCaptionsFit.clear();
        windows = std::make_unique<ProgramWindows>(backend, feedback);
        windows->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&mainForm()));
        reconnect();
    }

    // Starts a new session, so that the summary is filled from the device again. As a private slot
    // without arguments it is also run by Qt Test as a test of its own. A failed check leaves only
    // this function, and a calling test carries on after it.
    void reconnect()
    {
        mainForm().actDisconnect->trigger();
        mainForm().actConnect->trigger();
        QCOMPARE(mainForm().summaryTree().count(), int(SummaryTree::NodeCount));
        QVERIFY(mainForm().actSettings->isEnabled());
    }

    QString node(int index) { return mainForm().summaryTree().text(index); }

    void cleanup() { windows.reset(); }

    void settings()
    {
        mainForm().actSettings->trigger();
        auto* dialog = openedDialog<TfrmConfigForm>();
        QVERIFY(dialog);
        // The command returns with the dialog still open, so the main window is kept from use by
        // being disabled, and is enabled again once the dialog is done.
        QVERIFY(!mainForm().isEnabled());
        QVERIFY(dialog->isEnabled());
        QVERIFY(dialog->isActiveWindow() || QTest::qWaitForWindowActive(dialog));
        // The second radio button stands for mode 1, which the connect shows as "Impulsni". The
        // click is aimed near the left edge, at the indicator, because the middle of a wide radio
        // button can lie outside the area that reacts.
        QTest::mouseClick(
            dialog->findChild<QGroupBox*>("rgrpNacinRada")->findChildren<QRadioButton*>().at(1),
            Qt::LeftButton, {}, QPoint(6, 8));
        auto* seconds = control<SpinField>(dialog, "sedtLT_Sec");
        seconds->setFocus();
        // Selecting the old value first makes the typed digits replace it instead of joining it.
        seconds->selectAll();
        QTest::keyClicks(seconds, "25");
        // Return in the field is enough to save; no button is clicked.
        QTest::keyClick(seconds, Qt::Key_Return);
        QCOMPARE(device.mode, 1);
        // The device counts in tenths of a second: 25 seconds are stored as 250 and shown as
        // 00:00:25.000.
        QCOMPARE(device.lockOnTime, 250);
        QCOMPARE(mainForm().summaryTree().text(SummaryTree::LockOnLine),
                 QStringLiteral("Vreme ukljucenosti:       00:00:25.000"));
        QCOMPARE(mainForm().deviceSession().Settings.LockOnTime, 250);
        QVERIFY(mainForm().isEnabled());
        QVERIFY(backend.openPipes() == 0);

        // So far the summary showed what the dialog put there. The new connect shows that the same
        // values come back from the device.
        reconnect();
        QCOMPARE(node(SummaryTree::ModeLine),
                 QStringLiteral("Nacin rada:                   Impulsni"));
        QCOMPARE(node(SummaryTree::LockOnLine),
                 QStringLiteral("Vreme ukljucenosti:       00:00:25.000"));
        QCOMPARE(mainForm().deviceSession().Settings.LockOnTime, 250);
    }

    void identification()
    {
        mainForm().actChangeIdentification->trigger();
        auto* dialog = openedDialog<TfrmNewIdentification>();
        QVERIFY(dialog);
        // The text is typed without clearing the field, so the comparison below also needs the
        // field to open empty although the device holds "Ulaz A".
        QTest::keyClicks(control<QLineEdit>(dialog, "edtNewIdentification"), "Ulaz B");
        click(dialog, "bbtnWriteIdentification");
        QCOMPARE(device.identification, QByteArray("Ulaz B"));
        QCOMPARE(node(SummaryTree::Identification), QStringLiteral("[Ulaz B]"));
        QVERIFY(mainForm().isEnabled());

        // Blanks the line, so that the text left by the dialog cannot satisfy the comparison after
        // the reconnect.
        mainForm().summaryTree().setText(SummaryTree::Identification, QString());
        reconnect();
        QCOMPARE(node(SummaryTree::Identification), QStringLiteral("[Ulaz B]"));
    }

    void masters()
    {
        mainForm().actChangeMasters->trigger();
        auto* dialog = openedDialog<TfrmChangeMaster>();
        QVERIFY(dialog);
        auto* save = control<QPushButton>(dialog, "btnSaveMasters");
        QTRY_VERIFY(save->isEnabled()); // the read on showing
        const QString id = KeyIdFromRom(RomWithCheckByte(0x01, 0x800012345678ULL));
        // The ID is cut at its dashes: two characters, a dash, the twelve digits of the serial
        // number from index 3, a dash, and the last two characters.
        QTest::keyClicks(control<QLineEdit>(dialog, "ledtCRC2"), id.left(2));
        QTest::keyClicks(control<QLineEdit>(dialog, "ledtSerial2"), id.mid(3, 12));
        QTest::keyClicks(control<QLineEdit>(dialog, "ledtFW2"), id.right(2));
        click(dialog, "btnSaveMasters");
        // The fields are numbered from 1 and the device's masters from 0, so the row ending in 2
        // lands in masters[1].
        QCOMPARE(KeyIdFromRom(device.masters[1]), id);
        QCOMPARE(mainForm().summaryTree().text(SummaryTree::MasterCount),
                 QStringLiteral("Aktivnih master ključeva:         2"));
        QCOMPARE(boxes.size(), 1); // the final warning
        QVERIFY(mainForm().isEnabled());

        // The new master held at the reader is no new key for the key owner dialog.
        QCOMPARE(mainForm().deviceSession().MasterKeys,
                 (QStringList{KeyIdFromRom(device.masters[0]), id}));
        device.readerKey = device.masters[1];
        mainForm().actKeysAddNew->trigger();
        auto* owner = openedDialog<TfrmKeyOwner>();
        QVERIFY(owner);
        // The timer's handler is called by hand, so the test does not wait for it. The key at the
        // reader is a known master: the label must appear and the ID fields stay empty.
        owner->tmrAutoKeyTimer();
        owner->tmrAutoKeyTimer();
        QVERIFY(control<QLabel>(owner, "lblMasterAtReader")->isVisible());
        QCOMPARE(control<QLineEdit>(owner, "ledtCRC")->text(), QString());
        owner->close();
        device.readerKey.reset();

        mainForm().summaryTree().setText(SummaryTree::MasterCount, QString());
        reconnect();
        QCOMPARE(node(SummaryTree::MasterCount),
                 QStringLiteral("Aktivnih master ključeva:         2"));
    }

    // What a screen reader announces for each field of the dialogs: its label's text, after the
    // label of its row or group where another row or group has the same; for the password
    // prompt's field, which has no label, the prompt's caption.
    void accessibleNamesOfTheFields_data()
    {
        QTest::addColumn<QString>("commandName");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        const auto row = [](const char* command, const char* control, const QString& name) {
            QTest::addRow("%s %s", command, control) << command << control << name;
        };
        row("actChangeMasters", "ledtCRC1", "Master kljuc 1: kontrolni bajt");
        row("actChangeMasters", "ledtSerial2", "Master kljuc 2: serijski broj");
        row("actChangeMasters", "ledtFW3", "Master kljuc 3: kod familije");
        row("actChangeMasters", "btnClr2", "Master kljuc 2: Brisi");
        row("actChangeMasters", "Memo1", "Upozorenje");
        row("actKeysAddNew", "ledtCRC", "ID Kljuca:");
        row("actKeysAddNew", "ledtSerial", "ID Kljuca: serijski broj");
        row("actKeysAddNew", "ledtFW", "ID Kljuca: kod familije");
        row("actKeysAddNew", "sedtGrupa", "Stan br. (0-250):");
        row("actKeysAddNew", "ledtVlasnik", "Vlasnik kljuca:");
        row("actKeysAddNew", "btnDeleteOwner", "Izbrisi tekst za Vlasnika kljuca");
        row("actKeysAddNew", "btnDeleteGroup", "Izbrisi tekst za Stan br.");
        row("actSettings", "sedtLT_Days", "Vreme ukljucenosti: dana");
        row("actSettings", "sedtLT_Sec01", "Vreme ukljucenosti: x 0,100sec");
        row("actSettings", "sedtLP_Hours", "Zastitna pauza: sati");
        row("actSettings", "sedtLP_Min", "Zastitna pauza: minuta");
        row("actSettings", "cbxEnableCancel", "Dozvoli mogucnost iskljucivanja pre kraja impulsa");
        row("actChangePassword", "ledtPassword1", "Nova lozinka");
        row("actChangePassword", "ledtPassword2", "Ponovite novu lozinku");
        row("actChangeIdentification", "edtNewIdentification",
            "Upisite novu identifikaciju uredjaja:");
        row("password prompt", "medtPassword", "Unesite lozinku za pristup uredjaju:");
    }

    void accessibleNamesOfTheFields()
    {
        QFETCH(QString, commandName);
        QFETCH(QString, control);
        QDialog* dialog = nullptr;
        if (commandName == QLatin1String("password prompt")) {
            dialog = promptOfTheMastersDialog();
        } else {
            mainForm().findChild<QAction*>(commandName)->trigger();
            dialog = openedDialog<DeviceDialog>();
        }
        QVERIFY(dialog);
        auto* field = dialog->findChild<QWidget*>(control);
        QVERIFY(field);
        QTEST(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name), "name");
        dialog->close();
    }

    void captionsAreShownAsTheyStand_data()
    {
        QTest::addColumn<QString>("commandName");
        QTest::addColumn<QString>("caption");
        QTest::newRow("settings") << "actSettings"
                                  << "Podesavanja uredjaja:";
        QTest::newRow("identification") << "actChangeIdentification"
                                        << "Upisite novu identifikaciju uredjaja:";
        QTest::newRow("masters") << "actChangeMasters"
                                 << "Promena Master Kljuceva:";
        QTest::newRow("password") << "actChangePassword"
                                  << "Promena Lozinke:";
    }

    void captionsAreShownAsTheyStand()
    {
        QFETCH(QString, commandName);
        QFETCH(QString, caption);
        mainForm().findChild<QAction*>(commandName)->trigger();
        auto* dialog = openedDialog<DeviceDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), caption);
        QCOMPARE(titleShownByTheWindowSystem(*dialog), caption);
        QVERIFY(captionFits(*dialog));
        QCOMPARE(titleShownByTheWindowSystem(mainForm()),
                 QStringLiteral("ZELVO-40DX Device Menagement"));
        // The About box is found as a child of the main window without being opened.
        QCOMPARE(titleShownByTheWindowSystem(*mainForm().findChild<TAboutBox*>()),
                 QStringLiteral("About"));
        dialog->close();
    }

    // The prompt that the masters dialog offers hides the main window; once the password is
    // given, the dialog comes back in front.
    void mastersDialogComesBackInFrontAfterThePasswordPrompt()
    {
        auto* prompt = promptOfTheMastersDialog();
        QVERIFY(prompt);
        auto* dialog = openedDialog<TfrmChangeMaster>();
        QVERIFY(!mainForm().isVisible());

        // A second start of the program brings the prompt forward, not the hidden main window.
        QTemporaryDir runtime;
        CheckPrevious guard({}, runtime.path());
        AttachMainWindow(guard, mainForm());
        emit guard.activationRequested();
        QVERIFY(!mainForm().isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), prompt);

        QTest::keyClicks(control<QLineEdit>(prompt, "medtPassword"), "tajna");
        boxes.clear();
        boxParents.clear();
        boxCaptionsFit.clear();
        click(prompt, "bbtnPasswordOK");
        // Its box stands in front of the prompt, which stays on top of other windows.
        QCOMPARE(boxes, QStringList{"Autorizacija je uspesno izvrsena!"});
        QCOMPARE(boxParents.value(0), QPointer<QWidget>(prompt));
        QCOMPARE(boxCaptionsFit, QList<bool>{true}); // a short text, the program's whole name
        QTRY_VERIFY(!openedDialog<TfrmGetPasword>());
        QVERIFY(mainForm().isVisible());
        QVERIFY(!mainForm().isEnabled());
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        QVERIFY(dialog->isEnabled());
        // Now a second start brings the main window forward with the dialog in front of it.
        QApplication::setActiveWindow(&mainForm());
        emit guard.activationRequested();
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        dialog->close();
    }

    void password()
    {
        mainForm().actChangePassword->trigger();
        auto* dialog = openedDialog<TfrmChangePassword>();
        QVERIFY(dialog);
        QTest::keyClicks(control<QLineEdit>(dialog, "ledtPassword1"), "tajna");
        QTest::keyClicks(control<QLineEdit>(dialog, "ledtPassword2"), "tajna");
        click(dialog, "btnSavePassword");
        QCOMPARE(device.password, QByteArray("tajna"));
        QCOMPARE(boxes.size(), 1); // the final warning
        QVERIFY(mainForm().isEnabled());

        // After a power loss the next connect asks for the password.
        device.unplug();
        device.plug();
        boxes.clear();
        reconnect();
        QCOMPARE(boxes, QStringList{"password prompt"});
    }
};

// The program makes its folders in the documents folder: keep them in a home of the test's own.
int main(int argc, char* argv[])
{
    // Declared first so that it is removed last, after the program's objects are gone. HOME has to
    // be set before the application and ProgramStart can look up the documents folder, hence a
    // main() of its own here.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    ProgramStart start(app, QStringLiteral("test_SettingsGate"));
    TestSettingsGate test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_SettingsGate.moc"
