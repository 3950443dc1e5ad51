#include "U_exif.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool IsBlank(const std::string& text)
{
    for (unsigned char c : text)
        if (c > ' ')
            return false;
    return true;
}

}  // namespace

// Any input must end in a result or in one of the reader's own errors; every
// other exception, a crash, a hang or a sanitizer report is a finding.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TExifSummary summary;
    try {
        ReadExifFromBytes(data, size, summary);
    } catch (const EPexaroError&) {
    }
    // A field is either empty or holds more than blanks, on every way out.
    for (const std::string* field :
         {&summary.Maker, &summary.Model, &summary.ShutterSpeed, &summary.Aperture, &summary.ExposureProgram,
          &summary.IsoSpeed, &summary.DateTime, &summary.CompressionRatio, &summary.ExposureBias, &summary.MaxAperture,
          &summary.MeteringMode, &summary.Flash, &summary.FocalLength, &summary.ImageSize})
        if (!field->empty() && IsBlank(*field))
            __builtin_trap();
    return 0;
}
