#pragma once

#include "platform/AuthorizationExternalForm.h"
#include "platform/AuthorizationRight.h"

#include <string>

namespace clockset {

// Asks polkit, allowing no user interaction, whether the process named by the
// form holds the right to set the time. The subject is built from the user id
// the form carries (as pkexec does), never from /proc of that process.
// kAuthorizationSuccess, kAuthorizationDenied, kAuthorizationInteractionNotAllowed
// (the right needs a password the application did not obtain) or
// kAuthorizationInternal (polkit unreachable; detail says why).
platform::AuthorizationStatus checkSetTimeRight(const platform::AuthorizationExternalForm &form,
                                                std::string &detail);

} // namespace clockset
