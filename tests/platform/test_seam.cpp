/*
 * Checks that an Override puts back, at the end of its scope, whatever the seam held when it
 * began.
 */
#include "platform/seam.h"

#include <gtest/gtest.h>

#include <functional>

using trelon::Seam;

TEST(Seam, AnOverridePutsBackWhatWasThereEvenWhenNested) {
    Seam<std::function<int()>> seam;
    EXPECT_FALSE(seam.get());
    seam.set([] { return 1; });
    {
        const Seam<std::function<int()>>::Override outer(seam, [] { return 2; });
        EXPECT_EQ(seam.get()(), 2);
        {
            // An empty override hides the outer function instead of falling through to it.
            const Seam<std::function<int()>>::Override inner(seam, {});
            EXPECT_FALSE(seam.get());
            seam.set([] { return 3; });  // a test may set again inside
        }
        EXPECT_EQ(seam.get()(), 2);
    }
    EXPECT_EQ(seam.get()(), 1);
    // set() returns the function it replaces.
    const auto previous = seam.set({});
    EXPECT_EQ(previous(), 1);
}
