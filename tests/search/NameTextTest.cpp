#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <string>
#include <vector>

#include "IcuText.h"
#include "NameText.h"

namespace {

// What ICU's lower-casing for the default locale makes of a name.
std::u16string IcuLower(const std::string& name)
{
    std::u16string wide;
    Utf8ToUtf16(name.data(), name.size(), wide);
    std::u16string lower;
    LowerUtf16(wide, lower);
    return lower;
}

std::vector<std::string> AsciiNames()
{
    std::string every;
    for (int c = 1; c < 0x80; ++c)
        if (c != '/')
            every += static_cast<char>(c);
    return {"IMG_0001.JPG", "img_0001.jpg", "DSCF1234.Jpg", "Photo 12.BMP", "I", "i", "", every};
}

// Restores the default locale at the end of a test that changes it.
struct TDefaultLocale {
    std::string Saved = uloc_getDefault();
    ~TDefaultLocale()
    {
        UErrorCode error = U_ZERO_ERROR;
        uloc_setDefault(Saved.c_str(), &error);
    }
};

TEST(NameText, AsciiNamesLowerCaseAsIcuDoesInEveryLocale)
{
    const TDefaultLocale restore;
    for (const char* locale : {"en_US", "ja_JP", "tr_TR", "az", "lt_LT", "el_GR"}) {
        UErrorCode error = U_ZERO_ERROR;
        uloc_setDefault(locale, &error);
        ASSERT_TRUE(U_SUCCESS(error)) << locale;
        TNameText text;
        for (const std::string& name : AsciiNames()) {
            ReadName(name, text);
            const std::u16string expected = IcuLower(name);
            std::string expected8;
            Utf16ToUtf8(expected, expected8);
            EXPECT_TRUE(text.Utf8) << locale << " " << name;
            EXPECT_EQ(text.Lower16, expected) << locale << " " << name;
            EXPECT_EQ(text.Lower, expected8) << locale << " " << name;
            EXPECT_TRUE(text.Shown.empty()) << locale << " " << name;
            EXPECT_TRUE(text.Identity.empty()) << locale << " " << name;
        }
    }
}

TEST(NameText, ANameAfterAnotherKeepsNothingOfIt)
{
    TNameText text;
    ReadName("\x8e\xca\x90\x5e.JPG", text);  // 写真.JPG in CP932
    EXPECT_FALSE(text.Utf8);
    EXPECT_EQ(text.Lower, "写真.jpg");
    ReadName("Photo.JPG", text);
    EXPECT_TRUE(text.Utf8);
    EXPECT_EQ(text.Lower, "photo.jpg");
    EXPECT_TRUE(text.Shown.empty());
    EXPECT_TRUE(text.Identity.empty());
    ReadName("Ünïcode.JPG", text);
    EXPECT_EQ(text.Lower, "ünïcode.jpg");
}

}  // namespace
