#include "U_exif.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

namespace {

TEST(FormatFloat, GeneralFormatWithFifteenSignificantDigits)
{
    const struct {
        long double Value;
        const char* Text;
    } cases[] = {
        {0.0L, "0"},
        {-0.0L, "0"},
        {35.0L, "35"},
        {28.0L / 10, "2.8"},
        {10.0L / 3, "3.33333333333333"},
        {2.0L / 3, "0.666666666666667"},
        {-3.0L / 10, "-0.3"},
        {1234.5L, "1234.5"},
        {0.1L + 0.2L, "0.3"},
        {600.0L / 10, "60"},
        {999999999999999.0L, "999999999999999"},
        {999999999999999.5L, "1E15"},
        {1e15L, "1E15"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {1e20L, "1E20"},
        {-1e20L, "-1E20"},
        {0.00001L, "0.00001"},
        {0.0000125L, "0.0000125"},
        {0.0000099L, "9.9E-6"},
        {1.5e-6L, "1.5E-6"},
        {-1e-7L, "-1E-7"},
        {LDBL_MAX, "1.18973149535723E4932"},
        {LDBL_MIN, "3.36210314311209E-4932"},
        {std::numeric_limits<long double>::infinity(), "INF"},
        {-std::numeric_limits<long double>::infinity(), "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), "NAN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(c.Value), c.Text) << "for " << static_cast<double>(c.Value);
}

}  // namespace
