#include "RvPrinters.h"
#include "FakePrinterPlatform.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

namespace {

using TRecords = std::vector<TRvPrinterRecord>;

constexpr std::uint32_t kShared = 0x8;  // some other attribute bit

struct TCheckCase {
    const char* Name;
    TRecords Installed;
    bool Usable;
};

class CheckNoPrinterTest : public testing::TestWithParam<TCheckCase> {};

TEST_P(CheckNoPrinterTest, DecidesOnTheFirstPrinterThatIsNotHidden)
{
    TFakePrinterPlatform platform;
    platform.Installed = GetParam().Installed;
    TRvPrinter printer(platform);

    if (GetParam().Usable) {
        EXPECT_NO_THROW(printer.CheckNoPrinter());
        EXPECT_NO_THROW(printer.GetPaperSize());
        EXPECT_NO_THROW(printer.ReloadPrinterInfo());
        return;
    }
    try {
        printer.CheckNoPrinter();
        FAIL() << "no exception";
    } catch (const ERvPrinterNoPrinter& error) {
        EXPECT_STREQ(error.what(), "TRvPrinter.CheckNoPrinter: No Printer");
    }
    EXPECT_THROW(printer.GetPaperSize(), ERvPrinterNoPrinter);
    EXPECT_THROW(printer.GetPrintableOffset(), ERvPrinterNoPrinter);
    EXPECT_THROW(printer.GetPrintableSize(), ERvPrinterNoPrinter);
    EXPECT_THROW(printer.GetResolution(), ERvPrinterNoPrinter);
    EXPECT_THROW(printer.ReloadPrinterInfo(), ERvPrinterNoPrinter);
    EXPECT_EQ(printer.CachedIndex(), -1);
    EXPECT_EQ(platform.CapReads, 0) << "the device is not asked when there is no printer";
}

INSTANTIATE_TEST_SUITE_P(
    Printers, CheckNoPrinterTest,
    testing::Values(
        TCheckCase{"NoPrinters", {}, false},
        TCheckCase{"OnlyHidden", {{"a", PRINTER_ATTRIBUTE_HIDDEN}, {"b", PRINTER_ATTRIBUTE_HIDDEN | kShared}}, false},
        TCheckCase{"HiddenBeforeVisible", {{"a", PRINTER_ATTRIBUTE_HIDDEN}, {"b", 0}}, true},
        TCheckCase{"VisibleBeforeHidden", {{"a", kShared}, {"b", PRINTER_ATTRIBUTE_HIDDEN}}, true},
        TCheckCase{"OneVisible", {{"PDF", 0}}, true}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(CheckNoPrinter, FailingCheckForgetsTheCachedIndex)
{
    TFakePrinterPlatform platform;
    platform.Installed = {{"a", 0}, {"b", 0}};
    platform.DefaultIndex = 1;
    TRvPrinter printer(platform);
    printer.ReloadPrinterInfo();
    ASSERT_EQ(printer.CachedIndex(), 1);

    platform.Broadcast({{"a", PRINTER_ATTRIBUTE_HIDDEN}});
    EXPECT_THROW(printer.GetResolution(), ERvPrinterNoPrinter);
    EXPECT_EQ(printer.CachedIndex(), -1);
}

TEST(CheckNoPrinter, UsesTheSnapshotNotAFreshEnumeration)
{
    TFakePrinterPlatform platform;
    TRvPrinter printer(platform);
    ASSERT_EQ(platform.Enumerations, 1);

    // A printer appears, but no notification has come yet.
    platform.Installed = {{"late", 0}};
    EXPECT_THROW(printer.GetPaperSize(), ERvPrinterNoPrinter);
    EXPECT_EQ(platform.Enumerations, 1);
}

struct TSameCase {
    const char* Name;
    TRecords Before;
    TRecords After;
    bool Same;
};

class SnapshotChangeTest : public testing::TestWithParam<TSameCase> {};

TEST_P(SnapshotChangeTest, SameAsComparesCountNamesOrderAndAttributes)
{
    const TRvAllPrintersInfo before(GetParam().Before);
    const TRvAllPrintersInfo after(GetParam().After);
    EXPECT_EQ(before.SameAs(after), GetParam().Same);
    EXPECT_EQ(after.SameAs(before), GetParam().Same);
}

TEST_P(SnapshotChangeTest, ADifferentListDiscardsTheCurrentPrinterObject)
{
    TFakePrinterPlatform platform;
    platform.Installed = GetParam().Before;
    TRvPrinter printer(platform);
    if (!platform.Installed.empty())
        printer.ReloadPrinterInfo();
    const int cachedBefore = printer.CachedIndex();
    const TRvAllPrintersInfo* snapshotBefore = &printer.PrintersInfo();

    platform.Broadcast(GetParam().After);

    if (GetParam().Same) {
        EXPECT_EQ(platform.Discards, 0);
        EXPECT_EQ(&printer.PrintersInfo(), snapshotBefore) << "the old snapshot stays";
        EXPECT_EQ(printer.CachedIndex(), cachedBefore);
    } else {
        EXPECT_EQ(platform.Discards, 1);
        EXPECT_TRUE(printer.PrintersInfo().SameAs(TRvAllPrintersInfo(GetParam().After)));
        EXPECT_EQ(printer.CachedIndex(), -1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SnapshotChangeTest,
    testing::Values(TSameCase{"BothEmpty", {}, {}, true},
                    TSameCase{"SamePrinters", {{"a", 0}, {"b", kShared}}, {{"a", 0}, {"b", kShared}}, true},
                    TSameCase{"PrinterAdded", {{"a", 0}}, {{"a", 0}, {"b", 0}}, false},
                    TSameCase{"PrinterRemoved", {{"a", 0}, {"b", 0}}, {{"a", 0}}, false},
                    TSameCase{"FirstPrinterInstalled", {}, {{"a", 0}}, false},
                    TSameCase{"NameChanged", {{"a", 0}, {"b", 0}}, {{"a", 0}, {"c", 0}}, false},
                    TSameCase{"NameCaseChanged", {{"pdf", 0}}, {{"PDF", 0}}, false},
                    TSameCase{"OtherOrder", {{"a", 0}, {"b", 0}}, {{"b", 0}, {"a", 0}}, false},
                    TSameCase{"AttributeChanged", {{"a", 0}}, {{"a", PRINTER_ATTRIBUTE_HIDDEN}}, false}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(Snapshot, ReadsRecordsByIndex)
{
    const TRvAllPrintersInfo info({{"a", 1}, {"b", 2}});
    EXPECT_EQ(info.Count(), 2);
    EXPECT_EQ(info.PrinterName(1), "b");
    EXPECT_EQ(info.PrinterAttributes(0), 1u);
    EXPECT_THROW(info.PrinterName(2), std::out_of_range);
    EXPECT_THROW(info.PrinterAttributes(-1), std::out_of_range);
}

TEST(Snapshot, AFailingEnumerationStopsTheCreation)
{
    class TFailing : public TFakePrinterPlatform {
        std::vector<TRvPrinterRecord> EnumeratePrinters() override { throw ERvPrinter("enumeration failed"); }
    } platform;
    EXPECT_THROW(TRvPrinter printer(platform), ERvPrinter);
}

TEST(ChangeWatch, AChangeForgetsAPrinterChosenEarlier)
{
    TFakePrinterPlatform platform;
    platform.Installed = {{"a", 0}, {"b", 0}};
    TRvPrinter printer(platform);
    TRvPrintDialog dialog(printer);
    platform.DialogAnswer = true;
    platform.DialogChoice = 1;
    ASSERT_TRUE(dialog.Execute(nullptr));
    ASSERT_EQ(printer.CachedIndex(), 1);

    // The same printers again: the choice stays.
    platform.Broadcast({{"a", 0}, {"b", 0}});
    printer.ReloadPrinterInfo();
    EXPECT_EQ(printer.CachedIndex(), 1);

    // A printer added: the default printer is current again.
    platform.Broadcast({{"a", 0}, {"b", 0}, {"c", 0}});
    EXPECT_EQ(printer.CachedIndex(), -1);
    printer.ReloadPrinterInfo();
    EXPECT_EQ(printer.CachedIndex(), 0);
}

TEST(ChangeWatch, TheHookLivesAsLongAsThePrinterObject)
{
    TFakePrinterPlatform platform;
    {
        TRvPrinter printer(platform);
        EXPECT_TRUE(static_cast<bool>(platform.Handler));
    }
    EXPECT_FALSE(static_cast<bool>(platform.Handler));
}

enum class TDialogKind { Print, Setup };

bool RunDialog(TDialogKind kind, TRvPrinter& printer)
{
    if (kind == TDialogKind::Print)
        return TRvPrintDialog(printer).Execute(nullptr);
    return TRvPrinterSetupDialog(printer).Execute(nullptr);
}

class DialogTest : public testing::TestWithParam<TDialogKind> {};

TEST_P(DialogTest, CancellingRefreshesNothing)
{
    TFakePrinterPlatform platform;
    platform.Installed = {{"a", 0}, {"b", 0}};
    TRvPrinter printer(platform);
    platform.DialogAnswer = false;

    EXPECT_FALSE(RunDialog(GetParam(), printer));
    EXPECT_EQ(printer.CachedIndex(), -1);
    EXPECT_EQ(platform.IndexReads, 0);
    EXPECT_EQ(platform.Enumerations, 1);

    // Cancelling with no printer at all raises nothing either.
    TFakePrinterPlatform none;
    TRvPrinter empty(none);
    EXPECT_FALSE(RunDialog(GetParam(), empty));
}

TEST_P(DialogTest, ConfirmingMakesTheChoiceCurrentAndReloads)
{
    TFakePrinterPlatform platform;
    platform.Installed = {{"a", 0}, {"b", 0}};
    TRvPrinter printer(platform);
    platform.DialogAnswer = true;
    platform.DialogChoice = 1;

    EXPECT_TRUE(RunDialog(GetParam(), printer));
    EXPECT_EQ(printer.CachedIndex(), 1);
}

TEST_P(DialogTest, ConfirmingWithoutAVisiblePrinterRaisesNoPrinter)
{
    TFakePrinterPlatform platform;
    platform.Installed = {{"a", PRINTER_ATTRIBUTE_HIDDEN}};
    TRvPrinter printer(platform);
    platform.DialogAnswer = true;
    EXPECT_THROW(RunDialog(GetParam(), printer), ERvPrinterNoPrinter);
}

INSTANTIATE_TEST_SUITE_P(Both, DialogTest, testing::Values(TDialogKind::Print, TDialogKind::Setup),
                         [](const auto& p) { return std::string(p.param == TDialogKind::Print ? "Print" : "Setup"); });

struct TMetricCase {
    const char* Name;
    TRvPoint (TRvPrinter::*Query)();
    TRvDeviceCap X;
    TRvDeviceCap Y;
};

class MetricTest : public testing::TestWithParam<TMetricCase> {};

TEST_P(MetricTest, ReadsTheDeviceOnEveryCall)
{
    TFakePrinterPlatform platform;
    platform.Installed = {{"PDF", 0}};
    TRvPrinter printer(platform);
    const auto& c = GetParam();

    platform.Caps = {{c.X, 4960}, {c.Y, 7016}};
    EXPECT_EQ((printer.*c.Query)(), (TRvPoint{4960, 7016}));
    EXPECT_EQ(platform.CapReads, 2);

    platform.Caps = {{c.X, 7016}, {c.Y, 4960}};
    EXPECT_EQ((printer.*c.Query)(), (TRvPoint{7016, 4960}));
    EXPECT_EQ(platform.CapReads, 4);
}

INSTANTIATE_TEST_SUITE_P(Queries, MetricTest,
                         testing::Values(TMetricCase{"PaperSize", &TRvPrinter::GetPaperSize,
                                                     TRvDeviceCap::PhysicalWidth, TRvDeviceCap::PhysicalHeight},
                                         TMetricCase{"PrintableOffset", &TRvPrinter::GetPrintableOffset,
                                                     TRvDeviceCap::PhysicalOffsetX, TRvDeviceCap::PhysicalOffsetY},
                                         TMetricCase{"PrintableSize", &TRvPrinter::GetPrintableSize,
                                                     TRvDeviceCap::HorzRes, TRvDeviceCap::VertRes},
                                         TMetricCase{"Resolution", &TRvPrinter::GetResolution, TRvDeviceCap::LogPixelsX,
                                                     TRvDeviceCap::LogPixelsY}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(Document, BeginsWithTheTitleDrawsAndEnds)
{
    TFakePrinterPlatform platform;
    TRvPrinter printer(platform);

    // No check for a printer here: the platform's own errors decide.
    printer.BeginDocument("Pexaro.");
    EXPECT_EQ(platform.DocumentTitle, "Pexaro.");
    printer.PageCanvas().StretchDraw(0, 0, 10, 10, QImage());
    printer.EndDocument();
    EXPECT_EQ(platform.Canvas.Draws, 1);
    EXPECT_EQ(platform.DocumentsEnded, 1);
    EXPECT_EQ(platform.DocumentsAborted, 0);

    printer.BeginDocument("second");
    printer.AbortDocument();
    EXPECT_EQ(platform.DocumentsAborted, 1);
    EXPECT_EQ(platform.DocumentsEnded, 1);
}

}  // namespace
