#pragma once

#include "TempFolder.h"
#include "U_exif.h"

#include <ostream>
#include <string>

// Calls ReadExif with the fields of `summary` as its out-parameters.
inline bool ReadExifInto(const std::string& path, TExifSummary& s)
{
    return ReadExif(path, s.Maker, s.Model, s.ShutterSpeed, s.Aperture, s.ExposureProgram, s.IsoSpeed, s.DateTime,
                    s.CompressionRatio, s.ExposureBias, s.MaxAperture, s.MeteringMode, s.Flash, s.FocalLength,
                    s.ImageSize);
}

inline void PrintTo(const TExifSummary& s, std::ostream* os)
{
    const std::pair<const char*, const std::string*> fields[] = {
        {"Maker", &s.Maker},
        {"Model", &s.Model},
        {"ShutterSpeed", &s.ShutterSpeed},
        {"Aperture", &s.Aperture},
        {"ExposureProgram", &s.ExposureProgram},
        {"IsoSpeed", &s.IsoSpeed},
        {"DateTime", &s.DateTime},
        {"CompressionRatio", &s.CompressionRatio},
        {"ExposureBias", &s.ExposureBias},
        {"MaxAperture", &s.MaxAperture},
        {"MeteringMode", &s.MeteringMode},
        {"Flash", &s.Flash},
        {"FocalLength", &s.FocalLength},
        {"ImageSize", &s.ImageSize},
    };
    *os << "{";
    for (const auto& [name, value] : fields)
        if (!value->empty())
            *os << " " << name << "=\"" << *value << "\"";
    *os << " }";
}
