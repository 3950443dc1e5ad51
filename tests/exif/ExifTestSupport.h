#pragma once

#include "U_exif.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>

// A fresh folder under the system's temporary folder, removed with everything in it.
// Its name holds a dot, so that a dot in a folder is never taken for an extension.
class TTempDir {
public:
    TTempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pexaro.exif-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TTempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(FPath, ignored);
    }
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
    std::filesystem::path FPath;
};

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
