#pragma once

#include "device/ConnectSequence.h"

class MainFormParts;

// The main window's part of the connect: its enabled state, the gauge, the command states,
// the tree's expansion and its layout.
class MainFormConnectView : public ConnectView
{
public:
    explicit MainFormConnectView(MainFormParts& window) : window_(window) {}

    void setWindowEnabled(bool enabled) override;
    void setProgress(int percent) override;
    void setSessionState(State state) override;
    void expandTree() override;
    void runSizeHandler() override;
    void nudgeLayout() override;

private:
    MainFormParts& window_;
};
