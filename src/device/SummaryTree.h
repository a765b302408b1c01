#pragma once

#include "device/DeviceSession.h"

#include <QObject>
#include <QStringList>

// A time in tenths of a second as [days]HH:MM:SS.T00.
QString FormatDuration(int tenths);

// The sixteen-node device summary shown in the main window's tree. Nodes are addressed by
// their absolute (depth-first) index and added in index order; views follow the signals.
class SummaryTree : public QObject
{
    Q_OBJECT

public:
    enum Node : int
    {
        Root = 0,
        DeviceHeading = 1,
        Model = 2,
        Capacity = 3,
        Version = 4,
        Serial = 5,
        IdentificationHeading = 6,
        Identification = 7,
        SecurityHeading = 8,
        MasterCount = 9,
        SettingsHeading = 10,
        ModeLine = 11,
        LockOnLine = 12,
        PauseLine = 13,
        KeysHeading = 14,
        KeyCount = 15,
        NodeCount = 16,
    };

    using QObject::QObject;

    // The parent of a node, -1 for the root.
    static int parentOf(int index);

    // Adds the next node; index must equal count().
    void addNode(int index, const QString& text);
    void setText(int index, const QString& text);
    QString text(int index) const { return texts_.value(index); }
    int count() const { return int(texts_.size()); }
    void clear();

    // Node texts.
    static QString modelText(const QString& model);
    static QString capacityText(const QString& capacity);
    static QString versionText(const QString& version);
    static QString identificationText(const QString& identification);
    static QString masterCountText(int activeMasters);
    static QString modeText(int mode);
    // The settings lines' values without their labels.
    static QString modeWords(int mode);
    static QString lockOnValue(const OperatingSettings& settings); // nothing in mode 0
    static QString lockOnText(const OperatingSettings& settings);
    static QString pauseText(const OperatingSettings& settings);
    static QString keyCountText(int rows);
    static QString fixedText(int index); // headings and the serial line

    // Rewrites nodes 11 to 13, in this order.
    void showSettings(const OperatingSettings& settings);

signals:
    void nodeAdded(int index);
    void nodeChanged(int index);
    void cleared();

private:
    QStringList texts_;
};

// Rewrites the key count line after the key table's row count changed.
void RefreshKeyCount(SummaryTree& tree, int rows);
