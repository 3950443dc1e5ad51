#include "Settings.h"

#include "FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <optional>

#include <unistd.h>

namespace {

// The most a 2048-byte profile buffer holds beside its terminator; longer
// values are cut, never split into further lines.
constexpr std::size_t kMaxValueLength = 2047;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// No real settings file comes near this; a larger one is read this far.
constexpr std::size_t kMaxSettingsBytes = std::size_t(1) << 20;

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\r";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string AsciiUpper(std::string_view text)
{
    std::string upper(text);
    std::ranges::transform(upper, upper.begin(), [](char c) { return AsciiUpper(c); });
    return upper;
}

std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The keys of every "DEF" section of one INI text, each with the value of its
// first occurrence.
class TDefSection {
public:
    explicit TDefSection(std::string_view text)
    {
        if (text.starts_with(kUtf8Bom))
            text.remove_prefix(kUtf8Bom.size());
        bool inDef = false;
        while (!text.empty()) {
            // Lines end in LF, CR LF or a lone CR (old Mac editors).
            const auto end = text.find_first_of("\r\n");
            const std::string_view line = Trim(text.substr(0, end));
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
            if (line.empty() || line.front() == ';' || line.front() == '#')
                continue;
            if (line.front() == '[') {
                const auto close = line.find(']');
                if (close != std::string_view::npos)
                    inDef = AsciiUpper(Trim(line.substr(1, close - 1))) == "DEF";
                continue;
            }
            if (!inDef)
                continue;
            const auto equals = line.find('=');
            if (equals == std::string_view::npos)
                continue;
            const std::string name = AsciiUpper(Trim(line.substr(0, equals)));
            if (name.empty() || FKeys.contains(name))
                continue;
            const std::string_view value = Unquote(Trim(line.substr(equals + 1)));
            FKeys.emplace(name, value.substr(0, kMaxValueLength));
        }
    }

    // name is upper case.
    std::optional<std::string_view> Value(const std::string& name) const
    {
        const auto found = FKeys.find(name);
        if (found == FKeys.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::map<std::string, std::string> FKeys;  // upper-cased name, value
};

int ReadInteger(const TDefSection& section, const std::string& key, int defaultValue)
{
    return ConvertSettingsInteger(section.Value(key).value_or(""), defaultValue);
}

std::string_view ReadText(const TDefSection& section, const std::string& key, std::string_view defaultText)
{
    return section.Value(key).value_or(defaultText);
}

// The first kMaxSettingsBytes of the file; found is false when there is no
// regular file at path. The open never blocks, so a FIFO named like the
// settings file cannot stop the start.
std::string ReadSettingsText(const std::string& path, bool& found)
{
    TRegularFile file;
    if (file.Open(path) != 0) {
        // A file that exists but cannot be opened counts as one without keys.
        found = IsRegularFile(path);
        return {};
    }
    found = true;
    std::string text(static_cast<std::size_t>(std::min<std::uint64_t>(kMaxSettingsBytes, file.Size())), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(file.Fd(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    return text;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 (the byte order mark already removed) as UTF-8; an unpaired
// surrogate becomes U+FFFD, an odd last byte is dropped.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian)
{
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    const std::size_t units = bytes.size() / 2;
    std::string out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

// A file written as UTF-16 with a byte order mark (as Windows editors save
// "Unicode") is read as the same text in UTF-8; anything else as it stands.
std::string SettingsTextAsUtf8(std::string text)
{
    const std::string_view view = text;
    if (view.starts_with(kUtf16LeBom))
        return Utf16ToUtf8(view.substr(kUtf16LeBom.size()), false);
    if (view.starts_with(kUtf16BeBom))
        return Utf16ToUtf8(view.substr(kUtf16BeBom.size()), true);
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

int ConvertSettingsInteger(std::string_view text, int defaultValue)
{
    std::string converted(text);
    if (converted.size() > 2 && converted[0] == '0' && (converted[1] == 'x' || converted[1] == 'X'))
        converted.replace(0, 2, "$");

    std::string_view rest = converted;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (!rest.empty() && rest.front() == '$') {
        base = 16;
        rest.remove_prefix(1);
    }
    if (rest.empty())
        return defaultValue;

    // One past INT32_MAX so that the most negative value still fits; checked
    // after every digit, so any number of leading zeros is fine.
    constexpr std::int64_t kLimit = std::int64_t{INT32_MAX} + 1;
    std::int64_t magnitude = 0;
    for (const char c : rest) {
        const int digit = HexDigit(c);
        if (digit < 0 || digit >= base)
            return defaultValue;
        magnitude = magnitude * base + digit;
        if (magnitude > kLimit)
            return defaultValue;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX)
        return defaultValue;
    return static_cast<int>(value);
}

TSettings ReadSettings(const std::string& iniPath)
{
    TSettings settings;
    bool found = false;
    std::string text = ReadSettingsText(iniPath, found);
    if (!found)
        return settings;
    settings.FileFound = true;
    const TDefSection section(SettingsTextAsUtf8(std::move(text)));

    settings.Time = std::clamp(ReadInteger(section, "TIME", 3), 0, 20);
    settings.ShowIntervalMs = settings.Time * 1000 + 1;

    settings.FHideFileName = ReadText(section, "DIR", "ON") == "OFF" ? 1 : 0;
    settings.FHideExif = ReadText(section, "EXIF", "ON") == "OFF" ? 1 : 0;
    settings.FLoop = ReadText(section, "LOOP", "ON") != "OFF";

    settings.FButtonMode = ReadInteger(section, "BUTTON", 0);
    if (settings.FButtonMode < 0 || settings.FButtonMode > 2)
        settings.FButtonMode = 0;

    int size = ReadInteger(section, "SIZE", 0);
    if (size < 0 || size > 5)
        size = 0;
    settings.Percentage = (size == 2 || size == 4) ? 75 : (size == 3 || size == 5) ? 50 : 100;
    settings.FSizeMode = (size == 4 || size == 5) ? 1 : size;

    int effect = ReadInteger(section, "EFFECT", 0);
    if (effect < 0 || (effect >= 2 && effect <= 199) || effect > 212)
        effect = 0;
    settings.FEffect = effect;

    settings.FPreview = ReadText(section, "PREVIEW", "OFF") == "ON" ? 1 : 0;
    settings.FSoundLoop = ReadText(section, "SOUND_LOOP", "ON") == "ON";
    settings.FOrientation = ReadText(section, "ORIENTATION", "OFF") == "ON";
    settings.FAllFormats = ReadText(section, "FORMATS", "") == "ALL";
    return settings;
}
