/*
 * Chains the three steps with &&, so a failed one skips the rest.
 */
#include "settings/AuthorisedLink.h"

#include "device/Access.h"
#include "device/Commands.h"
#include "device/mpusb.h"

bool OpenAuthorisedLink(Link& link)
{
    return link.ReopenLink(0) && CheckModelName(link, ExpectedModel) && AuthoriseAccess(link);
}
