#pragma once

#include "device/ConnectSequence.h"

class MainWindowParts;

// The main window's part of the connect: its enabled state, the gauge, the command states,
// the tree's expansion and its layout.
class MainWindowConnectView : public ConnectView
{
public:
    explicit MainWindowConnectView(MainWindowParts& window) : window_(window) {}

    void setWindowEnabled(bool enabled) override;
    void setProgress(int percent) override;
    void setSessionState(State state) override;
    void expandTree() override;
    void runSizeHandler() override;
    void nudgeLayout() override;

private:
    MainWindowParts& window_;
};
