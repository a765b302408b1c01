/*
 * Lets the operator read the three master keys from the device, edit masters 2 and 3 and write
 * them back. A first read is scheduled when the window appears, and a successful read is what
 * unlocks writing, because master 1 is sent back exactly as that read reported it. Typing flows
 * through the fields in the order kept in advanceOrder_, ending on the save button. After a
 * successful write the summary tree is updated, mastersWritten is emitted and the dialog closes;
 * other outcomes leave it open with its entries.
 */
#include "settings/ChangeMaster.h"

#include "common/Feedback.h"
#include "device/SummaryTree.h"
#include "keys/KeyIdField.h"
#include "settings/SettingsOperations.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QStringList WarningLines = {
    QStringLiteral("Paznja!!! Budite oprezni sa promenom MASTER kljuceva!"),
    QStringLiteral(" "),
    QStringLiteral("   Namena MASTER kljuceva je da se  ogranici neovlasceno menjanje "
                   "konfiguracije i "),
    QStringLiteral("kljuceva upisanih u uredjaju, direktno ili putem ovog programa. Ako ih "
                   "fizicki izgubite,"),
    QStringLiteral("ili upisete brojeve kljuceva koje ne posedujete, necete vise biti u stanju "
                   "da izvrsite "),
    QStringLiteral("bilo kakvu promenu na uredjaju. Pre upisa novih MASTER-a putem ovog "
                   "programa,"),
    QStringLiteral("savetujemo vam da aktivirate opciju LOZINKE za pristup uredjaju putem "
                   "racunara,"),
    QStringLiteral("te da u slucaju bilo kakvih problema imate dodatnu mogucnost pristupa "
                   "uredjaju."),
    QString(),
    QStringLiteral("   Razlog za ovo dodatno osiguranje je to sto moze doci do banalnih "
                   "problema, npr. da"),
    QStringLiteral("Vam nestane struje u trenutku upisa, neko slucajno izvuce USB kabl, itd..."),
    QString(),
    QStringLiteral("   U svakom slucaju dobro je imati upisano vise MASTER-a i opciju pristupa "
                   "lozinkom."),
    QStringLiteral("Na taj nacin ste osigurani da i u slucaju gubljenja MASTER kljuceva uredjaj "
                   "nece"),
    QStringLiteral("ostati zauvek zakljucan! Ovo je SIGURNOSNI uredjaj i konstruisan je tako da "
                   "spreci"),
    QStringLiteral("bilo kakav pokusaj neovlascenog pristupa podacima i podesavanjima!"),
};

} // namespace

TfrmChangeMaster::TfrmChangeMaster(Link& link, Feedback& feedback, SummaryTree& tree,
                                   QWidget* mainWindow)
    : DeviceDialog(link, feedback, mainWindow, QStringLiteral("Promena Master Kljuceva:")),
      tree_(tree)
{
    Memo1 = new QPlainTextEdit(WarningLines.join(QLatin1Char('\n')), this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setAccessibleName(QStringLiteral("Upozorenje"));
    // The text does not wrap, so the box is sized from its longest line in the current font, plus
    // four average characters for the frame and margins, and is one line taller than the text.
    const QFontMetrics metrics(Memo1->font());
    int widest = 0;
    for (const QString& line : WarningLines)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    Memo1->setFixedSize(widest + 4 * metrics.averageCharWidth(),
                        metrics.lineSpacing() * (int(WarningLines.size()) + 1));

    auto* grid = new QGridLayout;
    for (int r = 0; r < MasterKeyCount; ++r) {
        const QString number = QString::number(r + 1);
        Row& row = rows_[r];
        row.crc = addField(QStringLiteral("ledtCRC") + number, KeyIdCrcLength);
        row.serial = addField(QStringLiteral("ledtSerial") + number, KeyIdSerialLength);
        row.family = addField(QStringLiteral("ledtFW") + number, KeyIdFamilyLength);
        row.clear = new QPushButton(QStringLiteral("Brisi"), this);
        row.clear->setObjectName(QStringLiteral("btnClr") + number);
        auto* label = new QLabel(QStringLiteral("Master kljuc ") + number, this);
        // A buddy makes the label speak for the first field alone, so the accessible names below
        // are set on each part separately.
        label->setBuddy(row.crc);
        // Each part and the row's button named after the row's label.
        const auto name = [&label](const char* part) {
            return QStringLiteral("%1: %2").arg(label->text(), QString::fromUtf8(part));
        };
        row.crc->setAccessibleName(name("kontrolni bajt"));
        row.serial->setAccessibleName(name("serijski broj"));
        row.family->setAccessibleName(name("kod familije"));
        row.clear->setAccessibleName(name("Brisi"));
        grid->addWidget(label, r, 0);
        grid->addWidget(row.crc, r, 1);
        grid->addWidget(row.serial, r, 2);
        grid->addWidget(row.family, r, 3);
        grid->addWidget(row.clear, r, 4);
        // The row index is captured by value; by the time a button is clicked the loop variable is
        // gone.
        connect(row.clear, &QPushButton::clicked, this, [this, r] { btnClrClick(r); });
        // The fields are laid out flat, three to a row: row index 1 takes positions 3, 4 and 5,
        // and position 6 is the first field of the next row. fieldChange depends on this order.
        advanceOrder_[3 * r] = row.crc;
        advanceOrder_[3 * r + 1] = row.serial;
        advanceOrder_[3 * r + 2] = row.family;
    }
    grid->setColumnStretch(5, 1);
    // Master 1 is for display only. Its fields can be filled by a read but not typed into, and its
    // clear button stays disabled.
    for (QLineEdit* field : {rows_[0].crc, rows_[0].serial, rows_[0].family})
        field->setReadOnly(true);
    rows_[0].clear->setEnabled(false);

    const ButtonRow buttons =
        addButtonRow(QStringLiteral("Upisi MASTER-e"), QStringLiteral("btnSaveMasters"),
                     QStringLiteral("btnCancel"));
    btnSaveMasters = buttons.accept;
    btnCancel = buttons.cancel;
    // Nothing can be written before a read has shown what master 1 holds.
    allowWrite(false);
    btnGetMasters = new QPushButton(QStringLiteral("Procitaj MASTER-e"), this);
    btnGetMasters->setObjectName(QStringLiteral("btnGetMasters"));
    buttons.layout->insertWidget(buttons.layout->indexOf(btnCancel), btnGetMasters);
    // The slot after the last field holds the save button, so fieldChange can step to position + 1
    // from every field without a bounds check. It is the one entry that is not a QLineEdit, and
    // the loop below stops before it.
    advanceOrder_.back() = btnSaveMasters;
    for (int position = 0; position < 3 * MasterKeyCount; ++position) {
        connect(static_cast<QLineEdit*>(advanceOrder_[position]), &QLineEdit::textChanged, this,
                [this, position] { fieldChange(position); });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1);
    layout->addLayout(grid);
    layout->addLayout(buttons.layout);
    // Runs last among the building steps, since it needs every field and button to exist.
    arrangeTabOrder();

    connect(btnSaveMasters, &QPushButton::clicked, this, &TfrmChangeMaster::btnSaveMastersClick);
    connect(btnGetMasters, &QPushButton::clicked, this, &TfrmChangeMaster::btnGetMastersClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    rows_[0].crc->setFocus();
}

QLineEdit* TfrmChangeMaster::addField(const QString& name, int width)
{
    return NewKeyIdPartField(name, width, this);
}

void TfrmChangeMaster::arrangeTabOrder()
{
    // Takes the fields without the final slot, then adds the buttons by hand. The clear buttons
    // come at the end, so tabbing from one key to the next does not stop on them.
    QList<QWidget*> order(advanceOrder_.begin(), advanceOrder_.end() - 1);
    order << btnSaveMasters << btnGetMasters << btnCancel;
    for (const Row& row : rows_)
        order << row.clear;
    // Each call places one widget directly after another, so the pairs must be chained from first
    // to last.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfrmChangeMaster::showEvent(QShowEvent* event)
{
    DeviceDialog::showEvent(event);
    // A window can receive more than one show event. The flag limits the automatic read to the
    // first, so a later show does not overwrite what was typed.
    if (!shown_) {
        shown_ = true;
        // Read once the window is on the screen, so that the read's messages stand above it.
        QTimer::singleShot(0, this, &TfrmChangeMaster::FormShow);
    }
}

void TfrmChangeMaster::FormShow()
{
    if (!isVisible())
        return; // closed before the read came round
    btnGetMastersClick();
    // Sounds after the automatic read whether or not it succeeded.
    feedback().beep();
}

void TfrmChangeMaster::clearFields()
{
    // Clearing a field that held text runs fieldChange, but an empty text is shorter than the
    // field's full length, so the focus stays where it is.
    for (auto part : {&Row::crc, &Row::serial, &Row::family}) {
        for (Row& row : rows_)
            (row.*part)->clear();
    }
}

// The disabled button says why it cannot write yet.
void TfrmChangeMaster::allowWrite(bool allowed)
{
    btnSaveMasters->setEnabled(allowed);
    btnSaveMasters->setToolTip(
        allowed ? QString()
                : QStringLiteral("Prvo pročitajte MASTER ključeve (Procitaj MASTER-e)"));
}

void TfrmChangeMaster::btnGetMastersClick()
{
    // Everything from an earlier read is dropped before the new one starts. If the read then
    // fails, the fields are empty, no master 1 is remembered and writing stays disabled, so stale
    // keys cannot be sent back.
    clearFields();
    reportedMaster1_.reset();
    allowWrite(false);
    const std::optional<MasterRows> masters = ReadMasterKeys(link());
    if (!masters)
        return;
    reportedMaster1_ = masters->front();
    // Enabled before the fields are filled, because filling them can move the focus to this
    // button, and a disabled button would not take it.
    allowWrite(true);
    for (int r = 0; r < MasterKeyCount; ++r) {
        const KeyIdParts& master = (*masters)[r];
        // An erased master comes as an empty row, and its fields were already cleared above.
        if (master.isEmpty())
            continue;
        // Each full part runs fieldChange and moves the focus on. With only master 1 stored it
        // ends in the first field of master 2; with all three stored it ends on the save button.
        rows_[r].crc->setText(master.crc);
        rows_[r].serial->setText(master.serial);
        rows_[r].family->setText(master.family);
    }
}

// Empties the row in the window only; the device keeps its key until the rows are written.
void TfrmChangeMaster::btnClrClick(int row)
{
    rows_[row].crc->clear();
    rows_[row].serial->clear();
    rows_[row].family->clear();
    rows_[row].crc->setFocus();
}

void TfrmChangeMaster::fieldChange(int position)
{
    const auto* field = static_cast<QLineEdit*>(advanceOrder_[position]);
    // Moves on only when the field is full, so deleting characters or typing a partial value keeps
    // the focus. From position 5, the last field of master 2, it goes to 6, the first of master 3.
    if (field->text().size() == field->maxLength())
        advanceOrder_[position + 1]->setFocus();
}

// Returns the three parts as typed, without judging them; the checks belong to WriteMasterKeys.
KeyIdParts TfrmChangeMaster::rowText(int row) const
{
    return {rows_[row].crc->text(), rows_[row].serial->text(), rows_[row].family->text()};
}

void TfrmChangeMaster::btnSaveMastersClick()
{
    // The save button is disabled in this state as well; the check also guards the dereference of
    // reportedMaster1_ below.
    if (!reportedMaster1_)
        return;
    // Rows count from 0, so rowText(1) and rowText(2) are masters 2 and 3. Master 1 is taken from
    // the remembered read, not from its fields. The last warning is passed as a callback because
    // the operation decides when to ask it.
    const MasterWrite write =
        WriteMasterKeys(link(), {*reportedMaster1_, rowText(1), rowText(2)}, [this] {
            return feedback().confirm(Feedback::Box::Plain, LastWarningText);
        });
    // refusedRow counts masters from 1, so 2 selects rows_[1]. A value of 0 means that no
    // particular row was at fault.
    if (write.result == WriteResult::Refused && write.refusedRow > 0)
        rows_[write.refusedRow - 1].crc->setFocus();
    if (write.result != WriteResult::Written)
        return;
    tree_.setText(SummaryTree::MasterCount,
                  SummaryTree::masterCountText(int(write.activeMasters.size())));
    // Sent before the dialog closes, with the same list whose size was just shown in the tree.
    emit mastersWritten(write.activeMasters);
    accept();
}
