#include "keys/KeyRegister.h"

#include "keys/KeyTable.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <map>

namespace {

constexpr int NoApartment = 0;
constexpr qreal BodyPointSize = 10;
const QString SignatureLine = QStringLiteral("Potpis: ______");

// The keys of each apartment in the order given, apartments in ascending order, the keys
// without an apartment last.
std::vector<std::pair<int, QList<KeyRecord>>> apartments(const QList<KeyRecord>& rows)
{
    std::map<int, QList<KeyRecord>> byApartment;
    for (const KeyRecord& row : rows)
        byApartment[row.Group.value_or(NoApartment)].append(row);
    std::vector<std::pair<int, QList<KeyRecord>>> ordered;
    for (auto& [apartment, keys] : byApartment) {
        if (apartment != NoApartment)
            ordered.emplace_back(apartment, std::move(keys));
    }
    if (const auto none = byApartment.find(NoApartment); none != byApartment.end())
        ordered.emplace_back(NoApartment, std::move(none->second));
    return ordered;
}

QString apartmentHeading(int apartment)
{
    return apartment == NoApartment ? QStringLiteral("Bez stana")
                                    : QStringLiteral("Stan br. %1").arg(apartment);
}

QTextCharFormat textFormat(qreal pointSize, bool bold)
{
    QTextCharFormat format;
    format.setFontPointSize(pointSize);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    return format;
}

void insertHeading(QTextCursor& cursor, const QString& text, qreal pointSize, qreal topMargin)
{
    QTextBlockFormat block;
    block.setTopMargin(topMargin);
    block.setBottomMargin(4);
    cursor.insertBlock(block, textFormat(pointSize, true));
    cursor.insertText(text);
}

void insertKeys(QTextCursor& cursor, const QList<KeyRecord>& keys)
{
    QTextTableFormat format;
    format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    format.setCellPadding(3);
    format.setCellSpacing(0);
    format.setHeaderRowCount(1);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 25),
                                      QTextLength(QTextLength::PercentageLength, 32),
                                      QTextLength(QTextLength::PercentageLength, 12),
                                      QTextLength(QTextLength::PercentageLength, 31)});
    QTextTable* table = cursor.insertTable(int(keys.size()) + 1, 4, format);
    const KeyTable::ColumnTitles& columns = KeyTable::columnTitles();
    const QStringList titles = {columns[KeyTable::KeyIdColumn], columns[KeyTable::OwnerColumn],
                                columns[KeyTable::StatusColumn], QString()};
    const QTextCharFormat title = textFormat(BodyPointSize, true);
    const QTextCharFormat body = textFormat(BodyPointSize, false);
    for (int column = 0; column < titles.size(); ++column)
        table->cellAt(0, column).firstCursorPosition().insertText(titles[column], title);
    for (int row = 0; row < keys.size(); ++row) {
        const KeyRecord& key = keys[row];
        const QStringList cells = {key.KeyID, key.Owner,
                                   isActive(key) ? ActiveStatus : QStringLiteral("Neaktivan"),
                                   SignatureLine};
        for (int column = 0; column < cells.size(); ++column) {
            QTextCursor cell = table->cellAt(row + 1, column).firstCursorPosition();
            // An identifier is read digit by digit; its dashes must not break it over two lines.
            if (column == 0) {
                QTextBlockFormat unbroken;
                unbroken.setNonBreakableLines(true);
                cell.setBlockFormat(unbroken);
            }
            cell.insertText(cells[column], body);
        }
    }
    cursor.movePosition(QTextCursor::End);
}

QString registerTitle(const QString& identification)
{
    const QString title = QStringLiteral("Registar ključeva");
    return identification.isEmpty() ? title : title + QStringLiteral(" – ") + identification;
}

} // namespace

KeyRegister::KeyRegister(const QList<KeyRecord>& rows, const QString& identification, QDate date)
    : document_(std::make_unique<QTextDocument>()), title_(registerTitle(identification))
{
    QFont font;
    font.setPointSizeF(BodyPointSize);
    document_->setDefaultFont(font);
    document_->setMetaInformation(QTextDocument::DocumentTitle, title_);
    QTextCursor cursor(document_.get());
    cursor.setBlockCharFormat(textFormat(16, true));
    cursor.insertText(title_);
    cursor.insertBlock(QTextBlockFormat(), textFormat(BodyPointSize, false));
    cursor.insertText(QStringLiteral("Datum: ") + date.toString(QStringLiteral("dd.MM.yyyy.")));
    for (const auto& [apartment, keys] : apartments(rows)) {
        insertHeading(cursor, apartmentHeading(apartment), 12, 14);
        insertKeys(cursor, keys);
    }
}

KeyRegister::~KeyRegister() = default;

QString KeyRegister::footerText(int page, int pageCount)
{
    return QStringLiteral("Strana %1 od %2").arg(page).arg(pageCount);
}

void KeyRegister::print(QPagedPaintDevice& device) const
{
    // Laid out in a copy, in the device's own units, so that the register itself stays as it is.
    const std::unique_ptr<QTextDocument> pages(document_->clone());
    pages->documentLayout()->setPaintDevice(&device);
    QPainter painter(&device);
    QFont footerFont = pages->defaultFont();
    footerFont.setPointSizeF(BodyPointSize - 1);
    painter.setFont(footerFont);
    const qreal footerHeight = 2 * QFontMetricsF(footerFont, &device).height();
    const QSizeF body(device.width(), device.height() - footerHeight);
    pages->setPageSize(body);

    const int pageCount = pages->pageCount();
    for (int page = 0; page < pageCount; ++page) {
        if (page > 0)
            device.newPage();
        const QRectF shown(0, page * body.height(), body.width(), body.height());
        painter.save();
        painter.translate(0, -shown.top());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = shown;
        pages->documentLayout()->draw(&painter, context);
        painter.restore();
        painter.drawText(QRectF(0, body.height(), body.width(), footerHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, footerText(page + 1, pageCount));
    }
}

QByteArray KeyRegister::pdfBytes() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title_);
        writer.setCreator(QStringLiteral("ZELVO-40DX Device Menagement"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        print(writer);
    }
    return buffer.data();
}
