/*
 * Checks which language the standard dialogs and message boxes use once ProgramStart exists, and
 * how QtFeedback::choose() presents and returns a choice. initTestCase() creates the ProgramStart
 * before any dialog is built and keeps it for the whole run. The dialog tests build a dialog
 * without showing it and search its child widgets for a text, while the choice test has to answer
 * a box that blocks its caller, through a timer armed beforehand.
 */
#include "app/ProgramStart.h"
#include "app/QtFeedback.h"
#include "support/NextMessageBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

// Qt's own dialogs speak Serbian once the program has started; message boxes keep their
// buttons as they are.

namespace {

using DialogMaker = std::function<std::unique_ptr<QWidget>()>;

// Every text the dialog shows in a label, on a button or as a command.
QStringList shownTexts(const QWidget& dialog)
{
    // findChildren() searches the whole widget tree, so texts in nested panels are found as well,
    // and the dialog need not be visible.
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
    // A native dialog belongs to the platform and has no Qt labels or buttons to search.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(mode);
    return dialog;
}

} // namespace

// Both types are used as test-table columns, which requires them to be known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(DialogMaker)
Q_DECLARE_METATYPE(std::optional<int>)

class TestSystemDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        start_ = std::make_unique<ProgramStart>(*qobject_cast<QApplication*>(qApp),
                                                QStringLiteral("test_SystemDialogs"));
    }

    void dialogsSpeakSerbian_data()
    {
        // The table holds functions that make a dialog, not dialogs. A widget is therefore built
        // when its row runs and destroyed at the end of it.
        QTest::addColumn<DialogMaker>("dialog");
        QTest::addColumn<QString>("text");
        const DialogMaker open = [] { return fileDialog(QFileDialog::AcceptOpen); };
        const DialogMaker save = [] { return fileDialog(QFileDialog::AcceptSave); };
        const DialogMaker preview = [this] {
            return std::make_unique<QPrintPreviewDialog>(&printer_);
        };
        const DialogMaker pageSetup = [this] {
            return std::make_unique<QPageSetupDialog>(&printer_);
        };
        QTest::newRow("file dialog label") << open << "Pogledaj u:";
        // The ampersand marks the shortcut letter and is part of the button's text, so it has to
        // be given here for the exact comparison.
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
        // One exact match among all the texts is enough; on failure the message lists everything
        // the dialog showed.
        QVERIFY2(texts.contains(text), qPrintable(texts.join(QStringLiteral(" | "))));
    }

    void messageBoxesKeepTheirButtons_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("OK") << QMessageBox::Ok << "OK";
        QTest::newRow("Yes") << QMessageBox::Yes << "&Yes";
        QTest::newRow("No") << QMessageBox::No << "&No";
    }

    void messageBoxesKeepTheirButtons()
    {
        QFETCH(QMessageBox::StandardButton, button);
        QFETCH(QString, text);
        // The box is never shown, because the standard buttons have their texts as soon as it is
        // constructed.
        QMessageBox box(QMessageBox::Question, QStringLiteral("ZELVO-40DX"), QStringLiteral("?"),
                        QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(button)->text(), text);
    }

    void choiceBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("clicked"); // the button clicked, or none: the key pressed
        QTest::addColumn<std::optional<int>>("choice");
        // A row gives either a key or the text of a button. The result is the index of the choice,
        // and an empty optional means cancelled.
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
        // Armed before choose() is called, because that call returns only when the box has been
        // answered.
        OnNextMessageBox(answerer, [&](QMessageBox& box) {
            // Left to right, as the operator reads them.
            QList<QAbstractButton*> shown = box.buttons();
            // buttons() does not promise the order on screen, so the buttons are sorted by their
            // horizontal position.
            std::sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            for (const QAbstractButton* button : shown)
                buttons.append(button->text());
            if (clicked.isEmpty())
                QTest::keyClick(&box, Qt::Key(key));
            // With a key row the text is empty and matches no button, so the loop clicks nothing.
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
        // Only the order of the two choices is compared, since the place of the cancel button
        // depends on the platform's style.
        QVERIFY2(buttons.indexOf("&Prvo") < buttons.indexOf("&Drugo"),
                 qPrintable(buttons.join(u' ')));
        QVERIFY(buttons.contains(QStringLiteral("Odustani")));
    }

private:
    std::unique_ptr<ProgramStart> start_;
    // The preview and page setup dialogs keep a pointer to this printer, so it has to outlive
    // them.
    QPrinter printer_;
};

QTEST_MAIN(TestSystemDialogs)
#include "test_SystemDialogs.moc"
