// The idle time after which the vault locks itself: its setting and its clock.
#include "session/IdleLock.h"
#include "session/SettingsRegistry.h"
#include "session/SettingsStore.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;

TEST(IdleLockSetting, MissingOrUnusableValuesReadAsTheDefault)
{
    struct Case
    {
        const char* stored; // nullptr: no value
        long minutes;
    };
    const Case cases[] = {{nullptr, 10}, {"0", 0},   {"25", 25},  {"1440", 1440},
                          {"1441", 10},  {"-3", 10}, {"ten", 10}, {"", 10}};
    for (const Case& c : cases)
    {
        SettingsStore settings;
        if (c.stored != nullptr)
            settings.Add("dblockidleminutes", c.stored);
        EXPECT_EQ(Setting::LockIdleMinutes.Get(settings), c.minutes) << (c.stored ? c.stored : "(none)");
    }
}

TEST(IdleLockSetting, StoredValuesAreClampedAndReplaceTheEarlierOne)
{
    SettingsStore settings;
    Setting::LockIdleMinutes.Set(5, settings);
    Setting::LockIdleMinutes.Set(99999, settings);
    EXPECT_EQ(settings.GetAll("dblockidleminutes").size(), 1u);
    EXPECT_EQ(Setting::LockIdleMinutes.Get(settings), Setting::LockIdleMinutes.Max());
    Setting::LockIdleMinutes.Set(-1, settings);
    EXPECT_EQ(Setting::LockIdleMinutes.Get(settings), 0);
}

TEST(IdleClock, IsDueOnceTheLimitPassedSinceTheLastInput)
{
    const IdleClock::Clock::time_point start{};
    IdleClock clock;
    clock.SetLimit(10s);
    clock.Input(start);
    EXPECT_FALSE(clock.Due(start + 9s));
    EXPECT_TRUE(clock.Due(start + 10s));
    // New input restarts the count: the limit now falls at 9 + 10 = 19 seconds, so second 10 is no
    // longer due.
    clock.Input(start + 9s);
    EXPECT_FALSE(clock.Due(start + 10s));
    EXPECT_TRUE(clock.Due(start + 19s));

    clock.SetLimit(0s);
    EXPECT_FALSE(clock.Due(start + 24h)) << "no limit: never";
}
} // namespace
