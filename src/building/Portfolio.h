#pragma once

#include "building/RegisterMerge.h"
#include "device/KeyComparison.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Every building of the data folder at once: each register of its "Zgrada" folder against the
// uploads the shared journal records, whoever made them.

struct EntranceOverview
{
    enum class Kind
    {
        InLine,
        Waiting,      // counts: what an apply would change
        NeverWritten, // no verified upload
        LostActive    // lostActive: lost keys its device still holds active
    };
    QString name;
    Kind kind = Kind::NeverWritten;
    KeyChangeCounts counts;
    QStringList lostActive;
    QDateTime lastAt; // the last verified upload, and who made it
    QString lastOperator;
    QString interruptedBy; // a later attempt did not finish: its operator (maybe empty)
    bool interrupted = false;
    QString detail; // why the last upload's table could not be read

    bool waits() const { return kind != Kind::InLine || interrupted; }
};

struct BuildingOverview
{
    QString name; // the register's file name without ".csv"
    QString path;
    QString error; // the register could not be read
    QList<EntranceOverview> entrances;
    QList<RegisterConflict> conflicts;

    bool waits() const;
};

QList<BuildingOverview> PortfolioOverview(const QString& dataFolder);

// "usklađen", "čeka: novih 1, obrisanih 0, izmenjenih 2", "nikad upisan", "izgubljen ključ još
// aktivan: ID"; an entrance never written whose later attempt did not finish is "prekinuto".
QString EntranceStateText(const EntranceOverview& entrance);
// "prekinuto, Marko" (or "prekinuto") after an attempt that did not finish; else empty.
QString InterruptedText(const EntranceOverview& entrance);
// "Bulevar 12 / Ulaz A: usklađen (poslednji upis 04.01.2027. 22:40, Marko)"
QString EntranceOverviewLine(const BuildingOverview& building, const EntranceOverview& entrance);
// "poslednji upis 04.01.2027. 22:40, Marko", or without the operator where none is known.
QString LastUploadText(const QDateTime& at, const QString& operatorName);
// "sukob: KEY, polje: ovde „a“ (Ana), druga strana „b“ (Marko)"
QString ConflictLine(const RegisterConflict& conflict);

struct PortfolioMatch
{
    QString building;
    QStringList fields; // building, key, owner, "stan N", its entrances' cells, note
};

// Keys of every register whose identifier or owner (the folded search rule) holds the text.
QList<PortfolioMatch> FindInPortfolio(const QString& dataFolder, const QString& text,
                                      QStringList* errors);
