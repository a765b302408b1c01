#include "gui/building/ConflictsDialog.h"

#include "building/BackgroundSync.h"
#include "building/Sharing.h"
#include "common/Feedback.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QStringList Titles = {QStringLiteral("Zgrada"),
                            QStringLiteral("ID ključa"),
                            QStringLiteral("Polje"),
                            QStringLiteral("Moje (ovde)"),
                            QStringLiteral("Njihovo (druga strana)"),
                            QStringLiteral("Datum")};

QPushButton* newButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

} // namespace

QString ConflictValueText(const QString& value, const QString& author)
{
    const QString shown =
        value.isEmpty() ? QStringLiteral("(prazno)") : QStringLiteral("„%1“").arg(value);
    return author.isEmpty() ? shown : QStringLiteral("%1 (%2)").arg(shown, author);
}

ConflictsDialog::ConflictsDialog(BackgroundSync& sync, Feedback& feedback, QWidget* parent)
    : QDialog(parent), sync_(sync), feedback_(feedback)
{
    setObjectName(QStringLiteral("frmConflicts"));
    setWindowTitle(QStringLiteral("Sukobi"));
    auto* lblConflicts = new QLabel(
        QStringLiteral("Isto polje je promenjeno ovde i na drugoj strani. Registar do izbora "
                       "čuva vašu vrednost; izbor se čuva i šalje kancelariji."),
        this);
    lblConflicts->setWordWrap(true);
    tblConflicts = new QTableWidget(0, int(Titles.size()), this);
    tblConflicts->setObjectName(QStringLiteral("tblConflicts"));
    tblConflicts->setAccessibleName(QStringLiteral("Sukobi"));
    tblConflicts->setHorizontalHeaderLabels(Titles);
    tblConflicts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblConflicts->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblConflicts->setSelectionMode(QAbstractItemView::SingleSelection);
    tblConflicts->setTabKeyNavigation(false);
    tblConflicts->verticalHeader()->hide();
    tblConflicts->horizontalHeader()->setStretchLastSection(true);
    lblConflicts->setBuddy(tblConflicts);

    btnKeepMine = newButton("btnKeepMine", QStringLiteral("Zadrži &moje"), this);
    btnTakeTheirs = newButton("btnTakeTheirs", QStringLiteral("Uzmi &njihovo"), this);
    btnKeepAllMine = newButton("btnKeepAllMine", QStringLiteral("Zadrži moje za &sve"), this);
    btnTakeAllTheirs = newButton("btnTakeAllTheirs", QStringLiteral("Uzmi njihovo za s&ve"), this);
    connect(btnKeepMine, &QPushButton::clicked, this, [this] { takeCurrent(false); });
    connect(btnTakeTheirs, &QPushButton::clicked, this, [this] { takeCurrent(true); });
    connect(btnKeepAllMine, &QPushButton::clicked, this, [this] { takeAll(false); });
    connect(btnTakeAllTheirs, &QPushButton::clicked, this, [this] { takeAll(true); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("&Zatvori"));
    buttons->addButton(btnKeepMine, QDialogButtonBox::ActionRole);
    buttons->addButton(btnTakeTheirs, QDialogButtonBox::ActionRole);
    buttons->addButton(btnKeepAllMine, QDialogButtonBox::ActionRole);
    buttons->addButton(btnTakeAllTheirs, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblConflicts);
    layout->addWidget(tblConflicts);
    layout->addWidget(buttons);
    setTabOrder(tblConflicts, btnKeepMine);
    resize(960, 380);
    refresh();
}

void ConflictsDialog::refresh()
{
    rows_.clear();
    const QDir registers(sync_.dataFolder() + u'/' + RegistersFolderName);
    for (const QString& name : registers.entryList({QStringLiteral("*.csv")}, QDir::Files,
                                                   QDir::Name | QDir::IgnoreCase)) {
        const QString path = registers.filePath(name);
        for (const RegisterConflict& conflict : OpenConflicts(path))
            rows_.append({path, conflict});
    }
    const int current = tblConflicts->currentRow();
    tblConflicts->setRowCount(int(rows_.size()));
    for (int row = 0; row < rows_.size(); ++row) {
        const RegisterConflict& conflict = rows_[row].conflict;
        const QStringList cells = {QFileInfo(rows_[row].registerPath).completeBaseName(),
                                   conflict.keyId,
                                   conflict.field,
                                   ConflictValueText(conflict.localValue, conflict.localAuthor),
                                   ConflictValueText(conflict.remoteValue, conflict.remoteAuthor),
                                   conflict.at.toString(QStringLiteral("dd.MM.yyyy. HH:mm"))};
        for (int column = 0; column < cells.size(); ++column)
            tblConflicts->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    tblConflicts->resizeColumnsToContents();
    if (!rows_.isEmpty())
        tblConflicts->setCurrentCell(qBound(0, current, int(rows_.size()) - 1), 0);
    updateButtons();
}

void ConflictsDialog::updateButtons()
{
    const bool any = !rows_.isEmpty() && pending_ == 0;
    for (QPushButton* button : {btnKeepMine, btnTakeTheirs, btnKeepAllMine, btnTakeAllTheirs})
        button->setEnabled(any);
}

void ConflictsDialog::takeCurrent(bool takeRemote)
{
    const int row = tblConflicts->currentRow();
    if (row < 0 || row >= rows_.size() || pending_ > 0)
        return;
    ++pending_;
    updateButtons();
    const Row& chosen = rows_[row];
    sync_.resolve(chosen.registerPath, chosen.conflict.keyId, chosen.conflict.field, takeRemote,
                  [this](const ShareResult& result) { choiceDone(result.error); });
}

void ConflictsDialog::takeAll(bool takeRemote)
{
    if (rows_.isEmpty() || pending_ > 0)
        return;
    QStringList paths;
    for (const Row& row : rows_) {
        if (!paths.contains(row.registerPath))
            paths.append(row.registerPath);
    }
    pending_ += int(paths.size());
    updateButtons();
    for (const QString& path : paths)
        sync_.resolve(path, {}, {}, takeRemote,
                      [this](const ShareResult& result) { choiceDone(result.error); });
}

void ConflictsDialog::choiceDone(const QString& error)
{
    if (!error.isEmpty())
        errors_.append(error);
    if (--pending_ > 0)
        return;
    refresh();
    tblConflicts->setFocus();
    emit resolved();
    if (!errors_.isEmpty()) {
        const QString text = QStringLiteral("Izbor nije sačuvan:\r%1").arg(errors_.join(u'\r'));
        errors_.clear();
        feedback_.show(Feedback::Box::Warning, text);
    }
}
