/*
 * Builds Qt's dialogs, message boxes and context menus and compares the texts found in them with
 * literal Serbian or English captions. main() fixes the locale variables before the QApplication
 * exists, and initTestCase() then makes the ProgramStart that stays alive through the cases.
 * Dialog rows carry maker functions, so a dialog is built inside the case that inspects it. Modal
 * boxes and popups hold up the calling case, so a timer armed beforehand reads and answers them,
 * leaving its findings in locals that are checked once the call returns.
 */
#include "app/LatinLocale.h"
#include "app/ProgramStart.h"
#include "app/QtFeedback.h"
#include "support/NextMessageBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

// Qt's own dialogs speak Serbian in Latin script once the program has started, on a desktop
// whose Serbian locale is Cyrillic (main() below); message boxes keep their buttons as they are.

namespace {

using DialogMaker = std::function<std::unique_ptr<QWidget>()>;

// Every text the dialog shows in a label, on a button or as a command.
QStringList shownTexts(const QWidget& dialog)
{
    // findChildren() searches nested widgets too, whether visible or not, and the result is
    // grouped by widget type rather than by position. Callers can therefore test that a text is
    // present, but not where it stands.
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts.append(label->text());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        texts.append(button->text());
    for (const QAction* action : dialog.findChildren<QAction*>())
        texts.append(action->text());
    return texts;
}

std::unique_ptr<QWidget> fileDialog(QFileDialog::AcceptMode mode)
{
    auto dialog = std::make_unique<QFileDialog>();
    // A native dialog is drawn by the platform and would leave shownTexts() no child widgets to
    // read, so Qt's own widget version is forced.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    return dialog;
}

bool hasCyrillic(const QString& text)
{
    // Digits, blanks and punctuation belong to the Common script and do not count, so "CSV
    // dokument" gives false, while a single Cyrillic letter gives true.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
}

// The menu's captions without their shortcuts.
QStringList captions(const QMenu& menu)
{
    QStringList shown;
    for (const QAction* action : menu.actions()) {
        // A separator has no caption and would put an empty entry into a list that is compared as
        // a whole. The shortcut follows a tab, so "&Kopiraj\tCtrl+C" becomes "&Kopiraj"; the
        // mnemonic ampersand stays.
        if (!action->isSeparator())
            shown.append(action->text().section(u'\t', 0, 0));
    }
    return shown;
}

// Compared as a complete list, so a missing, extra or moved command fails the case. The ampersands
// are part of the captions; "Obriši" and "Izaberi sve" have none here.
const QStringList EditCaptions = {"&Otkaži", "&Ponovi", "Is&eci",     "&Kopiraj",
                                  "&Nalepi", "Obriši",  "Izaberi sve"};

} // namespace

// Test columns travel through QVariant, which needs these types declared to Qt's meta-type system.
Q_DECLARE_METATYPE(DialogMaker)
Q_DECLARE_METATYPE(std::optional<int>)

class TestSystemDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Made here because it needs the running application, which main() has created by now.
        // Holding it in a member keeps it until the test object goes, which main() destroys before
        // the QApplication.
        start_ = std::make_unique<ProgramStart>(*qobject_cast<QApplication*>(qApp),
                                                QStringLiteral("test_SystemDialogs"));
    }

    void dialogsSpeakSerbian_data()
    {
        QTest::addColumn<DialogMaker>("dialog");
        QTest::addColumn<QString>("text");
        // Rows hold functions because a unique_ptr cannot be copied into a test column. Calling
        // the function in the case also gives each row a fresh dialog, made after initTestCase()
        // has run.
        const DialogMaker open = [] { return fileDialog(QFileDialog::AcceptOpen); };
        const DialogMaker save = [] { return fileDialog(QFileDialog::AcceptSave); };
        // The preview and page setup dialogs work on the member printer by pointer, so it has to
        // outlive them; a printer local to this data function would be gone before the maker is
        // called.
        const DialogMaker preview = [this] {
            return std::make_unique<QPrintPreviewDialog>(&printer_);
        };
        const DialogMaker pageSetup = [this] {
            return std::make_unique<QPageSetupDialog>(&printer_);
        };
        // The expected texts are the stored ones, mnemonic ampersand included: the accept button
        // is "&Otvori", while "Odustani" has no ampersand.
        QTest::newRow("file dialog label") << open << "Pogledaj u:";
        QTest::newRow("open button") << open << "&Otvori";
        QTest::newRow("cancel button") << open << "Odustani";
        QTest::newRow("save button") << save << "&Sačuvaj";
        QTest::newRow("file name") << save << "&Ime datoteke:";
        QTest::newRow("print preview") << preview << "Sledeća strana";
        QTest::newRow("page setup") << pageSetup << "Veličina strane:";
    }

    void dialogsSpeakSerbian()
    {
        QFETCH(DialogMaker, dialog);
        QFETCH(QString, text);
        const std::unique_ptr<QWidget> shown = dialog();
        const QStringList texts = shownTexts(*shown);
        // The dialog is neither shown nor executed, its children exist after construction. On
        // failure the message lists the texts that were found, which shows whether a caption is
        // untranslated or just worded differently.
        QVERIFY2(texts.contains(text), qPrintable(texts.join(QStringLiteral(" | "))));
    }

    void messageBoxesKeepTheirButtons_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("button");
        QTest::addColumn<QString>("text");
        // These expectations stay English on purpose: a translation that reached the message box
        // buttons would fail here, although the file dialog's own buttons must be Serbian.
        QTest::newRow("OK") << QMessageBox::Ok << "OK";
        QTest::newRow("Yes") << QMessageBox::Yes << "&Yes";
        QTest::newRow("No") << QMessageBox::No << "&No";
    }

    void messageBoxesKeepTheirButtons()
    {
        QFETCH(QMessageBox::StandardButton, button);
        QFETCH(QString, text);
        // button() returns null for a standard button the box does not have, so the three asked
        // for by the rows are given to the constructor. The box is not shown.
        QMessageBox box(QMessageBox::Question, QStringLiteral("ZELVO-40DX"), QStringLiteral("?"),
                        QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(button)->text(), text);
    }

    void choiceBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("clicked"); // the button clicked, or none: the key pressed
        // The choice is a zero-based index into the captions passed to choose(); an empty optional
        // stands for a cancelled box. A row with a button to click has key 0, which is then not
        // used.
        QTest::addColumn<std::optional<int>>("choice");
        QTest::newRow("Enter: the first, the default")
            << int(Qt::Key_Return) << "" << std::optional(0);
        QTest::newRow("the second clicked") << 0 << "&Drugo" << std::optional(1);
        QTest::newRow("Escape: cancelled") << int(Qt::Key_Escape) << "" << std::optional<int>();
    }

    // A choice's box shows a button for each choice, in their order, and Cancel.
    void choiceBox()
    {
        QFETCH(int, key);
        QFETCH(QString, clicked);
        QFETCH(std::optional<int>, choice);
        QStringList buttons;
        QTimer answerer;
        // Armed before choose(), because that call returns only after the box has been answered;
        // an answer placed behind it would come too late.
        OnNextMessageBox(answerer, [&](QMessageBox& box) {
            // Left to right, as the operator reads them.
            QList<QAbstractButton*> shown = box.buttons();
            // Sorting by screen position makes the check independent of the order in which
            // buttons() returns them.
            std::sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            for (const QAbstractButton* button : shown)
                buttons.append(button->text());
            // The captions were collected above, while the box was still open. When no button is
            // named, the key answers the box and the loop below matches none of its three
            // captions.
            if (clicked.isEmpty())
                QTest::keyClick(&box, Qt::Key(key));
            for (QAbstractButton* button : box.buttons()) {
                if (button->text() == clicked)
                    button->click();
            }
        });
        QtFeedback feedback;
        QCOMPARE(feedback.choose(Feedback::Box::Warning, QStringLiteral("Pitanje?"),
                                 {QStringLiteral("&Prvo"), QStringLiteral("&Drugo")}),
                 choice);
        QCOMPARE(buttons.size(), 3);
        // Just the relative order of the two choices is checked. Where Cancel stands among them
        // depends on the platform's button layout, so its presence alone is tested.
        QVERIFY2(buttons.indexOf("&Prvo") < buttons.indexOf("&Drugo"),
                 qPrintable(buttons.join(u' ')));
        QVERIFY(buttons.contains(QStringLiteral("Odustani")));
    }

    void serbianLatinLocaleName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("latin");
        // The script goes after the language, the territory and character set are kept, and a
        // modifier is dropped: "sr_RS.UTF-8@latin" becomes "sr_Latn_RS.UTF-8".
        QTest::newRow("Latin by its modifier")
            << QByteArray("sr_RS.UTF-8@latin") << QByteArray("sr_Latn_RS.UTF-8");
        QTest::newRow("Cyrillic") << QByteArray("sr_RS.UTF-8") << QByteArray("sr_Latn_RS.UTF-8");
        QTest::newRow("Cyrillic by its script")
            << QByteArray("sr_Cyrl_RS.UTF-8") << QByteArray("sr_Latn_RS.UTF-8");
        QTest::newRow("Latin already")
            << QByteArray("sr_Latn_RS.UTF-8") << QByteArray("sr_Latn_RS.UTF-8");
        QTest::newRow("Montenegro, ijekavian Latin, another character set")
            << QByteArray("sr_ME.ISO-8859-2@ijekavianlatin") << QByteArray("sr_Latn_ME.ISO-8859-2");
        QTest::newRow("language alone") << QByteArray("sr") << QByteArray("sr_Latn");
        QTest::newRow("another language") << QByteArray("en_US.UTF-8") << QByteArray("en_US.UTF-8");
        // Guards against matching the first two letters alone: "srd" begins with "sr" but has to
        // pass through unchanged.
        QTest::newRow("Sardinian, not Serbian")
            << QByteArray("srd_IT.UTF-8") << QByteArray("srd_IT.UTF-8");
        QTest::newRow("C") << QByteArray("C") << QByteArray("C");
    }

    void serbianLatinLocaleName()
    {
        QFETCH(QByteArray, name);
        QTEST(SerbianLatinLocaleName(name), "latin");
    }

    // The desktop's sr_RS.UTF-8 is read as Serbian in Latin script, by Qt's system locale too.
    void localesInLatin()
    {
        // main() set sr_RS.UTF-8, so this value shows that UseSerbianLatinLocale() rewrote the
        // environment itself. Both the system locale and the default one are then checked, since
        // Qt keeps them separately.
        QCOMPARE(qgetenv("LANG"), QByteArray("sr_Latn_RS.UTF-8"));
        for (const QLocale& locale : {QLocale::system(), QLocale()}) {
            QCOMPARE(locale.language(), QLocale::Serbian);
            QCOMPARE(locale.script(), QLocale::LatinScript);
            QCOMPARE(locale.toString(QDate(2026, 12, 1), QLocale::LongFormat),
                     QStringLiteral("utorak, 1. decembar 2026."));
        }
    }

    // The program's file dialog sizes its files and names their types in Latin script.
    void fileDialogInLatin()
    {
        QTemporaryDir folder;
        QFile list(folder.filePath(QStringLiteral("Lista.zvk")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // A known size, 443 bytes, lets the dialog's size column be compared with
        // formattedDataSize(443) below. The two other files stay empty, as their type alone is
        // examined.
        list.write(QByteArray(443, 'x'));
        list.close();
        for (const char* name : {"Tabela.csv", "Registar.pdf"}) {
            QFile file(folder.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("Arhiva")));

        QMap<QString, QStringList> shown; // file name: size, type
        QTimer reader;
        // openFileName() does not return while its dialog is open, so a repeating timer looks into
        // the dialog from within that event loop.
        connect(&reader, &QTimer::timeout, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* files = dialog ? dialog->findChild<QFileSystemModel*>() : nullptr;
            if (!files)
                return;
            const QModelIndex shownFolder = files->index(folder.path());
            // QFileSystemModel fills itself in the background. Reading waits for the three files
            // and one folder, and for the size of Lista.zvk to arrive; until then the timer simply
            // tries again.
            if (files->rowCount(shownFolder) < 4 ||
                files->index(list.fileName()).siblingAtColumn(1).data().toString().isEmpty())
                return;
            reader.stop();
            for (int row = 0; row < files->rowCount(shownFolder); ++row) {
                const QModelIndex file = files->index(row, 0, shownFolder);
                shown.insert(file.data().toString(), {file.siblingAtColumn(1).data().toString(),
                                                      file.siblingAtColumn(2).data().toString()});
            }
            // Rejecting the dialog ends openFileName(), and gives the empty name compared below.
            dialog->reject();
        });
        reader.start(20);
        QtFeedback feedback;
        QCOMPARE(feedback.openFileName(QStringLiteral("Otvori"), QStringLiteral("Sve (*)"),
                                       folder.path()),
                 QString());
        QCOMPARE(shown.value("Lista.zvk"),
                 (QStringList{QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia)
                                  .formattedDataSize(443),
                              "Lista ključeva"}));
        // value() yields an empty list or string for a file that was not listed, so a missing row
        // fails the comparison instead of reading out of bounds.
        QCOMPARE(shown.value("Tabela.csv").value(1), "CSV dokument");
        QCOMPARE(shown.value("Registar.pdf").value(1), "PDF dokument");
        QCOMPARE(shown.value("Arhiva").value(1), "Fascikla");
        for (const QStringList& texts : shown)
            QVERIFY2(!hasCyrillic(texts.join(u' ')), qPrintable(texts.join(u' ')));
    }

    // The context menus of text fields, text boxes and spin boxes, in Serbian.
    void contextMenusInLatin()
    {
        QLineEdit line;
        QPlainTextEdit text;
        // The caller owns a menu from createStandardContextMenu(). It is deleted before the
        // comparison, because a failing QCOMPARE leaves the function at once.
        for (QMenu* menu : {line.createStandardContextMenu(), text.createStandardContextMenu()}) {
            const QStringList shown = captions(*menu);
            delete menu;
            QCOMPARE(shown, EditCaptions);
        }

        QSpinBox spin;
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin));
        QStringList spinCaptions;
        QTimer reader;
        // The spin box runs its menu inside the event handler, so sendEvent() comes back only
        // after the popup is closed. The timer copies the captions first and then closes it.
        connect(&reader, &QTimer::timeout, this, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                reader.stop();
                spinCaptions = captions(*popup);
                popup->close();
            }
        });
        reader.start(20);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                spin.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&spin, &event);
        QVERIFY2(spinCaptions.contains("&Izaberi sve") && spinCaptions.contains("Korak &gore") &&
                     spinCaptions.contains("Korak &dole"),
                 qPrintable(spinCaptions.join(" | ")));
    }

    // Where Yes risks the operator's work, Enter answers No.
    void riskyQuestionDefaultsToNo()
    {
        QString byDefault;
        QTimer answerer;
        OnNextMessageBox(answerer, [&](QMessageBox& box) {
            // The default button's text is copied while the box exists. Checking it besides the
            // answer shows that No is the default itself, not merely the result of the key press.
            byDefault = box.defaultButton()->text();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        QtFeedback feedback;
        QVERIFY(!feedback.confirmDefaultNo(Feedback::Box::Warning, QStringLiteral("Pitanje?")));
        QCOMPARE(byDefault, QStringLiteral("&No"));
    }

private:
    std::unique_ptr<ProgramStart> start_;
    // QPrinter needs an application object, which exists because main() constructs the test after
    // the QApplication.
    QPrinter printer_;
};

// On a desktop whose Serbian locale is Cyrillic, the program's start as main() makes it.
int main(int argc, char** argv)
{
    // LC_ALL and the single categories override LANG, and LANGUAGE takes precedence for messages,
    // so values inherited from the machine would hide the locale set below.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "LANGUAGE"})
        qunsetenv(variable);
    qputenv("LANG", "sr_RS.UTF-8");
    // Has to come before the QApplication, which sets up the process locale from the environment.
    // That is why main() is written out here and QTEST_MAIN is not used.
    UseSerbianLatinLocale();
    QApplication app(argc, argv);
    TestSystemDialogs test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_SystemDialogs.moc"
