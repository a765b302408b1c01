/*
 * Shows the state of sharing and lets the operator start it, either by creating the office
 * repository or by joining an existing one. Reading the state and running a command both go
 * through BackgroundSync::run() as a pair of functions: the first does the folder work without
 * touching a widget, the second puts the outcome into the controls. A command passes from start()
 * to its log and then to refresh(), so what the dialog finally shows is read back from the folder
 * rather than assumed from the command. The busy_ flag and the folder's shared state together
 * decide whether the fields and buttons can be used.
 */
#include "gui/building/SharingDialog.h"

#include "building/BackgroundSync.h"
#include "building/Portfolio.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns a state into the label's text, one fact to a line, followed by one line for each open
// conflict. It works from the state alone, because refresh() calls it in the worker, where widgets
// must not be touched. A missing address and an invalid last synchronisation time get words of
// their own instead of an empty value.
QString stateText(const ShareState& state)
{
    QStringList lines = {
        QStringLiteral("Deljenje je uključeno."),
        QStringLiteral("Kancelarija: %1")
            .arg(state.remote.isEmpty() ? QStringLiteral("nije zadata") : state.remote),
        QStringLiteral("Operater: %1").arg(state.operatorName),
        QStringLiteral("Poslednja sinhronizacija: %1")
            .arg(state.lastSync.isValid()
                     ? state.lastSync.toLocalTime().toString(QStringLiteral("dd.MM.yyyy. HH:mm"))
                     : QStringLiteral("nikad")),
        QStringLiteral("Izmena čeka slanje: %1").arg(state.commitsWaiting),
        QStringLiteral("Nesačuvanih izmena van programa: %1").arg(state.uncommitted),
        QStringLiteral("Otvorenih sukoba: %1").arg(state.conflicts.size())};
    for (const OpenConflict& open : state.conflicts)
        lines.append(open.registerName + QStringLiteral(": ") + ConflictLine(open.conflict));
    return lines.join(u'\n');
}

} // namespace

// The dialog keeps a reference to `sync`, not a copy, so that object has to outlive it.
SharingDialog::SharingDialog(BackgroundSync& sync, QWidget* parent) : QDialog(parent), sync_(sync)
{
    setObjectName(QStringLiteral("frmSharing"));
    setWindowTitle(QStringLiteral("Deljenje"));
    ledtShareRemote = new QLineEdit(this);
    ledtShareRemote->setObjectName(QStringLiteral("ledtShareRemote"));
    ledtShareRemote->setPlaceholderText(QStringLiteral("npr. ssh://server/kancelarija.git"));
    ledtShareRemote->setAccessibleName(QStringLiteral("Adresa kancelarije"));
    ledtShareOperator = new QLineEdit(this);
    ledtShareOperator->setObjectName(QStringLiteral("ledtShareOperator"));
    ledtShareOperator->setAccessibleName(QStringLiteral("Ime operatera"));
    btnShareInit = new QPushButton(QStringLiteral("&Napravi spremište kancelarije"), this);
    btnShareInit->setObjectName(QStringLiteral("btnShareInit"));
    btnShareClone = new QPushButton(QStringLiteral("&Preuzmi iz kancelarije"), this);
    btnShareClone->setObjectName(QStringLiteral("btnShareClone"));
    // Both buttons share start(): false makes the repository, true joins one.
    connect(btnShareInit, &QPushButton::clicked, this, [this] { start(false); });
    connect(btnShareClone, &QPushButton::clicked, this, [this] { start(true); });
    lblShareState = new QLabel(this);
    lblShareState->setObjectName(QStringLiteral("lblShareState"));
    lblShareState->setWordWrap(true);
    lblShareState->setTextInteractionFlags(Qt::TextSelectableByMouse);
    memShareLog = new QPlainTextEdit(this);
    memShareLog->setObjectName(QStringLiteral("memShareLog"));
    memShareLog->setAccessibleName(QStringLiteral("Tok deljenja"));
    memShareLog->setReadOnly(true);
    // Hidden until a command has returned something to show; start() decides that each time one
    // finishes.
    memShareLog->hide();

    auto* form = new QFormLayout;
    // addRow() makes the field the buddy of its label, so the letter after & moves the focus
    // there.
    form->addRow(QStringLiteral("&Adresa kancelarije:"), ledtShareRemote);
    form->addRow(QStringLiteral("&Ime operatera:"), ledtShareOperator);
    auto* commands = new QHBoxLayout;
    commands->addWidget(btnShareInit);
    commands->addWidget(btnShareClone);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Zatvori"));
    // The Close button has the reject role, so pressing it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(commands);
    layout->addWidget(lblShareState);
    layout->addWidget(memShareLog);
    layout->addWidget(buttons);
    resize(620, 360);
    // Comes last because its outcome is written into the fields and the label created above.
    refresh();
}

// The two functions given to run() share their values through shared pointers: the first fills
// them, the second reads them. Locals captured by reference would be gone once this method
// returns.
void SharingDialog::refresh()
{
    const QString folder = sync_.dataFolder();
    auto text = std::make_shared<QString>();
    auto isShared = std::make_shared<bool>(false);
    auto remote = std::make_shared<QString>();
    auto name = std::make_shared<QString>();
    sync_.run(
        [folder, text, isShared, remote, name] {
            QString reason;
            // No state means that sharing is off; isShared then stays false and the address and
            // name stay empty.
            if (const std::optional<ShareState> state = SharedFolder(folder).state(&reason)) {
                *isShared = true;
                *text = stateText(*state);
                *remote = state->remote;
                *name = state->operatorName;
            } else {
                *text = QStringLiteral("Deljenje nije uključeno: program radi samo sa podacima "
                                       "ovog računara.");
            }
            // The outcome travels in the shared values, so the result itself is empty and the
            // second function ignores it.
            return ShareResult{};
        },
        [this, text, isShared, remote, name](const ShareResult&) {
            // The fields are overwritten only when sharing is on. After a failed command they keep
            // what the operator typed, ready for another try.
            if (*isShared) {
                ledtShareRemote->setText(*remote);
                ledtShareOperator->setText(*name);
            }
            showState(*text, *isShared);
        });
}

void SharingDialog::showState(const QString& text, bool isShared)
{
    lblShareState->setText(text);
    // The controls are open only while sharing is off and no command runs. With sharing on, the
    // address and name are thus shown but cannot be edited here.
    for (QWidget* control : std::initializer_list<QWidget*>{ledtShareRemote, ledtShareOperator,
                                                            btnShareInit, btnShareClone})
        control->setEnabled(!isShared && !busy_);
}

void SharingDialog::start(bool join)
{
    const QString remote = ledtShareRemote->text().trimmed();
    const QString name = ledtShareOperator->text().trimmed();
    // The name is needed for both commands, the address only for joining: making a repository with
    // an empty address goes ahead, and stateText() later shows the address as not set.
    if (name.isEmpty() || (join && remote.isEmpty())) {
        // The focus goes to the first thing missing: the name if it is empty, otherwise the
        // address.
        lblShareState->setText(join ? QStringLiteral("Upišite adresu kancelarije i svoje ime.")
                                    : QStringLiteral("Upišite svoje ime."));
        (name.isEmpty() ? ledtShareOperator : ledtShareRemote)->setFocus();
        return;
    }
    // Set before showState(), which would otherwise leave the buttons enabled, since it is told
    // here that the folder is not shared.
    busy_ = true;
    showState(join ? QStringLiteral("Preuzimam iz kancelarije…")
                   : QStringLiteral("Pravim spremište kancelarije…"),
              false);
    const QString folder = sync_.dataFolder();
    sync_.run(
        [folder, remote, name, join] {
            SharedFolder shared(folder);
            return join ? shared.clone(remote, name) : shared.init(remote, name);
        },
        [this](const ShareResult& result) {
            // Cleared before refresh(), whose showState() would otherwise keep the controls
            // disabled even after a failure.
            busy_ = false;
            QStringList lines = result.lines;
            // The error goes below the lines the command gave, so the log ends with the reason for
            // the failure.
            if (!result.error.isEmpty())
                lines.append(result.error);
            memShareLog->setPlainText(lines.join(u'\n'));
            memShareLog->setVisible(!lines.isEmpty());
            refresh();
            // A command may report an error and still leave the folder shared, so the signal also
            // goes out when sync_ says that sharing is on.
            if (result.error.isEmpty() || sync_.isShared())
                emit shared();
        });
}
