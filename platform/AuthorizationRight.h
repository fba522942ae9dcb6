#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The one right Kairon asks for and Clockset tests. polkit action ids allow no
// spaces, so the action id is derived from the right's name; the installed
// .policy file carries the name itself in its description.
inline constexpr std::string_view kSetTimeRightName = "org.kairon.Kairon.Set The Time";
inline constexpr std::string_view kSetTimeActionId = "org.kairon.kairon.set-the-time";

// The polkit action id of a right: lower case, spaces as hyphens.
inline std::string actionIdForRight(std::string_view right)
{
    std::string id;
    for (char c : right)
        id += c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return id;
}

// Status codes of an authorization request, as the application's sheets and
// Clockset's messages report them.
using AuthorizationStatus = int32_t;
inline constexpr AuthorizationStatus kAuthorizationSuccess = 0;
inline constexpr AuthorizationStatus kAuthorizationInvalidRef = -60002;
inline constexpr AuthorizationStatus kAuthorizationDenied = -60005;
inline constexpr AuthorizationStatus kAuthorizationCanceled = -60006;
inline constexpr AuthorizationStatus kAuthorizationInteractionNotAllowed = -60007;
inline constexpr AuthorizationStatus kAuthorizationInternal = -60008;

} // namespace platform
