#pragma once

#include "gui/device/PasswordPrompt.h"

#include <optional>

// The modal password prompt of the connect: created once at program start and shown again for
// every request, its field emptied each time.
class TfrmModalGetPassword : public PasswordPromptForm
{
    Q_OBJECT

public:
    explicit TfrmModalGetPassword(QWidget* parent = nullptr);

    // The password as typed; no value after "Odustani", Esc or the close box.
    std::optional<QString> askPassword();

protected:
    void showEvent(QShowEvent* event) override;
};
