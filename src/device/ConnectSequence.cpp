/*
 * Runs a connect as one fixed chain of device reads, each storing its result in the session and
 * the summary tree before the next begins, with the key memory last. The first failing step ends
 * the chain, and connect() then goes through ConnectFailureExit and disconnect(), which empty the
 * tree and the key table. Session fields already written keep their new values after a failure,
 * since nothing here resets them.
 */
#include "device/ConnectSequence.h"

#include "common/Feedback.h"
#include "device/Access.h"
#include "device/Commands.h"
#include "device/DeviceSession.h"
#include "device/KeyMemory.h"
#include "device/MasterKeys.h"
#include "device/SummaryTree.h"
#include "device/mpusb.h"

ConnectSequence::ConnectSequence(Link& link, SummaryTree& tree, DeviceSession& session,
                                 KeyTable& table, ConnectView& view)
    : link_(link), tree_(tree), session_(session), table_(table), view_(view)
{
}

bool ConnectSequence::connect()
{
    // Events are processed during the reads, so the window is disabled first to keep operator
    // input out of a half-finished connect.
    view_.setWindowEnabled(false);
    tree_.clear();
    view_.setProgress(0);
    view_.setSessionState(ConnectView::State::Connecting);
    if (!readDevice()) {
        ConnectFailureExit();
        return false;
    }
    view_.setWindowEnabled(true);
    // Must follow readDevice(): the row commands of Connected depend on the row count, which is
    // final only now.
    view_.setSessionState(ConnectView::State::Connected);
    table_.first();
    view_.nudgeLayout();
    link_.feedback().beep();
    return true;
}

void ConnectSequence::disconnect()
{
    link_.CloseLink();
    tree_.clear();
    view_.setProgress(0);
    table_.clear();
    // Still engaged only if the key memory read failed. Resuming after the clear keeps the partly
    // read rows from being displayed.
    gridSuspension_.reset();
    view_.setSessionState(ConnectView::State::Disconnected);
}

void ConnectSequence::ConnectFailureExit()
{
    // The failed step's own messages have been shown; the beep follows them.
    link_.feedback().beep();
    // The Disconnected commands are in place before the window accepts input again.
    disconnect();
    view_.setWindowEnabled(true);
}

void ConnectSequence::addFixedNode(int index)
{
    tree_.addNode(index, SummaryTree::fixedText(index));
}

// The reads of the connect in their order; false at the first that fails, after its messages.
bool ConnectSequence::readDevice()
{
    Feedback& feedback = link_.feedback();
    if (!link_.ReopenLink(0) || !ReadModelName(link_, session_.ModelName))
        return false;
    addFixedNode(SummaryTree::Root);
    addFixedNode(SummaryTree::DeviceHeading);
    tree_.addNode(SummaryTree::Model, SummaryTree::modelText(session_.ModelName));
    view_.expandTree();
    // The tree still shows the model that was read while the message is up; disconnect() empties
    // it afterwards.
    if (session_.ModelName != ExpectedModel) {
        feedback.message(ForeignModelText);
        return false;
    }

    int capacity = 0;
    if (!ReadKeyCapacity(link_, capacity))
        return false;
    session_.KeyCapacity = QString::number(capacity);
    tree_.addNode(SummaryTree::Capacity, SummaryTree::capacityText(session_.KeyCapacity));
    if (!ReadFirmwareVersion(link_, session_.FirmwareVersion))
        return false;
    tree_.addNode(SummaryTree::Version, SummaryTree::versionText(session_.FirmwareVersion));
    addFixedNode(SummaryTree::Serial);
    if (!ReadIdentification(link_, session_.Identification))
        return false;
    addFixedNode(SummaryTree::IdentificationHeading);
    tree_.addNode(SummaryTree::Identification,
                  SummaryTree::identificationText(session_.Identification));
    view_.expandTree();
    feedback.processEvents();

    if (!RunConnectAuthorisation(link_))
        return false;
    addFixedNode(SummaryTree::SecurityHeading);
    QString masters;
    if (!ReadMasters(link_, masters))
        return false;
    session_.MasterKeys = ActiveMastersFromDigits(masters);
    tree_.addNode(SummaryTree::MasterCount,
                  SummaryTree::masterCountText(int(session_.MasterKeys.size())));
    if (session_.Identification.isEmpty())
        feedback.warning(MissingIdentificationText);
    addFixedNode(SummaryTree::SettingsHeading);

    if (!readSettings())
        return false;
    tree_.addNode(SummaryTree::ModeLine, SummaryTree::modeText(session_.Settings.Mode));
    tree_.addNode(SummaryTree::LockOnLine, SummaryTree::lockOnText(session_.Settings));
    tree_.addNode(SummaryTree::PauseLine, SummaryTree::pauseText(session_.Settings));
    view_.expandTree();

    addFixedNode(SummaryTree::KeysHeading);
    view_.expandTree();
    view_.runSizeHandler();
    // ReadKeyMemory appends, so rows left from an earlier connect would otherwise stay in front of
    // the new ones. Processing events before the suspension lets the grid show itself empty.
    table_.clear();
    feedback.processEvents();
    // On a failed read this stays engaged, and disconnect() releases it.
    gridSuspension_.emplace(table_);
    if (!ReadKeyMemory(link_, table_, [this](int percent) { view_.setProgress(percent); }))
        return false;
    tree_.addNode(SummaryTree::KeyCount, SummaryTree::keyCountText(table_.rowCount()));
    view_.expandTree();
    gridSuspension_.reset();
    session_.ConnectedKeys = table_.records();
    view_.setProgress(0);
    // A connected session holds no open link; Connected describes the data that was read.
    link_.CloseLink();
    return true;
}

// The settings are read over a freshly opened link.
bool ConnectSequence::readSettings()
{
    // Locals take the values, so a failed read leaves the session's previous settings whole.
    int mode = 0;
    int lockOnTime = 0;
    int protectivePause = 0;
    if (!link_.CheckDevicePresent() || !link_.OpenLink(0) ||
        !ReadSettings(link_, mode, lockOnTime, protectivePause))
        return false;
    session_.Settings = OperatingSettings{mode, lockOnTime, protectivePause};
    return true;
}
