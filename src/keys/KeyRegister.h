#pragma once

#include "keys/KeyRecord.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QPagedPaintDevice;

// The printed key register, for handing keys over: a title with the device's identification
// and the date, then one block per apartment in apartment order ("Stan br. N", the keys without
// an apartment last as "Bez stana"), each key with its identifier, owner, status and a line for
// the signature of the person who takes it. Every page has a footer with its number and the
// page count.
//
// The register is laid out page by page here, each page in its own coordinates, so that a
// list of any length up to the row cap prints whole: a page that begins inside an apartment
// repeats the apartment's heading as "(nastavak)" and the column titles, and a heading is
// never left at the foot of a page without its first keys.
class KeyRegister
{
public:
    // A column after the status, such as the entrances where a key is active: its title and
    // one text per row, in the order of the rows given.
    struct Column
    {
        QString title;
        QStringList texts;
    };

    KeyRegister(QList<KeyRecord> rows, const QString& identification, QDate date,
                std::optional<Column> extra = std::nullopt);

    // "Registar ključeva – <identification>".
    const QString& title() const { return title_; }

    // Lays the register out on the device's pages and draws it there, page by page. Returns
    // false with the reason when it does not fit the pages or cannot be drawn on the device.
    bool print(QPagedPaintDevice& device, QString* reason = nullptr) const;

    // The register as a PDF file on A4 pages; no value, with the reason, when it cannot be
    // laid out.
    std::optional<QByteArray> pdfBytes(QString* reason = nullptr) const;

    // "Strana N od M".
    static QString footerText(int page, int pageCount);

    // What a block of keys starts with: "Stan br. N" or "Bez stana", with " (nastavak)" on a
    // page that begins inside the block.
    static QString apartmentHeading(int apartment, bool continued);

private:
    friend class RegisterLayout;

    // The keys of one apartment: positions in order_.
    struct Block
    {
        int apartment;
        int first;
        int end;
    };

    QList<KeyRecord> rows_;
    std::optional<Column> extra_;
    QString title_;
    QString date_;
    std::vector<int> order_; // row indexes, apartment by apartment
    std::vector<Block> blocks_;
};
