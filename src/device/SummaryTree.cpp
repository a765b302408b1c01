/*
 * Keeps the summary's node texts in a flat list and turns device values into labelled lines. Nodes
 * are appended in index order, and a fixed table tells under which node each one hangs. The static
 * text functions only build strings; showSettings and RefreshKeyCount pass their results to
 * setText, which stores them and signals the change to the views.
 */
#include "device/SummaryTree.h"

namespace {

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString FormatDuration(int tenths)
{
    // A day has 864000 tenths; the smaller units are cut out of the same total by division and
    // remainder. 936125 tenths give 1 day, hour 26 % 24 = 2, minute 1560 % 60 = 0, second 93612 %
    // 60 = 12 and tenth 5: "1dan  02:00:12.500".
    const int days = tenths / 864000;
    QString text;
    if (days == 1)
        text = QStringLiteral("1dan  ");
    else if (days > 1)
        text = QString::number(days) + QStringLiteral("dana  ");
    return text + twoDigits((tenths / 36000) % 24) + QLatin1Char(':') +
           twoDigits((tenths / 600) % 60) + QLatin1Char(':') + twoDigits((tenths / 10) % 60) +
           QLatin1Char('.') + QString::number(tenths % 10) + QStringLiteral("00");
}

int SummaryTree::parentOf(int index)
{
    // The entry at a node's index is its parent: nodes 2 to 5 hang under 1, node 7 under 6, 11 to
    // 13 under 10. A parent's index is lower than its children's, so adding in index order has the
    // parent in place first.
    static constexpr int Parents[NodeCount] = {-1, 0, 1, 1, 1, 1, 0, 6, 0, 8, 0, 10, 10, 10, 0, 14};
    return index >= 0 && index < NodeCount ? Parents[index] : -1;
}

void SummaryTree::addNode(int index, const QString& text)
{
    // The text goes to the end of the list whatever the index says, so both must agree for the
    // signal to name the node just stored.
    Q_ASSERT(index == count());
    texts_ << text;
    emit nodeAdded(index);
}

void SummaryTree::setText(int index, const QString& text)
{
    // Lines refreshed before their node was added, or after clear(), are dropped without a signal.
    if (index < 0 || index >= count())
        return;
    // Stored before the signal, so that a directly connected view reading text(index) gets the new
    // text.
    texts_[index] = text;
    emit nodeChanged(index);
}

void SummaryTree::clear()
{
    texts_.clear();
    emit cleared();
}

QString SummaryTree::modelText(const QString& model)
{
    return QStringLiteral("Model:                           ") + model;
}

QString SummaryTree::capacityText(const QString& capacity)
{
    return QStringLiteral("Max. kljuceva:               ") + capacity;
}

QString SummaryTree::versionText(const QString& version)
{
    return QStringLiteral("Verzija:                          ") + version;
}

QString SummaryTree::identificationText(const QString& identification)
{
    return QLatin1Char('[') + identification + QLatin1Char(']');
}

QString SummaryTree::masterCountText(int activeMasters)
{
    return QStringLiteral("Aktivnih master ključeva:         ") + QString::number(activeMasters);
}

QString SummaryTree::modeWords(int mode)
{
    if (mode == OperatingSettings::OnOff)
        return QStringLiteral("On/Off");
    if (mode == OperatingSettings::Impulse)
        return QStringLiteral("Impulsni");
    // Any other mode value ends up with this wording too, not only one defined mode.
    return QStringLiteral("Impulsni sa prekidom");
}

QString SummaryTree::lockOnValue(const OperatingSettings& settings)
{
    // In this mode the line keeps its label with nothing behind it, whatever LockOnTime holds.
    return settings.Mode == OperatingSettings::OnOff ? QString()
                                                     : FormatDuration(settings.LockOnTime);
}

QString SummaryTree::modeText(int mode)
{
    return QStringLiteral("Nacin rada:                   ") + modeWords(mode);
}

QString SummaryTree::lockOnText(const OperatingSettings& settings)
{
    return QStringLiteral("Vreme ukljucenosti:       ") + lockOnValue(settings);
}

QString SummaryTree::pauseText(const OperatingSettings& settings)
{
    return QStringLiteral("Zastitna pauza:             ") +
           FormatDuration(settings.ProtectivePause);
}

QString SummaryTree::keyCountText(int rows)
{
    return QStringLiteral("Ključeva u listi:              ") + QString::number(rows);
}

QString SummaryTree::fixedText(int index)
{
    switch (index) {
    case Root:
        return QStringLiteral("ZELVO");
    case DeviceHeading:
        return QStringLiteral("Uredjaj:");
    case Serial:
        return QStringLiteral("SN:                               xxxxx");
    case IdentificationHeading:
        return QStringLiteral("Identifikacija:");
    case SecurityHeading:
        return QStringLiteral("Bezbednost:");
    case SettingsHeading:
        return QStringLiteral("Podesavanja:");
    case KeysHeading:
        return QStringLiteral("Ključevi i vlasnici:");
    // Nodes whose text depends on device data have no fixed text and give an empty string.
    default:
        return {};
    }
}

void SummaryTree::showSettings(const OperatingSettings& settings)
{
    setText(ModeLine, modeText(settings.Mode));
    setText(LockOnLine, lockOnText(settings));
    setText(PauseLine, pauseText(settings));
}

void RefreshKeyCount(SummaryTree& tree, int rows)
{
    tree.setText(SummaryTree::KeyCount, SummaryTree::keyCountText(rows));
}
