/*
 * Lets code that needs a Feedback run with nobody there to answer: each call returns at once,
 * keeps no state and declines whatever it is asked, so no box can block the run.
 */
#pragma once

#include "common/Feedback.h"

// Feedback that shows nothing and answers No and Cancel; for benchmarks and fixtures.
class SilentFeedback : public Feedback
{
public:
    void show(Box, const QString&) override {}
    bool confirm(Box, const QString&) override { return false; }
    std::optional<int> choose(Box, const QString&, const QStringList&) override
    {
        return std::nullopt;
    }
    void beep() override {}
    std::optional<QString> askPassword() override { return std::nullopt; }
    void offerPasswordPrompt() override {}
    // An empty name counts as a cancelled dialog.
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    void processEvents() override {}
    void pause(int) override {}
};
