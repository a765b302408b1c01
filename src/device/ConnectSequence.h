#pragma once

#include "keys/KeyTable.h"

#include <QString>

#include <optional>

class Link;
class SummaryTree;
struct DeviceSession;

// What only the main window does for a connect. The command-line tool connects with
// NullConnectView.
class ConnectView
{
public:
    enum class State
    {
        Disconnected,
        Connecting,
        Connected
    };

    virtual ~ConnectView() = default;

    virtual void setWindowEnabled(bool enabled) = 0;
    virtual void setProgress(int percent) = 0;
    // Enables the commands of a session state; for Connected the row commands follow the key
    // table's row count.
    virtual void setSessionState(State state) = 0;
    // Shows every node of the summary tree.
    virtual void expandTree() = 0;
    // The window's size handler.
    virtual void runSizeHandler() = 0;
    // The window lays itself out again: its width and the grid's height one pixel down and back.
    virtual void nudgeLayout() = 0;
};

class NullConnectView : public ConnectView
{
public:
    void setWindowEnabled(bool) override {}
    void setProgress(int) override {}
    void setSessionState(State) override {}
    void expandTree() override {}
    void runSizeHandler() override {}
    void nudgeLayout() override {}
};

inline const QString ForeignModelText =
    QStringLiteral("Ovaj program iskljucivo radi administraciju uredjaja ZELVO-40DX\r   i ne moze "
                   "se primenjivati na drugim uredjajima !!!");
inline const QString MissingIdentificationText = QStringLiteral(
    "Ne postoji IDENTIFIKACIJA uredjaja!!!\r\rPreporucujemo Vam da odmah upisete u uredjaj "
    "identifikaciono\rime. To moze biti npr. naziv lokacije gde je instaliran, ili slican\rnaziv "
    "koji bi asocirao o kojem je uredjaju rec.\r\rNedostatak identifikacije nece uticati na "
    "ispravan rad uredjaja,\rali je dobra praksa imati ga...");

// The way into every device function: reads the device's description, gets access authorised,
// reads master keys, settings and the whole key memory into the summary tree, the session and
// the key table. Messages go through the link's feedback.
class ConnectSequence
{
public:
    ConnectSequence(Link& link, SummaryTree& tree, DeviceSession& session, KeyTable& table,
                    ConnectView& view);

    // The Connect command's work. True when the session ends Connected; on any failure it ends
    // Disconnected through ConnectFailureExit.
    bool connect();
    // The Disconnect command's work: link closed, tree and key table emptied, progress at 0,
    // the grid's display resumed, Disconnected commands.
    void disconnect();

private:
    bool readDevice();
    bool readSettings();
    void addFixedNode(int index);
    void ConnectFailureExit();

    Link& link_;
    SummaryTree& tree_;
    DeviceSession& session_;
    KeyTable& table_;
    ConnectView& view_;
    // The grid's display of table changes is suspended while the key memory is read.
    std::optional<KeyTable::BulkChange> gridSuspension_;
};
