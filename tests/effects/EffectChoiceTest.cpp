#include "EffectCanvas.h"
#include "Effects.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

namespace {

TEST(EffectChoice, SettingsMapToEffects)
{
    TEffectRandom random(1);
    EXPECT_EQ(ChooseEffect(0, random), kOneStepCopyEffect);
    for (int k = 0; k < kEffectCount; ++k)
        EXPECT_EQ(ChooseEffect(200 + k, random), k);
    for (int unknown : {2, 199, 213, -1, INT_MIN, INT_MAX})
        EXPECT_EQ(ChooseEffect(unknown, random), kNoEffect) << unknown;
}

TEST(EffectChoice, FixedEffectsLeaveTheRandomSequenceAlone)
{
    TEffectRandom used(5), untouched(5);
    for (int setting : {0, 200, 212, 213})
        ChooseEffect(setting, used);
    EXPECT_EQ(used.Next(1000000), untouched.Next(1000000));
}

TEST(EffectChoice, RandomChoiceUsesAllThirteenAboutEqually)
{
    // A fixed seed keeps the test repeatable; the bound is loose enough that
    // any sound uniform generator passes and a skewed one does not.
    TEffectRandom random(20240601);
    const int pictures = 13000;
    std::array<int, kEffectCount> counts{};
    for (int i = 0; i < pictures; ++i) {
        const int number = ChooseEffect(1, random);
        ASSERT_GE(number, 0);
        ASSERT_LT(number, kEffectCount);
        ++counts[number];
    }
    const double expected = static_cast<double>(pictures) / kEffectCount;
    double chiSquare = 0;
    for (int count : counts) {
        EXPECT_GT(count, 0);
        chiSquare += (count - expected) * (count - expected) / expected;
    }
    // 12 degrees of freedom: 32.9 is the 0.1 % tail.
    EXPECT_LT(chiSquare, 32.9);
}

TEST(EffectRandom, StaysInRangeAndRepeatsWithItsSeed)
{
    TEffectRandom a(42), b(42);
    for (int n : {1, 2, 13, 641, 361, INT_MAX}) {
        for (int i = 0; i < 1000; ++i) {
            const int value = a.Next(n);
            ASSERT_GE(value, 0);
            ASSERT_LT(value, n);
            ASSERT_EQ(value, b.Next(n));
        }
    }
    EXPECT_EQ(a.Next(0), 0);
    EXPECT_EQ(a.Next(-5), 0);
}

TEST(EffectRandom, HasNoModuloBias)
{
    // For n = 1.5 × 2^30 a 32-bit draw taken modulo n lands below 2^30 half the
    // time; a uniform choice does so two thirds of the time.
    TEffectRandom random(9);
    const int n = 0x60000000;
    const int draws = 30000;
    int low = 0;
    for (int i = 0; i < draws; ++i)
        low += random.Next(n) < 0x40000000;
    EXPECT_NEAR(static_cast<double>(low) / draws, 2.0 / 3.0, 0.02);
}

}  // namespace
