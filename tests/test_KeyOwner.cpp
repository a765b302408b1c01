/*
 * Drives the dialog that adds a key or edits its owner and apartment, along with the picture that
 * explains how to read an identifier. Keystrokes, clicks and direct slot calls go in; what comes
 * out is read from the controls, the KeyTable and the lines kept by RecordingFeedback. Reader
 * polling runs against a simulated device through a real Link, with ticks called by hand so that
 * tests need not wait for the timer. init() builds a fresh device, link, table and main window for
 * each test, and cleanup() removes the windows before the objects they use. SerbianLatin and
 * RowFault are tested directly, without the dialog.
 */
#include "device/mpusb.h"
#include "gui/keys/KeyOwner.h"
#include "gui/keys/iButtonExplane.h"
#include "keys/KeyTable.h"
#include "sim/SimulatedBackend.h"
#include "support/RecordingFeedback.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Check byte, serial number and family, parted by dashes. AF is the check byte that belongs to
// this serial and family; the tests use F6 in its place for a wrong one.
const QString GoodKey = QStringLiteral("AF-000000598E15-01");

RomCode rom(const QString& keyId)
{
    // The result is used without a check, so this may be called just with identifiers that
    // KeyIdToRom can convert.
    return *KeyIdToRom(keyId);
}

// A simulated device that lets a test look at the dialog while a frame is being sent.
class WatchedBackend : public sim::SimulatedBackend
{
public:
    using SimulatedBackend::SimulatedBackend;

    int write(int handle, const std::uint8_t* data, int length, int* sent, int timeoutMs) override
    {
        // The hook runs before the frame goes out, so it sees the dialog as it is at the moment of
        // sending. An empty function is skipped, since calling it would throw.
        if (onWrite)
            onWrite();
        return SimulatedBackend::write(handle, data, length, sent, timeoutMs);
    }

    // Unset by default; a test that sets it may capture its own locals, since init() makes a new
    // backend for the next test.
    std::function<void()> onWrite;
};

} // namespace

// The members are declared in the order they depend on each other: the backend is built on the
// device, the link on backend and feedback. Members are destroyed in reverse order, so each goes
// before what it refers to.
class TestKeyOwner : public QObject
{
    Q_OBJECT

    std::unique_ptr<sim::Device> device;
    std::unique_ptr<WatchedBackend> backend;
    std::unique_ptr<RecordingFeedback> feedback;
    std::unique_ptr<Link> link;
    std::unique_ptr<KeyTable> table;
    // Parent of the dialog and therefore its owner: destroying it also deletes a dialog that is
    // still there.
    std::unique_ptr<QWidget> mainWindow;
    // Becomes null by itself when the dialog is deleted, which lets tests check that a closed
    // dialog is really gone.
    QPointer<TfrmKeyOwner> dialog;

    // The dialog is shown and active when this returns, as typing and focus checks need. The
    // picture is left out except in the help test.
    void open(TfrmKeyOwner::Mode mode = TfrmKeyOwner::Mode::Add,
              TfrmiButtonExplane* picture = nullptr)
    {
        dialog = new TfrmKeyOwner(mode, *table, *link, mainWindow.get(), picture);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
    }

    // Looks a control up by its object name, so the names in the dialog are part of what these
    // tests depend on. A wrong name or type stops at the assertion in builds that have assertions,
    // before the null pointer is used.
    template <typename T = QWidget> T* control(const char* name) const
    {
        T* found = dialog->findChild<T*>(QLatin1String(name));
        Q_ASSERT_X(found, "control", name);
        return found;
    }
    QLineEdit* edit(const char* name) const { return control<QLineEdit>(name); }
    // Asks the dialog and not the application, which gives the control that has the focus inside
    // this window. One must have it, or there is no object to take a name from.
    QString focused() const { return dialog->focusWidget()->objectName(); }
    // The order is check byte, serial number, family, as in the written identifier.
    QStringList shownKeyId() const
    {
        return {edit("ledtCRC")->text(), edit("ledtSerial")->text(), edit("ledtFW")->text()};
    }
    // Sets the texts directly, without key events. That gets past the filter on typing, so
    // acceptChecks can enter a G or a blank that the keyboard would not let through.
    void fill(const QString& crc, const QString& serial, const QString& family,
              const QString& owner)
    {
        edit("ledtCRC")->setText(crc);
        edit("ledtSerial")->setText(serial);
        edit("ledtFW")->setText(family);
        edit("ledtVlasnik")->setText(owner);
    }

    // Types as a person does: every character goes to the control that has the focus.
    void type(const QString& text)
    {
        // The focus is looked up again for each character, because a full field passes it on in
        // the middle of the text. The conversion to Latin-1 limits this helper to texts that fit
        // in it.
        for (QChar c : text)
            QTest::keyClick(dialog->focusWidget(), c.toLatin1());
    }

    // Calls the timer's slot directly, so a test decides when a tick happens and how many there
    // are.
    void tick() { dialog->tmrAutoKeyTimer(); }
    bool polling() const { return control<QTimer>("tmrAutoKey")->isActive(); }
    int beeps() const { return int(feedback->lines.count(QStringLiteral("beep"))); }

private slots:
    // Runs before each test and also before each row of a data table, so no row sees the keys or
    // messages of the one before.
    void init()
    {
        device = std::make_unique<sim::Device>();
        backend = std::make_unique<WatchedBackend>(*device);
        feedback = std::make_unique<RecordingFeedback>();
        link = std::make_unique<Link>(*backend, *feedback);
        table = std::make_unique<KeyTable>();
        mainWindow = std::make_unique<QWidget>();
        mainWindow->resize(800, 600);
        // Shown like the real one, since the dialog disables it while open and tests check that it
        // is enabled again.
        mainWindow->show();
    }

    void cleanup()
    {
        // Takes the dialog along as its child while the link and the table that the dialog refers
        // to still exist.
        mainWindow.reset();
        // Objects given to deleteLater() wait for an event loop to run; this delivers their
        // deletion now, so that nothing is left over for the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void windowAndControls_data()
    {
        QTest::addColumn<TfrmKeyOwner::Mode>("mode");
        QTest::addColumn<QString>("caption");
        QTest::newRow("add") << TfrmKeyOwner::Mode::Add << "Dodavanje novog ključa:";
        QTest::newRow("edit") << TfrmKeyOwner::Mode::Edit << "Promena imena vlasnika:";
    }

    void windowAndControls()
    {
        QFETCH(TfrmKeyOwner::Mode, mode);
        QFETCH(QString, caption);
        // Built without open(), because the state before the first show is checked too.
        dialog = new TfrmKeyOwner(mode, *table, *link, mainWindow.get());
        QVERIFY(!control<QTimer>("tmrAutoKey")->isActive()); // off until shown
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QCOMPARE(dialog->windowTitle(), caption);
        QCOMPARE(dialog->size(), QSize(705, 135));
        // Equal bounds mean that the window cannot be resized.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QCOMPARE(control<QLabel>("lblID")->text(), "ID Kljuca:");
        QCOMPARE(control<QLabel>("lblGrupa")->text(), "Stan br. (0-250):");
        QCOMPARE(control<QLabel>("lblPrezimeIme")->text(), "Vlasnik kljuca:");
        QCOMPARE(control<QPushButton>("bbtnKeyOwnerOK")->text(), "Prihvati");
        // Being the default button makes Enter accept the dialog, which
        // typedKeyIsAcceptedWithEnter relies on.
        QVERIFY(control<QPushButton>("bbtnKeyOwnerOK")->isDefault());
        QCOMPARE(control<QPushButton>("btnKeyOwnerCancel")->text(), "Odustani");
        QCOMPARE(edit("ledtCRC")->maxLength(), 2);
        QCOMPARE(edit("ledtSerial")->maxLength(), 12);
        QCOMPARE(edit("ledtFW")->maxLength(), 2);
        // One less than the width of 31 that the key list writer declares for Owner.
        QCOMPARE(edit("ledtVlasnik")->maxLength(), 30);
        const auto* group = control<QSpinBox>("sedtGrupa");
        QCOMPARE(group->minimum(), 0);
        QCOMPARE(group->maximum(), 250);
        QCOMPARE(group->value(), 0);
        for (const char* name : {"btnDeleteID", "btnDeleteGroup", "btnDeleteOwner"}) {
            QCOMPARE(control<QToolButton>(name)->text(), "R");
            QCOMPARE(control<QToolButton>(name)->toolTip(), "Izbrisi tekst");
        }
        QCOMPARE(control<QToolButton>("btnDeleteOwner")->statusTip(),
                 "Izbrisi tekst za Vlasnika kljuca");
        QCOMPARE(control<QLabel>("lblID")->buddy(), edit("ledtCRC"));
        // The dialog blocks the main window by disabling it and not by being modal. It stays
        // enabled itself although it is a child, because a child that is a window of its own does
        // not take over the disabled state.
        QVERIFY(!dialog->isModal());
        QVERIFY(!mainWindow->isEnabled());
        QVERIFY(dialog->isEnabled());
        const auto* timer = control<QTimer>("tmrAutoKey");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 300);
    }

    // beeps counts the characters refused: one beep for each. focus is where the typing ends up.
    void typingWithFilterAndAdvance_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("keyId");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("beeps");
        const QStringList none = {"", "", ""};
        // Two characters fill the check byte, so the focus moves on to the serial number.
        QTest::newRow("lower case check byte")
            << "ledtCRC"
            << "ab" << QStringList{"AB", "", ""} << "ledtSerial" << 0;
        QTest::newRow("o is a zero") << "ledtCRC"
                                     << "oO" << QStringList{"00", "", ""} << "ledtSerial" << 0;
        // G and the blank are refused with a beep each. The 1 alone does not fill the field, so
        // the focus stays.
        QTest::newRow("G and blank dropped") << "ledtCRC"
                                             << "G 1" << QStringList{"1", "", ""} << "ledtCRC" << 2;
        // 16 characters typed in one go are split 2, 12 and 2 over the three fields and end at the
        // apartment.
        QTest::newRow("whole identifier")
            << "ledtCRC"
            << "af000000598e1501" << QStringList{"AF", "000000598E15", "01"} << "sedtGrupa" << 0;
        QTest::newRow("serial to family")
            << "ledtSerial"
            << "12345678o0ab" << QStringList{"", "1234567800AB", ""} << "ledtFW" << 0;
        // Refused characters do not count towards the length: four keystrokes give the two digits
        // that fill the family field.
        QTest::newRow("family to apartment")
            << "ledtFW"
            << "x0x1" << QStringList{"", "", "01"} << "sedtGrupa" << 2;
    }

    void typingWithFilterAndAdvance()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QStringList, keyId);
        QFETCH(QString, focus);
        QFETCH(int, beeps);
        open();
        control(qPrintable(start))->setFocus();
        type(typed);
        QCOMPARE(shownKeyId(), keyId);
        QCOMPARE(focused(), focus);
        // this-> is needed because the fetched column of the same name hides the method.
        QCOMPARE(this->beeps(), beeps);
    }

    void apartmentTakesDigitsOwnerTakesAll()
    {
        open();
        control("sedtGrupa")->setFocus();
        // Empties the field first, so that the text checked next comes from the keystrokes alone.
        control<QSpinBox>("sedtGrupa")->clear();
        type("1a2 ");
        QCOMPARE(control<QSpinBox>("sedtGrupa")->text(), "12");
        // One beep for the letter and one for the blank; the digits around them stay together as
        // 12.
        QCOMPARE(beeps(), 2);
        control("ledtVlasnik")->setFocus();
        // The O must stay a letter here; turning it into a zero belongs to the identifier fields.
        type("Gost 1-b, stan O");
        QCOMPARE(edit("ledtVlasnik")->text(), "Gost 1-b, stan O");
        // 16 characters are there already, so 14 of the 20 fit and 6 are dropped. The beep count
        // checked below stays at 2, so reaching the length limit is silent.
        type(QString(20, QLatin1Char('x'))); // beyond 30 characters
        QCOMPARE(edit("ledtVlasnik")->text().size(), 30);
        QCOMPARE(beeps(), 2);
    }

    void apartmentBeyondTheRangeComesToTheBound_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("leaveField");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("group");
        // 300 may stand in the field while it is being typed and becomes 250 when the focus
        // leaves.
        QTest::newRow("field left") << "300" << true << "300" << 250;
        // Accepting without leaving the field must bring the number to the bound as well, since no
        // change of focus does it beforehand.
        QTest::newRow("accepted at once") << "251" << false << "251" << 250;
        // The fourth digit is not taken, which leaves 123, a number within the range.
        QTest::newRow("three digits at most") << "1234" << false << "123" << 123;
    }

    void apartmentBeyondTheRangeComesToTheBound()
    {
        QFETCH(QString, typed);
        QFETCH(bool, leaveField);
        QFETCH(QString, shown);
        QFETCH(int, group);
        open();
        fill("AF", "000000598E15", "01", "Ana");
        auto* apartment = control<QSpinBox>("sedtGrupa");
        apartment->setFocus();
        apartment->clear();
        type(typed);
        QCOMPARE(apartment->text(), shown);
        if (leaveField) {
            edit("ledtVlasnik")->setFocus();
            QCOMPARE(apartment->text(), QString::number(group));
        }
        dialog->bbtnKeyOwnerOKClick();
        // The number is brought to the bound without a message.
        QVERIFY(feedback->lines.isEmpty());
        QCOMPARE(table->record(0).Group, group);
    }

    void clipboardShortcutsAreDropped_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
        QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier);
    }

    void clipboardShortcutsAreDropped()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        open();
        // AB would be good input for the serial field, so it has to be the shortcut that is
        // refused and not its characters.
        QApplication::clipboard()->setText(QStringLiteral("AB"));
        edit("ledtSerial")->setText(QStringLiteral("12"));
        // With the text selected, a paste would replace it and a cut would empty the field, so
        // both would show in the check below.
        edit("ledtSerial")->selectAll();
        QTest::keyClick(edit("ledtSerial"), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit("ledtSerial")->text(), "12");
        // Exactly one beep: the shortcut is refused as a whole and not once for each clipboard
        // character.
        QCOMPARE(feedback->lines, QStringList{"beep"});
    }

    void editingKeysStillWork()
    {
        open();
        // Fills the check byte and moves the focus on, which is why it is set back before the
        // editing keys are sent.
        type("ab");
        control("ledtCRC")->setFocus();
        // Backspace removes the B behind the cursor, Home goes to the start, and Delete removes
        // the A after it.
        QTest::keyClick(edit("ledtCRC"), Qt::Key_Backspace);
        QTest::keyClick(edit("ledtCRC"), Qt::Key_Home);
        QTest::keyClick(edit("ledtCRC"), Qt::Key_Delete);
        QCOMPARE(edit("ledtCRC")->text(), "");
        QCOMPARE(focused(), "ledtCRC"); // emptying never moves the focus
        QCOMPARE(beeps(), 0);
    }

    void typedKeyIsAcceptedWithEnter()
    {
        open();
        QSignalSpy spy(dialog.data(), &TfrmKeyOwner::keyTableChanged);
        type("af000000598e1501");
        // The identifier has just filled its three fields, so these digits go to the apartment
        // without the focus being set by hand.
        type("12");
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        QCOMPARE(focused(), "ledtVlasnik");
        type("Petar Petrovic");
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        QCOMPARE(table->records(), (QList<KeyRecord>{{GoodKey, "Petar Petrovic", 12, "Aktivan"}}));
        QCOMPARE(spy.count(), 1);
        QVERIFY(feedback->lines.isEmpty());
        QVERIFY(mainWindow->isEnabled());
        // The dialog is closed by now but deleted later; delivering that event here lets the next
        // check see the pointer turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
    }

    void acceptChecks_data()
    {
        QTest::addColumn<QStringList>("fields"); // check byte, serial, family, owner
        QTest::addColumn<QString>("inTable");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The messages are listed in the order of the checks: length of the fields, owner,
        // validity of the identifier, duplicate. Cases with two faults at once pin that order
        // down.
        const QString fill = "error: Popunite do kraja polja za ID kljuca!";
        const QString owner = "error: Polje za ime vlasnika ne sme ostati prazno!";
        const QString wrong = "error: Niste pravilno uneli ID kljuca!";
        const QString taken = "warning: U tabeli vec postoji kljuc sa tim ID-om!";
        // Both the serial and the owner are at fault; the message about the length wins.
        QTest::newRow("short serial before empty owner")
            << QStringList{"AF", "000000598E1", "01", ""} << "" << fill << "ledtCRC";
        QTest::newRow("empty check byte")
            << QStringList{"", "000000598E15", "01", "Ana"} << "" << fill << "ledtCRC";
        // The wrong check byte goes unmentioned until there is an owner.
        QTest::newRow("empty owner before wrong check byte")
            << QStringList{"F6", "000000598E15", "01", ""} << "" << owner << "ledtVlasnik";
        QTest::newRow("help picture example")
            << QStringList{"F6", "000000598E15", "01", "Ana"} << "" << wrong << "ledtCRC";
        // Three fields of full length are not enough; an identifier made up of zeros gets the same
        // message as a wrong check byte.
        QTest::newRow("all zero") << QStringList{"00", "000000000000", "00", "Ana"} << "" << wrong
                                  << "ledtCRC";
        QTest::newRow("not hexadecimal")
            << QStringList{"AF", "000000598E1G", "01", "Ana"} << "" << wrong << "ledtCRC";
        QTest::newRow("blank in serial")
            << QStringList{"AF", "00000 598E15", "01", "Ana"} << "" << wrong << "ledtCRC";
        // The table holds this very text, yet the message is about the identifier, since validity
        // is checked before the search for a duplicate.
        QTest::newRow("wrong check byte, already in the table")
            << QStringList{"F6", "000000598E15", "01", "Ana"} << "F6-000000598E15-01" << wrong
            << "ledtCRC";
        QTest::newRow("already in the table")
            << QStringList{"AF", "000000598E15", "01", "Ana"} << GoodKey << taken << "ledtCRC";
        // The search for a duplicate respects letter case, so the row in small letters does not
        // stand in the way. Compare pollIgnoresAMasterKey, where case makes no difference.
        QTest::newRow("same key in other letter case is another key")
            << QStringList{"AF", "000000598E15", "01", "Ana"} << "af-000000598e15-01"
            << ""
            << "";
        QTest::newRow("good") << QStringList{"AF", "000000598E15", "01", "Ana"} << ""
                              << ""
                              << "";
    }

    void acceptChecks()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, inTable);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // An empty text in this column means that the table starts without rows.
        if (!inTable.isEmpty())
            table->append({inTable, "Prvi", 1, ActiveStatus});
        const QList<KeyRecord> before = table->records();
        open();
        control<QSpinBox>("sedtGrupa")->setValue(7);
        fill(fields[0], fields[1], fields[2], fields[3]);
        // The focus starts on a field that no case expects at the end, so a refusal passes just if
        // the dialog itself moved it to the faulty field.
        control("ledtSerial")->setFocus();
        QTest::mouseClick(control("bbtnKeyOwnerOK"), Qt::LeftButton);
        if (message.isEmpty()) {
            QVERIFY(feedback->lines.isEmpty());
            QCOMPARE(table->rowCount(), before.size() + 1);
            QVERIFY(table->findKeyId(GoodKey, Qt::CaseSensitive) >= 0);
            // The new row is also the current one, so the caller finds the key that was just added
            // selected.
            QCOMPARE(table->record(table->currentRow()),
                     (KeyRecord{GoodKey, "Ana", 7, ActiveStatus}));
            QVERIFY(!dialog->isVisible());
        } else {
            QCOMPARE(feedback->lines, QStringList{message});
            // Compares the whole table, since a refused entry must neither add a row nor touch an
            // existing one.
            QCOMPARE(table->records(), before);
            QVERIFY(dialog->isVisible());
            QCOMPARE(focused(), focus);
        }
    }

    // An owner typed in Serbian Cyrillic enters the table in Serbian Latin, in both modes; a
    // character that the code page lacks is refused and nothing changes.
    void ownerInTheCodePage_data()
    {
        QTest::addColumn<bool>("editMode");
        QTest::addColumn<QString>("typed");
        // The cases run in both modes because adding and editing must convert and refuse an owner
        // alike.
        QTest::addColumn<QString>("stored"); // empty: refused
        for (const bool editMode : {false, true}) {
            const char* mode = editMode ? "edit: " : "add: ";
            QTest::addRow("%sCyrillic", mode) << editMode << "Шарић Љубица"
                                              << "Šarić Ljubica";
            QTest::addRow("%sLatin with diacritics", mode) << editMode << "Đorđe Žužić"
                                                           << "Đorđe Žužić";
            QTest::addRow("%sGreek", mode) << editMode << "Ελένη"
                                           << "";
            // Some letters of this name have a Serbian Latin form, but Ю and й do not; one
            // character that cannot be stored is enough to refuse the owner.
            QTest::addRow("%sRussian letter", mode) << editMode << "Юрий"
                                                    << "";
        }
    }

    void ownerInTheCodePage()
    {
        QFETCH(bool, editMode);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        if (editMode) {
            table->append({GoodKey, "Petar", 3, ActiveStatus});
            open(TfrmKeyOwner::Mode::Edit);
            // Edit mode takes its contents from showRecord(), so the dialog is opened first and
            // filled after that.
            dialog->showRecord(table->record(0));
        } else {
            open();
            fill("AF", "000000598E15", "01", "");
            control<QSpinBox>("sedtGrupa")->setValue(3);
        }
        // Taken after the mode is prepared, so in edit mode it holds the row that must stay as it
        // is when the owner is refused.
        const QList<KeyRecord> before = table->records();
        edit("ledtVlasnik")->setText(typed);
        dialog->bbtnKeyOwnerOKClick();
        if (stored.isEmpty()) {
            QCOMPARE(feedback->lines, QStringList{"error: " + UnstorableOwnerText});
            QCOMPARE(focused(), "ledtVlasnik");
            QCOMPARE(table->records(), before);
            QVERIFY(dialog->isVisible());
        } else {
            QVERIFY(feedback->lines.isEmpty());
            // Both modes end in the same row: key, apartment and status match, whether the row was
            // appended or changed.
            QCOMPARE(table->records(), (QList<KeyRecord>{{GoodKey, stored, 3, ActiveStatus}}));
        }
    }

    void serbianLatin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("latin");
        // Љ, Њ and Џ become two letters with just the first one a capital: Lj, Nj and Dž, even in
        // the middle of capitals.
        QTest::newRow("capitals") << "АБВГДЂЕЖЗИЈКЛЉМНЊОПРСТЋУФХЦЧЏШ"
                                  << "ABVGDĐEŽZIJKLLjMNNjOPRSTĆUFHCČDžŠ";
        QTest::newRow("small letters") << "абвгдђежзијклљмнњопрстћуфхцчџш"
                                       << "abvgdđežzijklljmnnjoprstćufhcčdžš";
        QTest::newRow("digraphs in a word") << "Љиљана Њего Џиновић"
                                            << "Ljiljana Njego Džinović";
        QTest::newRow("Latin, digits and signs stay") << "Stan 12/3, Đurić-Šarić"
                                                      << "Stan 12/3, Đurić-Šarić";
        // Letters outside the Serbian alphabet pass through unchanged and are not dropped. That
        // way the check of the code page can still find and refuse them.
        QTest::newRow("other Cyrillic letters stay") << "ЯЁЙЩЪЫЬЭЮ"
                                                     << "ЯЁЙЩЪЫЬЭЮ";
        QTest::newRow("empty") << ""
                               << "";
    }

    void serbianLatin()
    {
        QFETCH(QString, text);
        // QTEST compares with the column of the given name in the current row, so that column
        // needs no QFETCH.
        QTEST(SerbianLatin(text), "latin");
    }

    void rowFault_data()
    {
        QTest::addColumn<QString>("keyId");
        QTest::addColumn<int>("apartment");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("fault");
        // An empty text means that the row has no fault. 250 is the highest apartment allowed.
        QTest::newRow("sound") << GoodKey << 250 << "Šarić"
                               << "";
        QTest::newRow("wrong check byte") << "F6-000000598E15-01" << 1 << "Ana"
                                          << "neispravan ID ključa: „F6-000000598E15-01“";
        QTest::newRow("empty identifier") << "" << 1 << "Ana"
                                          << "neispravan ID ključa: „“";
        // Both the identifier and the apartment are wrong, and just the identifier is named: the
        // first fault found is the one returned.
        QTest::newRow("apartment 251 after a bad identifier") << "11-222" << 251 << "Ana"
                                                              << "neispravan ID ključa: „11-222“";
        QTest::newRow("apartment 251") << GoodKey << 251 << "Ana"
                                       << "broj stana nije od 0 do 250: 251";
        QTest::newRow("apartment -3") << GoodKey << -3 << "Ana"
                                      << "broj stana nije od 0 do 250: -3";
        // The owner itself is quoted in the message, so the person can see which row has to
        // change.
        QTest::newRow("owner in Greek")
            << GoodKey << 0 << "Ελένη"
            << "ime vlasnika sadrži znakove koje uređaj ne može da sačuva: „Ελένη“";
    }

    void rowFault()
    {
        QFETCH(QString, keyId);
        QFETCH(int, apartment);
        QFETCH(QString, owner);
        QTEST(RowFault({keyId, owner, apartment, ActiveStatus}), "fault");
        // A row without an apartment counts as apartment 0 and so lies within the range.
        QVERIFY(RowFault({GoodKey, "Ana", std::nullopt, ""}).isEmpty()); // no apartment: 0
    }

    void blankOwnerAndEmptyApartment()
    {
        open();
        // Blanks get past the check for an empty owner, which looks at the text as typed, but the
        // row is stored with an empty owner.
        fill("AF", "000000598E15", "01", "   ");
        // Setting 7 first shows that the 0 stored in the end comes from the emptied field and not
        // from a default that was never touched.
        control<QSpinBox>("sedtGrupa")->setValue(7);
        control<QSpinBox>("sedtGrupa")->clear(); // no number counts as 0
        dialog->bbtnKeyOwnerOKClick();
        QVERIFY(feedback->lines.isEmpty());
        QCOMPARE(table->record(0), (KeyRecord{GoodKey, "", 0, ActiveStatus}));
    }

    void clearButtons()
    {
        open();
        fill("AF", "000000598E15", "01", "Ana");
        control<QSpinBox>("sedtGrupa")->setValue(12);
        // Clears the three parts of the identifier together; the owner checked next must not be
        // affected.
        QTest::mouseClick(control("btnDeleteID"), Qt::LeftButton);
        QCOMPARE(shownKeyId(), (QStringList{"", "", ""}));
        QCOMPARE(edit("ledtVlasnik")->text(), "Ana");
        QTest::mouseClick(control("btnDeleteGroup"), Qt::LeftButton);
        QCOMPARE(control<QSpinBox>("sedtGrupa")->value(), 0);
        QTest::mouseClick(control("btnDeleteOwner"), Qt::LeftButton);
        QCOMPARE(edit("ledtVlasnik")->text(), "");
    }

    void cancelChangesNothing()
    {
        table->append({GoodKey, "Prvi", 1, ActiveStatus});
        open();
        QSignalSpy spy(dialog.data(), &TfrmKeyOwner::keyTableChanged);
        fill("0A", "000000000001", "01", "Ana");
        // Cancelling has to close a link that is still open, not just the window.
        QVERIFY(link->OpenLinkForPoll()); // as if a tick had left it open
        QTest::mouseClick(control("btnKeyOwnerCancel"), Qt::LeftButton);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(spy.count(), 0);
        QVERIFY(link->isClosed());
        QVERIFY(mainWindow->isEnabled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
    }

    void editChangesOwnerAndApartment()
    {
        table->append({"0A-000000000001-01", "Prvi", 1, ActiveStatus});
        // This row becomes the current one on being appended, as the fields shown below confirm.
        // Its apartment lies outside the range and its status is empty, so both can be followed
        // through the edit.
        table->append({GoodKey, "Petar", 300, ""});
        // A key other than the one being edited lies at the reader. If edit mode polled, it could
        // overwrite the identifier shown.
        device->readerKey = rom("0A-000000000001-01");
        open(TfrmKeyOwner::Mode::Edit);
        dialog->showRecord(table->record(table->currentRow()));
        QCOMPARE(shownKeyId(), (QStringList{"AF", "000000598E15", "01"}));
        // 300 is more than the field can hold, so 250 is shown.
        QCOMPARE(control<QSpinBox>("sedtGrupa")->value(), 250);
        QCOMPARE(edit("ledtVlasnik")->text(), "Petar");
        for (const char* name :
             {"ledtCRC", "ledtCrta1", "ledtSerial", "ledtCrta2", "ledtFW", "btnDeleteID"})
            QVERIFY2(!control(name)->isEnabled(), name);
        QCOMPARE(focused(), "sedtGrupa");

        // The first tick in edit mode switches the timer off, and the second one checks that a
        // late call does nothing either. No frame reaches the device.
        tick();
        QVERIFY(!polling());
        tick();
        QCOMPARE(backend->exchanges(), 0);

        QSignalSpy spy(dialog.data(), &TfrmKeyOwner::keyTableChanged);
        // A refused entry leaves the dialog open, so the same dialog can be corrected and accepted
        // further down.
        edit("ledtVlasnik")->clear();
        dialog->bbtnKeyOwnerOKClick();
        QCOMPARE(feedback->lines,
                 QStringList{"error: Polje za ime vlasnika ne sme ostati prazno!"});
        QCOMPARE(focused(), "ledtVlasnik");
        QCOMPARE(table->record(1).Owner, "Petar");
        QCOMPARE(spy.count(), 0);

        edit("ledtVlasnik")->setText("Marko");
        control<QSpinBox>("sedtGrupa")->setValue(4);
        dialog->bbtnKeyOwnerOKClick();
        // The empty status is kept: editing changes owner and apartment but does not make the key
        // active.
        QCOMPARE(table->record(table->findKeyId(GoodKey, Qt::CaseSensitive)),
                 (KeyRecord{GoodKey, "Marko", 4, ""}));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!dialog->isVisible());
    }

    // The apartment field takes the focus with its value selected, so that typing replaces it;
    // also for a row whose identifier is unreadable.
    void editSelectsTheApartment_data()
    {
        QTest::addColumn<QString>("keyId");
        QTest::newRow("readable") << GoodKey;
        QTest::newRow("unreadable") << "1234";
    }

    void editSelectsTheApartment()
    {
        QFETCH(QString, keyId);
        table->append({keyId, "Petar", 12, ActiveStatus});
        table->setCurrentRow(0);
        open(TfrmKeyOwner::Mode::Edit);
        dialog->showRecord(table->record(0));
        QCOMPARE(focused(), "sedtGrupa");
        // The selection belongs to the line edit inside the spin box, so that is where it has to
        // be read.
        auto* apartment = control<QSpinBox>("sedtGrupa")->findChild<QLineEdit*>();
        QCOMPARE(apartment->selectedText(), "12");
        // With 12 selected, the 7 replaces it. Without the selection the digit would be added to
        // the old number, giving 712 or 127 and not 7.
        type("7");
        dialog->bbtnKeyOwnerOKClick();
        QCOMPARE(table->record(0).Group, 7);
    }

    void editOfUnreadableRow()
    {
        table->append({"1234", "", std::nullopt, ""});
        open(TfrmKeyOwner::Mode::Edit);
        dialog->showRecord(table->record(0));
        // The text is cut by position without looking for dashes: the first two characters are the
        // check byte, the third is passed over as the place of the dash, and the serial starts at
        // the fourth. So 1234 gives 12 and 4, and nothing is left for the family.
        QCOMPARE(shownKeyId(), (QStringList{"12", "4", ""}));
        // A row without an apartment is shown as 0.
        QCOMPARE(control<QSpinBox>("sedtGrupa")->value(), 0);
        QCOMPARE(edit("ledtVlasnik")->text(), "");
    }

    void pollTakesTheSecondSighting()
    {
        device->readerKey = rom(GoodKey);
        open();
        // The first sighting is just remembered. Nothing is filled in and no sound is made until
        // the same key is seen again.
        tick();
        QVERIFY(dialog->KeySeenOnce());
        QCOMPARE(shownKeyId(), (QStringList{"", "", ""}));
        QVERIFY(feedback->lines.isEmpty());
        QVERIFY(polling());

        tick();
        QCOMPARE(shownKeyId(), (QStringList{"AF", "000000598E15", "01"}));
        QCOMPARE(focused(), "sedtGrupa");
        QCOMPARE(feedback->lines, QStringList{"beep"});

        tick(); // the key is still held: no further beep
        QCOMPARE(beeps(), 1);

        // Changes the field while the key still lies there. A single tick puts the identifier back
        // with another beep, because the key no longer needs a second sighting.
        edit("ledtSerial")->setText("000000598E1");
        tick();
        QCOMPARE(shownKeyId(), (QStringList{"AF", "000000598E15", "01"}));
        QCOMPARE(beeps(), 2);
        QVERIFY(polling());
        // Each tick closes the link when it is done, so the port is not held between two polls.
        QVERIFY(link->isClosed());
    }

    // The master held at the reader for the connect may still lie there: it never becomes a
    // new key, and the dialog says why while it is held.
    void pollIgnoresAMasterKey_data()
    {
        QTest::addColumn<QString>("master"); // as the session keeps it
        // Session and reader may differ in letter case. The comparison must ignore it, or the
        // second case would let the master in as a new key.
        QTest::newRow("as the device reports it") << GoodKey;
        QTest::newRow("other letter case") << GoodKey.toLower();
    }

    void pollIgnoresAMasterKey()
    {
        QFETCH(QString, master);
        device->readerKey = rom(GoodKey);
        open();
        // The key at the reader is the second in the list, so the dialog has to look beyond the
        // first one.
        dialog->setMasterKeys({QStringLiteral("A2-00000001B81C-02"), master});
        const auto* note = control<QLabel>("lblMasterAtReader");
        QCOMPARE(note->text(), "Ključ na čitaču je MASTER ključ uređaja i ne može se dodati.");
        QVERIFY(!note->isVisible());
        // Three ticks are one more than an ordinary key needs to be taken, so the fields would be
        // filled by now if the master counted as a sighting.
        for (int held = 0; held < 3; ++held) {
            tick();
            QVERIFY(note->isVisible());
        }
        QCOMPARE(shownKeyId(), (QStringList{"", "", ""}));
        QVERIFY(feedback->lines.isEmpty());
        // The master must not be remembered as seen, or the next key could be taken a tick too
        // early.
        QVERIFY(!dialog->KeySeenOnce());
        QVERIFY(polling());

        device->readerKey.reset(); // the master taken away
        // One tick without a key is enough to hide the note.
        tick();
        QVERIFY(!note->isVisible());
        // The next key is taken as after the dialog opened: at its second sighting.
        device->readerKey = rom("0A-000000000001-01");
        // Taking the master away leaves the count at zero, so this first sighting fills in
        // nothing.
        tick();
        QCOMPARE(shownKeyId(), (QStringList{"", "", ""}));
        tick();
        QCOMPARE(shownKeyId(), (QStringList{"0A", "000000000001", "01"}));
        QCOMPARE(feedback->lines, QStringList{"beep"});
        QVERIFY(!note->isVisible());
    }

    void pollWithoutKeyAndUnplugged()
    {
        open();
        tick();
        QVERIFY(!dialog->KeySeenOnce());
        device->unplug();
        // Counted after the device is gone, so the comparison covers just the two ticks without
        // it.
        const int exchanges = backend->exchanges();
        tick();
        tick();
        QCOMPARE(backend->exchanges(), exchanges);
        QVERIFY(feedback->lines.isEmpty());
        // Being unplugged is no failure: the timer goes on without a message, which is why the key
        // is found after the device is back.
        QVERIFY(polling());

        device->plug();
        device->readerKey = rom("0A-000000000001-01");
        tick();
        tick();
        QCOMPARE(shownKeyId(), (QStringList{"0A", "000000000001", "01"}));
        QCOMPARE(feedback->lines, QStringList{"beep"});
    }

    void timerIsOffWhileTheDeviceIsAsked()
    {
        open();
        QList<bool> activeAtWrite;
        // Called from the backend's write(), so the list gets one entry for each frame sent and
        // shows whether the timer was running at that moment.
        backend->onWrite = [&] { activeAtWrite << polling(); };
        tick();
        // One entry also means that a tick without a key sends a single frame. With the timer off,
        // no second tick can start while the first waits for the device.
        QCOMPARE(activeAtWrite, QList<bool>{false});
        QVERIFY(polling());
    }

    void failedTickStopsPolling_data()
    {
        // The kind goes through the table as an int and is cast back in the test, so the enum
        // needs no meta-type declaration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("pipe refused") << int(sim::Fault::Kind::RefuseOpen) << 0
                                      << QStringList{"message: SndRcv: Pipe Error1!"};
        QTest::newRow("send fails")
            << int(sim::Fault::Kind::FailWrite) << 31
            << QStringList{"message: SndRcv: SendDelay Error!", "message: Error Code :31"};
        QTest::newRow("receive times out")
            << int(sim::Fault::Kind::FailRead) << 121
            << QStringList{"message: SndRcv: ReceiveDelay Error!", "message: Error Code :121"};
        // The code 7 is the wrong echo itself and comes back in the message, not an error number
        // as in the cases above.
        QTest::newRow("wrong echo") << int(sim::Fault::Kind::WrongEcho) << 7
                                    << QStringList{"beep", "message: Error: Wrong ID 7"};
    }

    void failedTickStopsPolling()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QStringList, lines);
        device->readerKey = rom(GoodKey);
        open();
        // This tick succeeds and counts as the first sighting, so the next one would fill the
        // fields if the fault did not come in between.
        tick();
        const bool atOpen = sim::Fault::Kind(kind) == sim::Fault::Kind::RefuseOpen;
        // Refused opens are numbered by the opens so far, the other faults by the exchanges.
        // Adding 1 places the fault on the very next one, in the second tick.
        backend->addFault(
            {sim::Fault::Kind(kind), (atOpen ? backend->opens() : backend->exchanges()) + 1, code});
        tick();
        QCOMPARE(feedback->lines, lines);
        // Unlike an unplugged device, a failed exchange stops the timer, so the same message does
        // not come back at every interval.
        QVERIFY(!polling());
        // The pipes are closed even though the tick broke off halfway.
        QCOMPARE(backend->openPipes(), 0);
        QCOMPARE(shownKeyId(), (QStringList{"", "", ""}));

        // Typing and accepting still work.
        fill("AF", "000000598E15", "01", "Ana");
        dialog->bbtnKeyOwnerOKClick();
        QCOMPARE(table->rowCount(), 1);
    }

    void helpShowsThePicture()
    {
        // Declared on the stack after the main window was made, so it is destroyed at the end of
        // the test, before its parent goes.
        TfrmiButtonExplane picture(mainWindow.get());
        open(TfrmKeyOwner::Mode::Add, &picture);
        bool shownEnabled = false;
        // The click further down does not return until the picture is closed, so the check and the
        // closing click are queued beforehand and run inside the picture's own event loop. Without
        // them the test would hang there.
        QTimer::singleShot(0, &picture, [&] {
            // The picture's parent is the main window, which is disabled at this time; the picture
            // has to be usable all the same.
            shownEnabled = picture.isVisible() && picture.isEnabled() && picture.isModal();
            QTest::mouseClick(picture.findChild<QPushButton*>("btnZatvori"), Qt::LeftButton);
        });
        edit("ledtSerial")->setFocus();
        QTest::mouseClick(control("bbtnIDhelp"), Qt::LeftButton);
        QVERIFY(shownEnabled);
        QVERIFY(!picture.isVisible());
        QVERIFY(dialog->isVisible());
        // Typing goes on where it was, not in the main window behind.
        QTRY_COMPARE(QApplication::activeWindow(), dialog.data());
        // The help button must give the focus back to the field that had it, or the next digits
        // typed would go elsewhere.
        QCOMPARE(focused(), "ledtSerial");
    }

    void pictureWindow()
    {
        TfrmiButtonExplane picture;
        QCOMPARE(picture.windowTitle(), "iButton ID Code");
        QCOMPARE(picture.size(), QSize(225, 297));
        QVERIFY(!picture.isVisible());
        const auto* image = picture.findChild<QLabel*>("imgiButton");
        QCOMPARE(image->size(), QSize(209, 185));
        // The pixmap is checked after this call, since it is not made together with the window.
        picture.show(); // the picture is drawn when first shown
        QVERIFY(!image->pixmap().isNull());
        picture.hide();
        QCOMPARE(picture.findChild<QLabel*>("lblExplanation")->text(),
                 "primer kako se cita ID kljuca:");
        const auto* example = picture.findChild<QLabel*>("lblExample");
        // An example for reading the engraving, not a key that can be entered: acceptChecks shows
        // that the dialog refuses this identifier.
        QCOMPARE(example->text(), "F6-000000598E15-01");
        QVERIFY(example->font().bold());
        QVERIFY(example->font().pointSizeF() > picture.font().pointSizeF());
        QCOMPARE(picture.findChild<QPushButton*>("btnZatvori")->text(), "Zatvori");
    }
};

// Unlike the key list tests, these need a full application with widgets, because windows, focus
// and the clipboard are involved.
QTEST_MAIN(TestKeyOwner)
#include "test_KeyOwner.moc"
