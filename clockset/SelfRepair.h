#pragma once

#include "platform/AuthorizationExternalForm.h"

namespace clockset {

// Absolute paths only: Clockset runs set-user-ID root with a cleared environment.
inline constexpr const char *kPkexecPath = "/usr/bin/pkexec";
inline constexpr const char *kSelfRepairArgument = "--self-repair";

// Not yet root: starts this executable as root through pkexec with the single
// argument "--self-repair", hands it the caller's form followed by the rest of
// standard input, and waits for it (pkexec authorizes its parent process and
// refuses to serve one that has gone). False when pkexec could not be started.
bool launchPrivilegedCopy(const platform::AuthorizationExternalForm::Bytes &form);

// The self-repair run: gives the running executable (never a path from the
// command line) to root, sets its set-user-ID bit and takes group and other
// write away. Prints the tool's messages; returns the exit status.
int repairOwnExecutable();

} // namespace clockset
