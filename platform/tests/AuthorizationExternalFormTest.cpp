#include "platform/AuthorizationExternalForm.h"
#include "platform/ProcessIdentity.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::AuthorizationExternalForm;

namespace {

TEST(AuthorizationExternalForm, RoundTripsThroughItsThirtyTwoBytes)
{
    const AuthorizationExternalForm form(4242, 123456789012ULL, 1001);
    const auto bytes = form.bytes();
    ASSERT_EQ(bytes.size(), 32u);
    const auto back = AuthorizationExternalForm::fromBytes(bytes.data(), bytes.size());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pid(), 4242);
    EXPECT_EQ(back->startTime(), 123456789012ULL);
    EXPECT_EQ(back->uid(), 1001u);
}

TEST(AuthorizationExternalForm, RefusesAnythingButOneWellFormedForm)
{
    const auto good = AuthorizationExternalForm(4242, 77, 1001).bytes();
    struct Case
    {
        const char *what;
        size_t size;
        size_t corruptAt; // 32: none
    } cases[] = {
        { "short", 31, 32 },
        { "long", 32, 32 },
        { "magic", 32, 0 },
        { "padding", 32, 31 },
    };
    for (const Case &c : cases) {
        uint8_t buffer[33] = {};
        std::copy(good.begin(), good.end(), buffer);
        if (c.corruptAt < 32)
            buffer[c.corruptAt] ^= 0x5a;
        const size_t size = std::string_view(c.what) == "long" ? 33 : c.size;
        EXPECT_FALSE(AuthorizationExternalForm::fromBytes(buffer, size)) << c.what;
    }
    EXPECT_FALSE(AuthorizationExternalForm::fromBytes(nullptr, 32));
    EXPECT_FALSE(AuthorizationExternalForm::fromBytes(
        AuthorizationExternalForm(0, 1, 2).bytes().data(), 32));
}

TEST(AuthorizationExternalForm, NamesThisProcessAndNoReusedOrDeadOne)
{
    const auto self = AuthorizationExternalForm::forCurrentProcess();
    ASSERT_TRUE(self);
    EXPECT_EQ(self->pid(), ::getpid());
    EXPECT_EQ(self->uid(), ::getuid());
    EXPECT_TRUE(self->namesLiveProcess());
    EXPECT_EQ(platform::ProcessIdentity::of(::getpid())->parent, ::getppid());

    // Same id, another start time: a process that reuses the id.
    EXPECT_FALSE(AuthorizationExternalForm(self->pid(), self->startTime() + 1, self->uid())
                     .namesLiveProcess());

    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    const auto identity = platform::ProcessIdentity::of(child);
    ::waitpid(child, nullptr, 0);
    ASSERT_TRUE(identity);
    EXPECT_FALSE(
        AuthorizationExternalForm(child, identity->startTime, ::getuid()).namesLiveProcess());
}

} // namespace
