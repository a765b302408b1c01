#include "gui/device/SummaryTreeFit.h"

#include "device/Commands.h"
#include "device/SummaryTree.h"
#include "keys/KeyRecord.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QTreeWidget>

namespace {

constexpr int IdentificationLength = 31;
constexpr int LongestTime = 0xFFFFFF; // the 24 bits of a time on the device: 19 days and more
constexpr qreal SmallestPointSize = 6.0;

// An identification of the font's widest printable character that a device text can hold
// (one byte), measured as a whole text so that fractional widths add up as they are drawn.
// Shaping a whole text costs far more than one character's advance, so only the characters
// within a pixel of the widest advance are measured whole: one a pixel narrower falls 31
// pixels behind over the text, more than kerning between its copies makes up.
QString widestIdentification(const QFontMetrics& metrics)
{
    constexpr qreal Closeness = 1.0;
    const QFontMetricsF advances(metrics);
    QList<std::pair<QChar, qreal>> characters;
    qreal widestAdvance = 0;
    for (char16_t code = 0x20; code <= 0xFF; ++code) {
        if (code >= 0x7F && code < 0xA0)
            continue;
        characters.append({QChar(code), advances.horizontalAdvance(QChar(code))});
        widestAdvance = qMax(widestAdvance, characters.back().second);
    }
    QString widest(IdentificationLength, QLatin1Char('W'));
    int widestWidth = metrics.horizontalAdvance(widest);
    for (const auto& [character, advance] : characters) {
        if (advance < widestAdvance - Closeness)
            continue;
        const QString text(IdentificationLength, character);
        if (const int width = metrics.horizontalAdvance(text); width > widestWidth) {
            widest = text;
            widestWidth = width;
        }
    }
    return widest;
}

// The column width that the tree asks for to show the widest summary: each level's
// indentation and the item's margins included. The tree holds that summary for the measure.
int widestNodeWidth(QTreeWidget& tree)
{
    const QStringList texts = WidestSummaryTexts(tree.fontMetrics());
    QList<QTreeWidgetItem*> nodes;
    for (int index = 0; index < texts.size(); ++index) {
        const int parent = SummaryTree::parentOf(index);
        nodes << (parent < 0 ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(nodes[parent]));
        nodes.back()->setText(0, texts[index]);
    }
    tree.expandAll();
    tree.resizeColumnToContents(0);
    const int width = tree.columnWidth(0);
    tree.clear();
    return width;
}

} // namespace

QStringList WidestSummaryTexts(const QFontMetrics& metrics)
{
    const OperatingSettings longest{OperatingSettings::ImpulseCancellable, LongestTime,
                                    LongestTime};
    QStringList texts;
    for (int index = 0; index < SummaryTree::NodeCount; ++index) {
        switch (index) {
        case SummaryTree::Model:
            texts << SummaryTree::modelText(ExpectedModel);
            break;
        case SummaryTree::Capacity:
            texts << SummaryTree::capacityText(QStringLiteral("65535"));
            break;
        case SummaryTree::Version:
            texts << SummaryTree::versionText(QStringLiteral("255.255"));
            break;
        case SummaryTree::Identification:
            texts << SummaryTree::identificationText(widestIdentification(metrics));
            break;
        case SummaryTree::MasterCount:
            texts << SummaryTree::masterCountText(3);
            break;
        case SummaryTree::ModeLine:
            texts << SummaryTree::modeText(longest.Mode);
            break;
        case SummaryTree::LockOnLine:
            texts << SummaryTree::lockOnText(longest);
            break;
        case SummaryTree::PauseLine:
            texts << SummaryTree::pauseText(longest);
            break;
        case SummaryTree::KeyCount:
            texts << SummaryTree::keyCountText(KeyTableCapacity);
            break;
        default:
            texts << SummaryTree::fixedText(index);
            break;
        }
    }
    return texts;
}

void FitSummaryTree(QTreeWidget& tree, int smallestWidth, int largestWidth)
{
    const int frame = 2 * tree.frameWidth();
    int width = widestNodeWidth(tree) + frame;
    // Half a point smaller at a time: the indentation keeps its width and text widths do not
    // scale evenly with the size, so no single scaled size is sure to fit.
    QFont font = tree.font();
    qreal pointSize = QFontInfo(font).pointSizeF();
    while (width > largestWidth && pointSize > SmallestPointSize) {
        pointSize = qMax(SmallestPointSize, pointSize - 0.5);
        font.setPointSizeF(pointSize);
        tree.setFont(font);
        width = widestNodeWidth(tree) + frame;
    }
    tree.setFixedWidth(qBound(smallestWidth, width, largestWidth));
}
