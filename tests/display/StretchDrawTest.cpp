#include "Geometry.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include <vector>

namespace {

constexpr QRgb Background = 0xFF123456;

// A source whose every pixel names its own position: blue is the column,
// green the row.
QImage PositionImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(0x80, y, x));
    return image;
}

int SourceColumn(QRgb pixel)
{
    return qBlue(pixel);
}
int SourceRow(QRgb pixel)
{
    return qGreen(pixel);
}

// Readable test names from a case's description.
template <class TCase>
std::string CaseName(const testing::TestParamInfo<TCase>& info)
{
    std::string name;
    for (const char* p = info.param.Name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

struct TMappingCase {
    const char* Name;
    int SourceSize;
    int TargetSize;
    std::vector<int> Taken;  // the source column (or row) of each target one
};

void PrintTo(const TMappingCase& c, std::ostream* out)
{
    *out << c.Name;
}

// Target pixel d takes source pixel d * source div target: enlarging repeats
// the earlier pixels first, reducing drops all but the first of each run.
const TMappingCase MappingCases[] = {
    {"same size", 4, 4, {0, 1, 2, 3}},
    {"enlarge 2 to 5", 2, 5, {0, 0, 0, 1, 1}},
    {"enlarge 3 to 7", 3, 7, {0, 0, 0, 1, 1, 2, 2}},
    {"reduce 5 to 2", 5, 2, {0, 2}},
    {"reduce 10 to 4", 10, 4, {0, 2, 5, 7}},
    {"reduce to one", 9, 1, {0}},
};

class StretchMappingTest : public testing::TestWithParam<TMappingCase> {};

TEST_P(StretchMappingTest, ColumnsTakeTheirSourceColumn)
{
    const TMappingCase& c = GetParam();
    QImage dst(c.TargetSize + 4, 3, QImage::Format_RGB32);
    dst.fill(Background);
    StretchDraw(dst, {2, 1, 2 + c.TargetSize, 2}, PositionImage(c.SourceSize, 1));
    std::vector<int> taken;
    for (int x = 2; x < 2 + c.TargetSize; ++x)
        taken.push_back(SourceColumn(dst.pixel(x, 1)));
    EXPECT_EQ(taken, c.Taken) << c.Name;
    EXPECT_EQ(dst.pixel(1, 1), Background);
    EXPECT_EQ(dst.pixel(2 + c.TargetSize, 1), Background);
    EXPECT_EQ(dst.pixel(2, 0), Background);
    EXPECT_EQ(dst.pixel(2, 2), Background);
}

TEST_P(StretchMappingTest, RowsTakeTheirSourceRow)
{
    const TMappingCase& c = GetParam();
    QImage dst(3, c.TargetSize + 4, QImage::Format_RGB32);
    dst.fill(Background);
    StretchDraw(dst, {1, 2, 2, 2 + c.TargetSize}, PositionImage(1, c.SourceSize));
    std::vector<int> taken;
    for (int y = 2; y < 2 + c.TargetSize; ++y)
        taken.push_back(SourceRow(dst.pixel(1, y)));
    EXPECT_EQ(taken, c.Taken) << c.Name;
    EXPECT_EQ(dst.pixel(1, 1), Background);
    EXPECT_EQ(dst.pixel(1, 2 + c.TargetSize), Background);
}

INSTANTIATE_TEST_SUITE_P(Cases, StretchMappingTest, testing::ValuesIn(MappingCases), CaseName<TMappingCase>);

TEST(StretchDrawTest, ClippedTargetKeepsTheMappingOfTheWholeRectangle)
{
    // 4 x 4 stretched to 8 x 8 at (-4, -4): only its bottom-right quarter
    // lands on the 6 x 6 destination, and that quarter shows source pixels
    // 2 and 3 in each direction, each twice.
    QImage dst(6, 6, QImage::Format_RGB32);
    dst.fill(Background);
    StretchDraw(dst, {-4, -4, 4, 4}, PositionImage(4, 4));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const QRgb pixel = dst.pixel(x, y);
            if (x < 4 && y < 4) {
                EXPECT_EQ(SourceColumn(pixel), 2 + x / 2) << x << ", " << y;
                EXPECT_EQ(SourceRow(pixel), 2 + y / 2) << x << ", " << y;
            } else {
                EXPECT_EQ(pixel, Background) << x << ", " << y;
            }
        }
}

TEST(StretchDrawTest, TargetBeyondTheRightAndBottomIsCut)
{
    QImage dst(5, 5, QImage::Format_RGB32);
    dst.fill(Background);
    StretchDraw(dst, {3, 3, 13, 13}, PositionImage(5, 5));
    EXPECT_EQ(SourceColumn(dst.pixel(4, 4)), 0);
    EXPECT_EQ(SourceRow(dst.pixel(4, 4)), 0);
    EXPECT_EQ(dst.pixel(2, 4), Background);
    EXPECT_EQ(dst.pixel(4, 2), Background);
}

TEST(StretchDrawTest, EmptyRectangleOrSourceDrawsNothing)
{
    QImage dst(4, 4, QImage::Format_RGB32);
    dst.fill(Background);
    StretchDraw(dst, {1, 1, 1, 3}, PositionImage(2, 2));
    StretchDraw(dst, {3, 3, 1, 1}, PositionImage(2, 2));
    StretchDraw(dst, {0, 0, 4, 4}, QImage());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.pixel(x, y), Background);
}

}  // namespace
