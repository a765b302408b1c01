#include "gui/main/MainWindow.h"

#include "common/Feedback.h"
#include "gui/keys/ModalImportKeys.h"
#include "gui/main/Printing.h"
#include "keys/ImportRows.h"
#include "keys/KeyListExport.h"
#include "keys/KeyRegister.h"

#include <QTableView>

// ---- key table commands ------------------------------------------------------------------

TfrmKeyOwner* TmainForm::openKeyOwner(TfrmKeyOwner::Mode mode)
{
    auto* dialog = new TfrmKeyOwner(mode, cdsKeysTable, link_, this, keyIdPicture_);
    dialog->setMasterKeys(deviceSession_.MasterKeys);
    connect(dialog, &TfrmKeyOwner::keyTableChanged, this, &TmainForm::KeyTableChanged);
    // The keyboard goes on in the grid, on the row added or changed.
    connect(dialog, &QDialog::finished, dbgrdKeysTable, [this] { dbgrdKeysTable->setFocus(); });
    dialog->show();
    return dialog;
}

void TmainForm::actKeysAddNewExecute()
{
    if (cdsKeysTable.rowCount() >= KeyTableCapacity) {
        feedback_.message(QStringLiteral("U tabeli nema mesta za novi ključ!"));
        return;
    }
    openKeyOwner(TfrmKeyOwner::Mode::Add);
}

// Edit, delete one and change status act on the current row as the grid shows it; with no row
// shown they do nothing, as on an empty table.
void TmainForm::actKeysEditOwnerExecute()
{
    const int row = keyFilter_.currentRow();
    if (row < 0)
        return;
    openKeyOwner(TfrmKeyOwner::Mode::Edit)->showRecord(cdsKeysTable.record(row));
}

void TmainForm::actKeysDeleteOneExecute()
{
    if (keyFilter_.currentRow() < 0 ||
        !feedback_.confirm(Feedback::Box::Warning,
                           QStringLiteral("Da li ste sigurni da zelite izbrisati kljuc?")))
        return;
    cdsKeysTable.removeCurrent();
    KeyTableChanged();
}

void TmainForm::actKeysDeleteAllExecute()
{
    if (cdsKeysTable.rowCount() == 0 ||
        !feedback_.confirm(
            Feedback::Box::Warning,
            QStringLiteral("Da li ste sigurni da zelite izbrisati sve kljuceve?\r\r(Paznja! Za "
                           "ovu akciju nemate mogucnost \"Otkazi (Undo)\", a\rtakodje cete "
                           "gubiti tu mogucnost i za sve prethodne akcije...)")))
        return;
    cdsKeysTable.clear();
    KeyTableChanged();
}

void TmainForm::actKeyChangeStatusExecute()
{
    const int row = keyFilter_.currentRow();
    if (row < 0)
        return;
    KeyRecord record = cdsKeysTable.record(row);
    record.Status = isActive(record) ? QString() : ActiveStatus;
    cdsKeysTable.updateCurrent(record);
    KeyTableChanged();
    feedback_.beep();
}

void TmainForm::KeyTableChanged()
{
    RefreshKeyCount(summaryTree_, cdsKeysTable.rowCount());
    updateKeyCommands(KeyTableEvent::Changed, cdsKeysTable.rowCount() > 0);
}

void TmainForm::setImportDialog(TfrmModalImportKeys* importDialog)
{
    importDialog_ = importDialog;
    connect(importDialog_, &TfrmModalImportKeys::keysImported, this, &TmainForm::KeyTableChanged);
}

void TmainForm::actFileImportExecute()
{
    if (!importDialog_)
        return;
    const QString folder = importStartFolder_.isEmpty() ? keyListFolder_ : importStartFolder_;
    importStartFolder_.clear();
    if (LoadImportTable(feedback_, folder, importDialog_->importTable()))
        importDialog_->showLoadedList();
}

void TmainForm::actFileExportExecute()
{
    ExportKeyList(feedback_, cdsKeysTable.records(), deviceSession_.Identification, keyListFolder_,
                  QDate::currentDate());
}

void TmainForm::actFilePrintExecute()
{
    PreviewKeyRegister(
        this, feedback_,
        KeyRegister(cdsKeysTable.records(), deviceSession_.Identification, QDate::currentDate()));
}
