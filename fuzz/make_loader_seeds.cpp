#include "Fixtures.h"
#include "PictureWriters.h"

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Seeds of the kinds decoded whole, into folder: plain, with alpha, with
// camera data and an orientation, and cut short; each kind through its own
// library's encoder.
void WriteWholeSeeds(const std::string& folder, const char* extension,
                     const std::function<TBytes(int, int, const TPattern&, const TPictureExtras&)>& write,
                     const std::vector<std::pair<std::string, TBytes>>& more = {})
{
    const TPattern photo = PhotoPattern(24, 16);
    TPictureExtras alpha;
    alpha.Alpha = [](int x, int y) { return (x * 16 + y * 8) % 256; };
    TPictureExtras camera;
    camera.Exif = CameraExifTiff("Canon", "EOS", 6);
    camera.Make = "Canon";
    camera.Model = "EOS";
    camera.Orientation = 6;
    std::vector<std::pair<std::string, TBytes>> seeds = {
        {"plain", write(24, 16, photo, {})},
        {"alpha", write(24, 16, photo, alpha)},
        {"camera", write(24, 16, photo, camera)},
    };
    const TBytes plain = seeds.front().second;
    seeds.push_back({"cut", TBytes(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(plain.size() / 2))});
    seeds.insert(seeds.end(), more.begin(), more.end());
    for (const auto& [name, bytes] : seeds)
        WriteBytes(folder + "/seed-" + name + extension, bytes);
}

}  // namespace

// Writes the seed corpora of the picture loaders' fuzz targets into the
// folders given: small JPEGs of every coding the decoder meets and bitmaps of
// every layout the BMP reader meets, each with damaged and oversized
// variants; then, when four more folders are given, PNG, WebP, HEIF and TIFF
// pictures.
int main(int argc, char** argv)
{
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: %s <jpeg folder> <bitmap folder> [<png> <webp> <heif> <tiff> folders]\n", argv[0]);
        return 2;
    }
    if (argc == 7) {
        WriteWholeSeeds(argv[3], ".png", PngBytes);
        TPictureExtras lossless;
        lossless.Lossless = true;
        WriteWholeSeeds(argv[4], ".webp", WebpBytes,
                        {{"lossless", WebpBytes(24, 16, PhotoPattern(24, 16), lossless)},
                         {"animated", AnimatedWebpBytes(16, 8, PhotoPattern(16, 8), PhotoPattern(16, 8, 2))}});
        if (CanWriteHeif()) {
            std::vector<std::pair<std::string, TBytes>> avif;
            TPictureExtras av1;
            av1.Av1 = true;
            if (CanWriteHeif(true))
                avif.push_back({"avif", HeifBytes(24, 16, PhotoPattern(24, 16), av1)});
            WriteWholeSeeds(argv[5], ".heic", HeifBytes, avif);
        }
        WriteWholeSeeds(argv[6], ".tif", TiffBytes);
    }
    const std::string jpegs = argv[1];
    const std::string bitmaps = argv[2];
    const TPattern photo = PhotoPattern(40, 24);

    TJpegOptions progressive;
    progressive.Progressive = true;
    TJpegOptions arithmetic;
    arithmetic.Arithmetic = true;
    TJpegOptions arithmeticProgressive = arithmetic;
    arithmeticProgressive.Progressive = true;
    TJpegOptions gray;
    gray.Grayscale = true;
    TJpegOptions full;
    full.FullChroma = true;
    TJpegOptions half;
    half.HalfWidthChroma = true;
    TJpegOptions restarts;
    restarts.RestartRows = 1;
    TJpegOptions exif;
    exif.Jfif = false;
    exif.App1 = CameraExifApp1("Canon", "EOS");
    const std::vector<std::pair<std::string, TBytes>> jpegSeeds = {
        {"baseline-420", JpegBytes(40, 24, photo)},
        {"baseline-422", JpegBytes(40, 24, photo, half)},
        {"baseline-444", JpegBytes(40, 24, photo, full)},
        {"progressive", JpegBytes(40, 24, photo, progressive)},
        {"arithmetic", JpegBytes(40, 24, photo, arithmetic)},
        {"arithmetic-progressive", JpegBytes(40, 24, photo, arithmeticProgressive)},
        {"gray", JpegBytes(40, 24, photo, gray)},
        {"restarts", JpegBytes(40, 24, photo, restarts)},
        {"exif", JpegBytes(40, 24, photo, exif)},
        {"cmyk-adobe", CmykJpegBytes(24, 16, photo, TCmykStyle::AdobeInverted, 90)},
        {"ycck", CmykJpegBytes(24, 16, photo, TCmykStyle::AdobeYcck, 90)},
        {"cmyk-plain", CmykJpegBytes(24, 16, photo, TCmykStyle::Plain, 90)},
        {"truncated", TruncatedJpeg(JpegBytes(40, 24, photo), 0.4)},
        {"truncated-progressive", TruncatedJpeg(JpegBytes(40, 24, photo, progressive), 0.4)},
        {"huge-progressive", ResizedHeaderJpeg(JpegBytes(16, 16, photo, progressive), 20000, 20000)},
        {"huge-baseline", ResizedHeaderJpeg(JpegBytes(16, 16, photo), 23000, 23000)},
        {"huge-arithmetic", ResizedHeaderJpeg(JpegBytes(16, 16, photo, arithmetic), 20000, 20000)},
        {"large-progressive", ResizedHeaderJpeg(JpegBytes(16, 16, photo, progressive), 2000, 1500)},
    };
    for (const auto& [name, bytes] : jpegSeeds)
        WriteBytes(jpegs + "/seed-" + name + ".jpg", bytes);

    const TPattern small = PhotoPattern(9, 5);
    std::vector<std::pair<std::string, TBytes>> bitmapSeeds;
    for (const int bits : {1, 4, 8, 16, 24, 32})
        bitmapSeeds.push_back(
            {std::to_string(bits) + "-bit", BitmapBytes({.Width = 9, .Height = 5, .BitCount = bits}, small)});
    bitmapSeeds.push_back({"rle4", BitmapBytes({.Width = 9, .Height = 5, .BitCount = 4, .RunLength = true}, small)});
    bitmapSeeds.push_back({"rle8", BitmapBytes({.Width = 9, .Height = 5, .BitCount = 8, .RunLength = true}, small)});
    bitmapSeeds.push_back(
        {"bitfields-16", BitmapBytes({.Width = 9, .Height = 5, .BitCount = 16, .BitFields = true}, small)});
    bitmapSeeds.push_back(
        {"bitfields-32-v5",
         BitmapBytes({.Width = 9, .Height = 5, .BitCount = 32, .HeaderSize = 124, .BitFields = true}, small)});
    bitmapSeeds.push_back({"v4", BitmapBytes({.Width = 9, .Height = 5, .BitCount = 24, .HeaderSize = 108}, small)});
    bitmapSeeds.push_back({"top-down", BitmapBytes({.Width = 9, .Height = 5, .BitCount = 24, .TopDown = true}, small)});
    bitmapSeeds.push_back(
        {"os2-old-8", BitmapBytes({.Width = 9, .Height = 5, .BitCount = 8, .HeaderSize = 12}, small)});
    bitmapSeeds.push_back(
        {"os2-old-24", BitmapBytes({.Width = 9, .Height = 5, .BitCount = 24, .HeaderSize = 12}, small)});
    bitmapSeeds.push_back({"os2-v2", BitmapBytes({.Width = 9, .Height = 5, .BitCount = 8, .HeaderSize = 64}, small)});
    bitmapSeeds.push_back(
        {"huge-4-bit", ResizedHeaderBitmap(BitmapBytes({.Width = 7, .Height = 4, .BitCount = 4}, small), 7, 33554400)});
    bitmapSeeds.push_back(
        {"huge-rle8",
         ResizedHeaderBitmap(BitmapBytes({.Width = 8, .Height = 4, .BitCount = 8, .RunLength = true}, small), 8000,
                             8000)});
    for (const auto& [name, bytes] : bitmapSeeds)
        WriteBytes(bitmaps + "/seed-" + name + ".bmp", bytes);
    return 0;
}
