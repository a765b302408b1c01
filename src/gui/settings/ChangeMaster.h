#pragma once

#include "device/MasterKeys.h"
#include "gui/device/DeviceDialog.h"

#include <array>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SummaryTree;

// The master keys dialog: reads the three masters, lets masters 2 and 3 be changed or cleared
// and writes all three back.
class TfrmChangeMaster : public DeviceDialog
{
    Q_OBJECT

public:
    TfrmChangeMaster(Link& link, Feedback& feedback, SummaryTree& tree, QWidget* mainWindow);

signals:
    // The device took the masters; `active` are the identifiers of those not erased.
    void mastersWritten(const QStringList& active);

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row
    {
        QLineEdit* crc = nullptr;
        QLineEdit* serial = nullptr;
        QLineEdit* family = nullptr;
        QPushButton* clear = nullptr;
    };

    QLineEdit* addField(const QString& name, int width);
    void arrangeTabOrder();
    void FormShow();
    void btnGetMastersClick();
    void allowWrite(bool allowed);
    void btnSaveMastersClick();
    void btnClrClick(int row);
    // The automatic advance: a full field hands the focus on.
    void fieldChange(int position);
    void clearFields();
    KeyIdParts rowText(int row) const;

    SummaryTree& tree_;
    // Master 1 as the last successful read reported it; no value before one succeeded.
    std::optional<KeyIdParts> reportedMaster1_;
    bool shown_ = false;
    QPlainTextEdit* Memo1 = nullptr;
    std::array<Row, MasterKeyCount> rows_;
    // The nine fields in advance order, then the button the last one hands on to.
    std::array<QWidget*, 3 * MasterKeyCount + 1> advanceOrder_{};
    QPushButton* btnSaveMasters = nullptr;
    QPushButton* btnGetMasters = nullptr;
    QPushButton* btnCancel = nullptr;
};
