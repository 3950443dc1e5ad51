#include "SortKeys.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstring>

#include "PexaroError.h"

namespace {

constexpr std::size_t kOrderSize = sizeof(uint32_t);

}  // namespace

void TCollator::TClose::operator()(UCollator* collator) const
{
    ucol_close(collator);
}

TCollator::TCollator(const char* locale)
{
    // ICU names the C and POSIX locales en_US_POSIX, whose collation orders ASCII
    // by code and makes long sort keys; a user who chose no language gets the
    // common order of all languages instead.
    if (locale == nullptr && std::strcmp(uloc_getDefault(), "en_US_POSIX") == 0)
        locale = "root";
    UErrorCode error = U_ZERO_ERROR;
    FCollator.reset(ucol_open(locale, &error));
    if (U_FAILURE(error))
        throw EPexaroError(std::string("no collator for the locale: ") + u_errorName(error));
}

bool TCollator::ComparesAccentsBackwards() const
{
    UErrorCode error = U_ZERO_ERROR;
    const UColAttributeValue value = ucol_getAttribute(FCollator.get(), UCOL_FRENCH_COLLATION, &error);
    return U_FAILURE(error) || value == UCOL_ON;
}

TCollator TCollator::Clone() const
{
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UCollator, TClose> clone(ucol_clone(FCollator.get(), &error));
    if (U_FAILURE(error) || clone == nullptr)
        throw EPexaroError(std::string("no copy of the collator: ") + u_errorName(error));
    return TCollator(std::move(clone));
}

void TSortKeys::Make(uint32_t order, std::u16string_view folder, std::u16string_view name)
{
    // The key is that of the whole path: the order is by folder first only as
    // far as the collator makes it so.
    FText.assign(folder);
    FText += name;
    if (FRecord.size() < kOrderSize + 256)
        FRecord.resize(kOrderSize + 256);
    for (;;) {
        const int32_t size =
            ucol_getSortKey(FCollator, FText.data(), static_cast<int32_t>(FText.size()), FRecord.data() + kOrderSize,
                            static_cast<int32_t>(FRecord.size() - kOrderSize));
        if (size <= 0)
            throw EPexaroError("no sort key for a path");
        if (static_cast<std::size_t>(size) <= FRecord.size() - kOrderSize) {
            FRecordSize = kOrderSize + static_cast<std::size_t>(size);
            break;
        }
        FRecord.resize(kOrderSize + static_cast<std::size_t>(size));
    }
    std::memcpy(FRecord.data(), &order, kOrderSize);
}

void TSortKeys::Keep()
{
    FRecords.Store(reinterpret_cast<const char*>(FRecord.data()), FRecordSize);
}

void TSortKeys::AppendRecords(std::vector<const char*>& records) const
{
    FRecords.ForEachBlock([&records](const char* begin, std::size_t size) {
        for (const char* record = begin; record < begin + size;)
            record = records.emplace_back(record) + kOrderSize + std::strlen(record + kOrderSize) + 1;
    });
}

void TSortKeys::Clear()
{
    FRecords.Clear();
    FCollator = nullptr;
    std::u16string().swap(FText);
    std::vector<uint8_t>().swap(FRecord);
    FRecordSize = 0;
}
