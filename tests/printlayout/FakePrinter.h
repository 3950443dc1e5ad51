#pragma once

#include "PrintLayout.h"
#include "RecordingDesktop.h"
#include "RvPrinters.h"

#include <QImage>
#include <QRect>

#include <functional>
#include <string>
#include <vector>

// The A4 page at 600 dpi of the worked example: 4960 × 7016, printable
// 4760 × 6816 at 100, 100.
inline TPageMetrics A4At600()
{
    return {4960, 7016, 100, 100, 4760, 6816, 600, 600};
}

// One StretchDraw on the page canvas.
struct TStretchCall {
    QRect Target;  // left, top, right - left, bottom - top
    QSize BitmapSize;
    QImage Bitmap;
};

// A printer platform with fixed metrics and a page canvas that records what
// is drawn on it: what a real printer would be asked, without a printer.
class TFakePrinterPlatform : public TPrinterPlatform, public TRvCanvas {
public:
    std::vector<TRvPrinterRecord> Printers{{"PDF", 0}};
    TPageMetrics Metrics = A4At600();
    bool ConfirmPrint = true;
    bool ConfirmSetup = true;
    // What the printer-setup dialog changes when it is confirmed.
    std::function<void(TFakePrinterPlatform&)> Setup;
    // Failures of the document steps, as the system would refuse them.
    bool FailDraw = false;
    bool FailEnd = false;
    // Called for every StretchDraw, after it is recorded.
    std::function<void(const QRect&, const QImage&)> Draw;
    // Called when the print dialog is confirmed and when the document ends.
    std::function<void()> PrintConfirmed;
    std::function<void()> DocumentEnded;
    std::function<void()> DocumentBegun;

    // "title:...", "begin", "draw", "end", "abort" (only when one was open),
    // "print-dialog", "setup-dialog", in order.
    std::vector<std::string> Log;
    std::vector<TStretchCall> Draws;
    bool DocumentOpen = false;

    std::vector<TRvPrinterRecord> EnumeratePrinters() override { return Printers; }
    int CurrentPrinterIndex() override { return Printers.empty() ? -1 : 0; }

    int DeviceCaps(TRvDeviceCap cap) override
    {
        switch (cap) {
        case TRvDeviceCap::PhysicalWidth: return Metrics.PaperWidth;
        case TRvDeviceCap::PhysicalHeight: return Metrics.PaperHeight;
        case TRvDeviceCap::PhysicalOffsetX: return Metrics.OffsetX;
        case TRvDeviceCap::PhysicalOffsetY: return Metrics.OffsetY;
        case TRvDeviceCap::HorzRes: return Metrics.PrintableWidth;
        case TRvDeviceCap::VertRes: return Metrics.PrintableHeight;
        case TRvDeviceCap::LogPixelsX: return Metrics.ResolutionX;
        case TRvDeviceCap::LogPixelsY: return Metrics.ResolutionY;
        }
        return 0;
    }

    void SetJobTitle(const std::string& title) override { Log.push_back("title:" + title); }

    void BeginDocument() override
    {
        Log.push_back("begin");
        DocumentOpen = true;
        if (DocumentBegun)
            DocumentBegun();
    }

    TRvCanvas& PageCanvas() override { return *this; }

    void StretchDraw(int left, int top, int right, int bottom, const QImage& bitmap) override
    {
        if (FailDraw)
            throw ERvPrinter("描画に失敗しました");
        Log.push_back("draw");
        Draws.push_back({QRect(left, top, right - left, bottom - top), bitmap.size(), bitmap});
        if (Draw)
            Draw(Draws.back().Target, bitmap);
    }

    void EndDocument() override
    {
        if (FailEnd)
            throw ERvPrinter("印刷を終えられません");
        Log.push_back("end");
        DocumentOpen = false;
        if (DocumentEnded)
            DocumentEnded();
    }

    void AbortDocument() override
    {
        if (!DocumentOpen)
            return;
        Log.push_back("abort");
        DocumentOpen = false;
    }

    void Discard() override {}

    bool RunPrintDialog(QWidget*) override
    {
        Log.push_back("print-dialog");
        if (ConfirmPrint && PrintConfirmed)
            PrintConfirmed();
        return ConfirmPrint;
    }

    bool RunPrinterSetupDialog(QWidget*) override
    {
        Log.push_back("setup-dialog");
        if (ConfirmSetup && Setup)
            Setup(*this);
        return ConfirmSetup;
    }

    void SetChangeHandler(std::function<void(std::vector<TRvPrinterRecord>)>) override {}
};
