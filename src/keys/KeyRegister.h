#pragma once

#include "keys/KeyRecord.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QTextDocument;

// The printed key register, for handing keys over: a title with the device's identification
// and the date, then one block per apartment in apartment order ("Stan br. N", the keys without
// an apartment last as "Bez stana"), each key with its identifier, owner, status and a line for
// the signature of the person who takes it. Every page has a footer with its number and the
// page count.
class KeyRegister
{
public:
    KeyRegister(const QList<KeyRecord>& rows, const QString& identification, QDate date);
    ~KeyRegister();

    // The register's text as it is laid out on the pages, without the footers.
    const QTextDocument& document() const { return *document_; }

    // Lays the register out on the device's pages and draws it there, page by page.
    void print(QPagedPaintDevice& device) const;

    // The register as a PDF file on A4 pages.
    QByteArray pdfBytes() const;

    // "Strana N od M".
    static QString footerText(int page, int pageCount);

private:
    std::unique_ptr<QTextDocument> document_;
    QString title_;
};
