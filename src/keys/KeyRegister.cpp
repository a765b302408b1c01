#include "keys/KeyRegister.h"

#include "keys/KeyTable.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace {

constexpr int NoApartment = 0;
constexpr qreal BodyPointSize = 10;
constexpr qreal SignatureMinimumMm = 40;
// Narrower than this, an owner name breaks into more lines than a row should have.
constexpr qreal WrappedColumnMinimumMm = 20;
// A heading goes to the next page unless this many of its keys (or all, if it has fewer)
// fit below it.
constexpr int RowsKeptWithHeading = 2;
const QString SignatureLabel = QStringLiteral("Potpis: ");

int apartmentOf(const KeyRecord& row)
{
    return row.Group.value_or(NoApartment);
}

// Apartments in ascending order, the keys without an apartment last.
int apartmentRank(int apartment)
{
    return apartment == NoApartment ? INT_MAX : apartment;
}

QString registerTitle(const QString& identification)
{
    const QString title = QStringLiteral("Registar ključeva");
    return identification.isEmpty() ? title : title + QStringLiteral(" – ") + identification;
}

QFont registerFont(qreal pointSize, bool bold)
{
    QFont font;
    font.setPointSizeF(pointSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return font;
}

// A font with its measures on one paint device.
struct Face
{
    Face(const QFont& f, QPaintDevice* device) : font(f), metrics(f, device), device(device) {}

    QFont font;
    QFontMetricsF metrics;
    QPaintDevice* device;
};

// One line of text with its top left at the point; returns its height.
qreal placeLine(const Face& face, const QString& text, QPainter* painter, QPointF at)
{
    if (painter) {
        painter->setFont(face.font);
        painter->drawText(at + QPointF(0, face.metrics.ascent()), text);
    }
    return face.metrics.height();
}

// Lays text of the advance (its width on one line) out in lines of the width, breaking
// between words and, for a word wider than the line, inside it; draws it with its top left at
// the point when a painter is given. Returns its height. Most texts fit one line, which needs
// no line breaking.
qreal placeText(const Face& face, const QString& text, qreal advance, qreal width,
                QPainter* painter, QPointF at)
{
    if (advance <= width)
        return placeLine(face, text, painter, at);
    QTextLayout layout(text, face.font, face.device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (painter)
        layout.draw(painter, at);
    return height;
}

qreal placeText(const Face& face, const QString& text, qreal width, QPainter* painter = nullptr,
                QPointF at = {})
{
    return placeText(face, text, face.metrics.horizontalAdvance(text), width, painter, at);
}

// A cell's text and its width on one line; 0 for a text that always keeps to one line.
struct Cell
{
    QString text;
    qreal advance;
};

} // namespace

// The register on the pages of one paint device: the first pass measures the columns and rows
// and finds where each page begins, the second draws the pages, each in its own coordinates.
// Shaping text is what takes the time, so each text is measured once.
class RegisterLayout
{
public:
    RegisterLayout(const KeyRegister& content, QPaintDevice& device)
        : content_(content), device_(device), title_(registerFont(16, true), &device),
          heading_(registerFont(12, true), &device),
          bold_(registerFont(BodyPointSize, true), &device),
          body_(registerFont(BodyPointSize, false), &device),
          footer_(registerFont(BodyPointSize - 1, false), &device)
    {
    }

    bool paginate(QString* reason)
    {
        footerHeight_ = 2 * footer_.metrics.height();
        bodyHeight_ = device_.height() - footerHeight_;
        if (!measureColumns(reason))
            return false;
        measureRows();
        Position at{0, 0};
        pages_ = {at};
        while ((at = layPage(at, pages_.size() == 1)) != end()) {
            if (at == pages_.back() && pages_.size() > 1) {
                setReason(reason, QStringLiteral("Stranica je premala za registar ključeva: "
                                                 "ključ %1 ne staje na nju.")
                                      .arg(content_.rows_[content_.order_[at.row]].KeyID));
                return false;
            }
            pages_.push_back(at);
        }
        return true;
    }

    bool draw(QPagedPaintDevice& device, QString* reason) const
    {
        QPainter painter;
        if (!painter.begin(&device)) {
            setReason(reason, QStringLiteral("Registar ključeva ne može da se iscrta."));
            return false;
        }
        const int pageCount = int(pages_.size());
        for (int page = 0; page < pageCount; ++page) {
            if (page > 0 && !device.newPage()) {
                setReason(reason, QStringLiteral("Nova stranica registra ključeva ne može da "
                                                 "se započne."));
                return false;
            }
            layPage(pages_[page], page == 0, &painter);
            painter.setFont(footer_.font);
            painter.drawText(QRectF(0, bodyHeight_, device_.width(), footerHeight_),
                             Qt::AlignHCenter | Qt::AlignBottom,
                             KeyRegister::footerText(page + 1, pageCount));
        }
        return painter.end();
    }

private:
    // The next key to place: its block and its position in the register's order.
    struct Position
    {
        std::size_t block;
        int row;
        bool operator==(const Position&) const = default;
    };

    Position end() const { return {content_.blocks_.size(), int(content_.order_.size())}; }

    static void setReason(QString* reason, const QString& text)
    {
        if (reason)
            *reason = text;
    }

    qreal mm(qreal millimetres) const { return millimetres * device_.logicalDpiX() / 25.4; }
    qreal pt(qreal points) const { return points * device_.logicalDpiY() / 72; }
    qreal padding() const { return pt(3); }

    int columnCount() const { return content_.extra_ ? 5 : 4; }
    int signatureColumn() const { return columnCount() - 1; }
    // The owner and an extra column break into lines; the others keep to one.
    bool wraps(int column) const { return column == 1 || (column == 3 && content_.extra_); }

    QString cellText(int row, int column) const
    {
        const KeyRecord& key = content_.rows_[row];
        if (column == signatureColumn())
            return signature_;
        switch (column) {
        case 0:
            return key.KeyID;
        case 1:
            return key.Owner;
        case 2:
            return isActive(key) ? ActiveStatus : QStringLiteral("Neaktivan");
        default:
            return content_.extra_->texts.value(row);
        }
    }

    std::vector<Cell> rowCells(int row) const
    {
        std::vector<Cell> cells;
        for (int column = 0; column < columnCount(); ++column)
            cells.push_back({cellText(row, column), wraps(column) ? advances_[column][row] : 0});
        return cells;
    }

    std::vector<Cell> titleCells() const
    {
        const KeyTable::ColumnTitles& columns = KeyTable::columnTitles();
        QStringList titles = {columns[KeyTable::KeyIdColumn], columns[KeyTable::OwnerColumn],
                              columns[KeyTable::StatusColumn]};
        if (content_.extra_)
            titles.append(content_.extra_->title);
        titles.append(QString());
        std::vector<Cell> cells;
        for (const QString& title : titles)
            cells.push_back({title, bold_.metrics.horizontalAdvance(title)});
        return cells;
    }

    // The widest of the column's texts, its title included; the widths of a column that
    // breaks into lines are kept for its rows.
    qreal naturalWidth(int column)
    {
        qreal width = titles_[column].advance;
        if (column == 2) {
            width = std::max({width, body_.metrics.horizontalAdvance(ActiveStatus),
                              body_.metrics.horizontalAdvance(QStringLiteral("Neaktivan"))});
        } else {
            std::vector<float>& advances = advances_[column];
            for (int row = 0; row < content_.rows_.size(); ++row) {
                const qreal advance = body_.metrics.horizontalAdvance(cellText(row, column));
                if (wraps(column))
                    advances.push_back(float(advance));
                width = std::max(width, advance);
            }
        }
        return width + 2 * padding();
    }

    // Identifier and status take the width of their texts, the signature at least its label
    // and 40 mm of line; the owner (and an extra column) what their texts need of the rest,
    // shared when it is short, and the signature line takes what is left over.
    bool measureColumns(QString* reason)
    {
        const int signature = signatureColumn();
        titles_ = titleCells();
        widths_.assign(columnCount(), 0);
        advances_.assign(columnCount(), {});
        std::vector<std::pair<qreal, int>> wrapped; // natural width and column
        qreal free = device_.width();
        for (int column = 0; column < signature; ++column) {
            if (wraps(column)) {
                wrapped.emplace_back(naturalWidth(column), column);
            } else {
                widths_[column] = naturalWidth(column);
                free -= widths_[column];
            }
        }
        const qreal signatureMinimum =
            body_.metrics.horizontalAdvance(signatureText(0)) + 2 * padding();
        free -= signatureMinimum;
        if (free < qreal(wrapped.size()) * mm(WrappedColumnMinimumMm)) {
            setReason(reason, QStringLiteral("Stranica je preuska za kolone registra ključeva."));
            return false;
        }
        // The narrower texts first, so that what they leave of their share goes to the wider.
        std::sort(wrapped.begin(), wrapped.end());
        for (std::size_t i = 0; i < wrapped.size(); ++i) {
            const auto [width, column] = wrapped[i];
            widths_[column] = std::min(width, free / qreal(wrapped.size() - i));
            free -= widths_[column];
        }
        widths_[signature] = signatureMinimum + free;
        signature_ = signatureText(widths_[signature] - 2 * padding());
        return true;
    }

    // "Potpis: " and a line of underscores to the end of the column's width, at least 40 mm
    // of it.
    QString signatureText(qreal width) const
    {
        const qreal underscore = body_.metrics.horizontalAdvance(u'_');
        const qreal labelWidth = body_.metrics.horizontalAdvance(SignatureLabel);
        const int shortest = int(std::ceil(mm(SignatureMinimumMm) / underscore));
        const int fitting = int((width - labelWidth) / underscore);
        QString text = SignatureLabel + QString(std::max(shortest, fitting), u'_');
        while (text.size() > SignatureLabel.size() + shortest &&
               body_.metrics.horizontalAdvance(text) > width)
            text.chop(1);
        return text;
    }

    // Places one row of cells at the height; returns the row's height.
    qreal placeCells(const Face& face, const std::vector<Cell>& cells, qreal y,
                     QPainter* painter) const
    {
        qreal x = 0;
        qreal height = 0;
        for (std::size_t column = 0; column < cells.size(); ++column) {
            const QPointF at(x + padding(), y + padding());
            const Cell& cell = cells[column];
            height = std::max(height, placeText(face, cell.text, cell.advance,
                                                widths_[column] - 2 * padding(), painter, at));
            x += widths_[column];
        }
        return height + 2 * padding();
    }

    void measureRows()
    {
        heights_.resize(content_.order_.size());
        for (std::size_t i = 0; i < heights_.size(); ++i)
            heights_[i] = float(placeCells(body_, rowCells(content_.order_[i]), 0, nullptr));
        titlesHeight_ = placeCells(bold_, titles_, 0, nullptr);
    }

    // An apartment's heading and the column titles below it; returns the height they take.
    qreal placeHeading(int apartment, bool continued, qreal y, QPainter* painter) const
    {
        const qreal top = y > 0 ? pt(14) : 0;
        const qreal height =
            top +
            placeText(heading_, KeyRegister::apartmentHeading(apartment, continued),
                      device_.width(), painter, QPointF(0, y + top)) +
            pt(4);
        if (painter)
            placeCells(bold_, titles_, y + height, painter);
        return height + titlesHeight_;
    }

    qreal keptRowsHeight(const KeyRegister::Block& block) const
    {
        const int kept = std::min(block.end, block.first + RowsKeptWithHeading);
        return std::accumulate(heights_.begin() + block.first, heights_.begin() + kept, qreal(0));
    }

    qreal placeTitle(QPainter* painter) const
    {
        qreal y = placeText(title_, content_.title_, device_.width(), painter);
        y += placeText(body_, QStringLiteral("Datum: ") + content_.date_, device_.width(), painter,
                       QPointF(0, y));
        return y;
    }

    // Places what fits on one page from the position on; returns where the next page begins.
    Position layPage(Position at, bool first, QPainter* painter = nullptr) const
    {
        qreal y = first ? placeTitle(painter) : 0;
        const auto& blocks = content_.blocks_;
        if (at != end() && at.row > blocks[at.block].first)
            y += placeHeading(blocks[at.block].apartment, true, y, painter);
        for (; at.block < blocks.size(); ++at.block) {
            const KeyRegister::Block& block = blocks[at.block];
            if (at.row == block.first) {
                const qreal heading = placeHeading(block.apartment, false, y, nullptr);
                if (y + heading + keptRowsHeight(block) > bodyHeight_)
                    return at;
                y += placeHeading(block.apartment, false, y, painter);
            }
            for (; at.row < block.end; ++at.row) {
                const qreal height = heights_[at.row];
                if (y + height > bodyHeight_)
                    return at;
                if (painter)
                    placeCells(body_, rowCells(content_.order_[at.row]), y, painter);
                y += height;
            }
        }
        return at;
    }

    const KeyRegister& content_;
    QPaintDevice& device_;
    Face title_, heading_, bold_, body_, footer_;
    qreal footerHeight_ = 0;
    qreal bodyHeight_ = 0;
    std::vector<Cell> titles_;
    qreal titlesHeight_ = 0;
    std::vector<qreal> widths_;
    std::vector<std::vector<float>> advances_; // of each row's text, in a column that breaks
    QString signature_;
    std::vector<float> heights_;  // of each row, in the register's order
    std::vector<Position> pages_; // where each page begins
};

KeyRegister::KeyRegister(QList<KeyRecord> rows, const QString& identification, QDate date,
                         std::optional<Column> extra)
    : rows_(std::move(rows)), extra_(std::move(extra)), title_(registerTitle(identification)),
      date_(date.toString(QStringLiteral("dd.MM.yyyy."))), order_(rows_.size())
{
    std::iota(order_.begin(), order_.end(), 0);
    std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) {
        return apartmentRank(apartmentOf(rows_[a])) < apartmentRank(apartmentOf(rows_[b]));
    });
    for (int i = 0; i < int(order_.size()); ++i) {
        const int apartment = apartmentOf(rows_[order_[i]]);
        if (blocks_.empty() || apartmentRank(blocks_.back().apartment) != apartmentRank(apartment))
            blocks_.push_back({apartment, i, i});
        blocks_.back().end = i + 1;
    }
}

QString KeyRegister::footerText(int page, int pageCount)
{
    return QStringLiteral("Strana %1 od %2").arg(page).arg(pageCount);
}

QString KeyRegister::apartmentHeading(int apartment, bool continued)
{
    const QString heading = apartment == NoApartment ? QStringLiteral("Bez stana")
                                                     : QStringLiteral("Stan br. %1").arg(apartment);
    return continued ? heading + QStringLiteral(" (nastavak)") : heading;
}

bool KeyRegister::print(QPagedPaintDevice& device, QString* reason) const
{
    RegisterLayout layout(*this, device);
    return layout.paginate(reason) && layout.draw(device, reason);
}

std::optional<QByteArray> KeyRegister::pdfBytes(QString* reason) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title_);
        writer.setCreator(QStringLiteral("ZELVO-40DX Device Menagement"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        if (!print(writer, reason))
            return std::nullopt;
    }
    return buffer.data();
}
