/*
 * Learns from the device whether access is granted and presents the password where it is asked
 * for. The connect goes through ReadAccessState() and SendPassword(), which close the link when an
 * exchange fails. AuthoriseAccess() works on a link that is already open and leaves it so, while
 * AuthoriseByPassword() and VerifyDeviceAccess() open and close it themselves.
 */
#include "device/Access.h"

#include "common/Feedback.h"
#include "device/Commands.h"
#include "device/mpusb.h"

namespace {

constexpr int PromptDelayMs = 1500;

} // namespace

int ReadAccessState(Link& link)
{
    int state = 0;
    if (!ExchangeAccessState(link, state)) {
        link.CloseLink();
        return -1;
    }
    return state;
}

int SendPassword(Link& link, const QString& password)
{
    bool accepted = false;
    if (!ExchangePassword(link, password, accepted)) {
        link.CloseLink();
        return -1;
    }
    if (!accepted) {
        link.feedback().warning(WrongPasswordText);
        return 0;
    }
    return 1;
}

bool AuthoriseAccess(Link& link)
{
    int state = 0;
    if (!ExchangeAccessState(link, state))
        return false;
    if (state == AccessState::PasswordExpected) {
        link.feedback().pause(PromptDelayMs);
        // The prompt's outcome is not awaited: the operation is given up, and access has to be
        // asked for anew afterwards.
        link.feedback().offerPasswordPrompt();
        return false;
    }
    if (state == AccessState::MasterKeyExpected) {
        link.feedback().warning(MasterKeyRequiredText);
        return false;
    }
    return true;
}

bool AuthoriseByPassword(Link& link, const QString& password)
{
    bool result = false;
    bool accepted = false;
    // Each step runs only if the one before it succeeded. A failed step leaves result false
    // without a message from here; only a refused password is warned about.
    if (link.CheckDevicePresent() && link.OpenLink(0) &&
        ExchangePassword(link, password, accepted)) {
        if (accepted)
            link.feedback().information(QStringLiteral("Autorizacija je uspesno izvrsena!"));
        else
            link.feedback().warning(WrongPasswordText);
        result = accepted;
    }
    link.CloseLink();
    return result;
}

bool VerifyDeviceAccess(Link& link)
{
    int state = 0;
    const bool result = link.CheckDevicePresent() && link.OpenLink(0) &&
                        ExchangeAccessState(link, state) && state >= AccessState::Authorised;
    link.CloseLink();
    return result;
}

// False does not tell whether the link is closed: a failed exchange has closed it, but a cancelled
// prompt or an expected master key leaves it open for the caller to deal with.
bool RunConnectAuthorisation(Link& link)
{
    const int state = ReadAccessState(link);
    if (state < 0)
        return false;
    if (state == AccessState::MasterKeyExpected) {
        link.feedback().warning(MasterKeyRequiredText);
        return false;
    }
    if (state >= AccessState::Authorised)
        return true;
    // Only state 0 gets this far. The loop ends with an accepted password, a cancelled prompt or a
    // failed exchange.
    for (;;) {
        const std::optional<QString> password = link.feedback().askPassword();
        if (!password)
            return false;
        switch (SendPassword(link, *password)) {
        case 1:
            link.feedback().beep();
            return true;
        case -1:
            return false;
        default:
            break; // wrong: ask again
        }
    }
}
