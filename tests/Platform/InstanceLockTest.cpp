/*
 * Checks that a folder's lock has one holder at a time, told apart from a folder where no lock can
 * be made. Locks are taken by constructing the object and released by destroying it.
 */
#include "Platform/InstanceLock.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

using Platform::InstanceLock;

TEST(InstanceLock, OneHolderPerFolderUntilItLetsGo) {
    TempFolder folder, other;
    // Held by pointer so that it can be released in the middle of the test.
    auto first = std::make_unique<InstanceLock>(folder.Path());
    ASSERT_EQ(first->Result(), InstanceLock::Outcome::Held) << first->Error();
    {
        // A second open of the file is refused like another process would be, and told who holds it.
        InstanceLock second(folder.Path());
        EXPECT_EQ(second.Result(), InstanceLock::Outcome::HeldByOther);
        EXPECT_EQ(second.Holder(), ::getpid());
        // A temporary lock, gone again at the end of the statement. Another folder is not affected
        // by the first lock.
        EXPECT_EQ(InstanceLock(other.Path()).Result(), InstanceLock::Outcome::Held);
    }
    first.reset();
    EXPECT_EQ(InstanceLock(folder.Path()).Result(), InstanceLock::Outcome::Held);
}

TEST(InstanceLock, AFolderThatCannotHoldTheFileIsUnavailableNotHeld) {
    TempFolder folder;
    const InstanceLock lock(folder / "missing");
    EXPECT_EQ(lock.Result(), InstanceLock::Outcome::Unavailable);
    EXPECT_FALSE(lock.Error().empty());
}
