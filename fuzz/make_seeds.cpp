#include "ExifBuilder.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using std::string_literals::operator""s;

// Writes a handful of EXIF layouts, each in both byte orders, into the folder
// given as the only argument: a starting point that already reaches every
// tag handler and the walk's odd paths.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::vector<std::pair<const char*, std::function<void(TExifBuilder&)>>> seeds = {
        {"camera",
         [](TExifBuilder& b) {
             b.Text(0x010F, "PENTAX Corporation \0"s).Text(0x0110, "Optio\0"s);
             b.Exif()
                 .Fraction(0x829A, 1, 60)
                 .Fraction(0x829D, 26, 10)
                 .ShortValue(0x8822, 2)
                 .Shorts(0x8827, {100, 200, 400})
                 .Text(0x9003, "2004:09:04 19:52:06\0"s)
                 .Fraction(0x9102, 7278, 10000)
                 .SignedFraction(0x9204, -1, 3)
                 .Fraction(0x9205, 28, 10)
                 .ShortValue(0x9207, 2)
                 .ShortValue(0x9209, 1)
                 .Fraction(0x920A, 58, 10)
                 .LongValue(0xA002, 2304)
                 .ShortValue(0xA003, 1728);
         }},
        {"apex",
         [](TExifBuilder& b) {
             b.Exif().SignedFraction(0x9201, -1, 2).Fraction(0x9202, 5, 1).Fraction(0x829A, 0, 1, 0);
         }},
        {"pointer-loop", [](TExifBuilder& b) { b.Text(0x010F, "AB").Raw(0x8769, TExifBuilder::Long, 1, 8); }},
        {"pointer-count", [](TExifBuilder& b) { b.ExifPointerHere(2).Exif().ShortValue(0x9209, 0); }},
        {"no-pointer", [](TExifBuilder& b) { b.Text(0x0110, "EOS\0"s).Ifd0NextLink(0x01010101).Tail({}); }},
        {"filler", [](TExifBuilder& b) { b.Filler(200).Text(0x010F, "Canon\0"s); }},
    };
    for (const auto& [name, setup] : seeds)
        for (bool bigEndian : {false, true}) {
            TExifBuilder builder(bigEndian);
            setup(builder);
            WriteBytes(std::string(argv[1]) + "/seed-" + name + (bigEndian ? "-mm" : "-ii") + ".jpg", builder.Build());
        }
    return 0;
}
