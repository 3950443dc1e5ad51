#include "FileAccess.h"
#include "ExifBuilder.h"
#include "ExifTestSupport.h"
#include "U_exif.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using std::string_literals::operator""s;

long PeakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void ExtendSparse(const std::string& path, off_t size)
{
    ASSERT_EQ(::truncate(path.c_str(), size), 0) << errno;
}

TEST(RegularFile, OnlyARegularFileOpens)
{
    TTempFolder dir;
    WriteBytes(dir.File("a.jpg"), TBytes(10, 1));
    ASSERT_EQ(::mkfifo(dir.File("fifo.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.File("device.jpg").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.File("folder.jpg").c_str(), 0700), 0);
    const std::pair<std::string, int> cases[] = {
        {"a.jpg", 0}, {"fifo.jpg", ENXIO}, {"device.jpg", ENXIO}, {"folder.jpg", EISDIR}, {"missing.jpg", ENOENT}};
    for (const auto& [name, error] : cases) {
        TRegularFile file;
        EXPECT_EQ(file.Open(dir.File(name)), error) << name;
        EXPECT_EQ(file.IsOpen(), error == 0) << name;
    }
}

TEST(MappedFile, PagesCutWhileMappedReadAsZerosAndAreReported)
{
    TTempFolder dir;
    const std::string path = dir.File("cut.jpg");
    const long page = ::sysconf(_SC_PAGESIZE);
    WriteBytes(path, TBytes(static_cast<std::size_t>(3 * page), 0x5A));
    TRegularFile file;
    ASSERT_EQ(file.Open(path), 0);
    const TMappedFile map(file);
    ASSERT_EQ(map.Error(), 0);
    ASSERT_EQ(map.Size(), std::size_t(3 * page));
    EXPECT_EQ(map.Data()[10], 0x5A);
    EXPECT_FALSE(map.Damaged());
    ASSERT_EQ(::truncate(path.c_str(), page), 0);
    const volatile unsigned char* data = map.Data();
    EXPECT_EQ(data[2 * page + 7], 0);
    EXPECT_EQ(data[10], 0x5A);
    EXPECT_TRUE(map.Damaged());
}

TEST(ReadExifFiles, FifoAndDeviceCannotBeOpenedAndDoNotBlock)
{
    TTempFolder dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/urandom", dir.File("random.jpg").c_str()), 0);
    for (const char* name : {"fifo.jpg", "random.jpg"}) {
        TExifSummary summary{.Maker = "stale"};
        EXPECT_THROW(ReadExifInto(dir.File(name), summary), EFOpenError) << name;
        EXPECT_EQ(summary, TExifSummary{}) << name;
    }
}

// A valid EXIF block followed by a 2.5 GiB hole: the file is seen whole
// (its size counts for the walk) but only the pages read are brought in.
TEST(ReadExifFiles, HugeSparseTailCostsNoMemory)
{
    TTempFolder dir;
    const std::string path = dir.File("sparse.jpg");
    TExifBuilder builder(false);
    builder.Text(0x010F, "Canon\0"s).Exif().ShortValue(0x8827, 400);
    WriteBytes(path, builder.Build());
    ExtendSparse(path, off_t(5) << 29);
    const long before = PeakResidentKilobytes();
    TExifSummary summary;
    EXPECT_TRUE(ReadExifInto(path, summary));
    EXPECT_EQ(summary, (TExifSummary{.Maker = "Canon", .IsoSpeed = "400"}));
    const long grown = PeakResidentKilobytes() - before;
    std::printf("peak resident memory grew by %ld KB reading a 2.5 GiB sparse picture\n", grown);
    EXPECT_LT(grown, 64 * 1024);
}

}  // namespace
