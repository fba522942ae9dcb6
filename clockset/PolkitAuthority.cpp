#include "clockset/PolkitAuthority.h"

#include <memory>
#include <polkit/polkit.h>

namespace clockset {

namespace {

struct GObjectUnref
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template<typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree
{
    void operator()(GError *error) const { g_error_free(error); }
};

} // namespace

platform::AuthorizationStatus checkSetTimeRight(const platform::AuthorizationExternalForm &form,
                                                std::string &detail)
{
    GError *rawError = nullptr;
    GObjectPtr<PolkitAuthority> authority(polkit_authority_get_sync(nullptr, &rawError));
    std::unique_ptr<GError, GErrorFree> error(rawError);
    if (!authority) {
        detail = error ? error->message : "polkit is not reachable";
        return platform::kAuthorizationInternal;
    }
    GObjectPtr<PolkitSubject> subject(polkit_unix_process_new_for_owner(
        gint(form.pid()), guint64(form.startTime()), gint(form.uid())));
    const std::string actionId(platform::kSetTimeActionId);
    rawError = nullptr;
    GObjectPtr<PolkitAuthorizationResult> result(polkit_authority_check_authorization_sync(
        authority.get(), subject.get(), actionId.c_str(), nullptr,
        POLKIT_CHECK_AUTHORIZATION_FLAGS_NONE, nullptr, &rawError));
    error.reset(rawError);
    if (!result) {
        detail = error ? error->message : "polkit gave no answer";
        return platform::kAuthorizationInternal;
    }
    if (polkit_authorization_result_get_is_authorized(result.get()))
        return platform::kAuthorizationSuccess;
    if (polkit_authorization_result_get_is_challenge(result.get())) {
        detail = "the right needs authentication that the caller has not obtained";
        return platform::kAuthorizationInteractionNotAllowed;
    }
    detail = "not authorized";
    return platform::kAuthorizationDenied;
}

} // namespace clockset
