#include "RvPrinters.h"

#include <stdexcept>
#include <utility>

TRvAllPrintersInfo::TRvAllPrintersInfo(std::vector<TRvPrinterRecord> records) : FRecords(std::move(records))
{
}

std::unique_ptr<TRvAllPrintersInfo> TRvAllPrintersInfo::Take(TPrinterPlatform& platform)
{
    return std::make_unique<TRvAllPrintersInfo>(platform.EnumeratePrinters());
}

int TRvAllPrintersInfo::Count() const
{
    return static_cast<int>(FRecords.size());
}

const std::string& TRvAllPrintersInfo::PrinterName(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TRvAllPrintersInfo.PrinterName: index out of range");
    return FRecords[static_cast<std::size_t>(index)].Name;
}

std::uint32_t TRvAllPrintersInfo::PrinterAttributes(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("TRvAllPrintersInfo.PrinterAttributes: index out of range");
    return FRecords[static_cast<std::size_t>(index)].Attributes;
}

bool TRvAllPrintersInfo::SameAs(const TRvAllPrintersInfo& other) const
{
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i) {
        if (PrinterName(i) != other.PrinterName(i) || PrinterAttributes(i) != other.PrinterAttributes(i))
            return false;
    }
    return true;
}

TRvPrinter::TRvPrinter(TPrinterPlatform& platform)
    : FPlatform(platform), FPrintersInfo(TRvAllPrintersInfo::Take(platform))
{
    FPlatform.SetChangeHandler(
        [this](std::vector<TRvPrinterRecord> records) { PrintersMayHaveChanged(std::move(records)); });
}

TRvPrinter::~TRvPrinter()
{
    FPlatform.SetChangeHandler({});
}

void TRvPrinter::CheckNoPrinter()
{
    // The snapshot decides, not a fresh enumeration: it is refreshed only when
    // the watch reports a change.
    for (int i = 0; i < FPrintersInfo->Count(); ++i) {
        if ((FPrintersInfo->PrinterAttributes(i) & PRINTER_ATTRIBUTE_HIDDEN) == 0)
            return;
    }
    FCachedIndex = -1;
    throw ERvPrinterNoPrinter();
}

TRvPoint TRvPrinter::GetPaperSize()
{
    CheckNoPrinter();
    return {FPlatform.DeviceCaps(TRvDeviceCap::PhysicalWidth), FPlatform.DeviceCaps(TRvDeviceCap::PhysicalHeight)};
}

TRvPoint TRvPrinter::GetPrintableOffset()
{
    CheckNoPrinter();
    return {FPlatform.DeviceCaps(TRvDeviceCap::PhysicalOffsetX), FPlatform.DeviceCaps(TRvDeviceCap::PhysicalOffsetY)};
}

TRvPoint TRvPrinter::GetPrintableSize()
{
    CheckNoPrinter();
    return {FPlatform.DeviceCaps(TRvDeviceCap::HorzRes), FPlatform.DeviceCaps(TRvDeviceCap::VertRes)};
}

TRvPoint TRvPrinter::GetResolution()
{
    CheckNoPrinter();
    return {FPlatform.DeviceCaps(TRvDeviceCap::LogPixelsX), FPlatform.DeviceCaps(TRvDeviceCap::LogPixelsY)};
}

void TRvPrinter::BeginDocument(const std::string& title)
{
    FPlatform.SetJobTitle(title);
    FPlatform.BeginDocument();
}

TRvCanvas& TRvPrinter::PageCanvas()
{
    return FPlatform.PageCanvas();
}

void TRvPrinter::EndDocument()
{
    FPlatform.EndDocument();
}

void TRvPrinter::AbortDocument()
{
    FPlatform.AbortDocument();
}

void TRvPrinter::ReloadPrinterInfo()
{
    // The cache is forgotten first, so the platform's index always counts as
    // new and the check always runs.
    FCachedIndex = -1;
    FCachedIndex = FPlatform.CurrentPrinterIndex();
    CheckNoPrinter();
}

void TRvPrinter::PrintersMayHaveChanged(std::vector<TRvPrinterRecord> records)
{
    auto fresh = std::make_unique<TRvAllPrintersInfo>(std::move(records));
    if (fresh->SameAs(*FPrintersInfo))
        return;
    FPlatform.Discard();
    FPrintersInfo = std::move(fresh);
    FCachedIndex = -1;
}

bool TRvPrintDialog::Execute(QWidget* parent)
{
    if (!FPrinter.Platform().RunPrintDialog(parent))
        return false;
    FPrinter.ReloadPrinterInfo();
    return true;
}

bool TRvPrinterSetupDialog::Execute(QWidget* parent)
{
    if (!FPrinter.Platform().RunPrinterSetupDialog(parent))
        return false;
    FPrinter.ReloadPrinterInfo();
    return true;
}
