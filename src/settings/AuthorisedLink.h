#pragma once

class Link;

// Opens the link to the first device, checks that it is the expected model and that access to
// it is authorised. The link is left for the caller to close, whatever the result; each step
// reports its own failure.
bool OpenAuthorisedLink(Link& link);
