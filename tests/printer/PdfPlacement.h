#pragma once

#include <QImage>

#include <string>
#include <vector>

// One picture embedded in a PDF, as pdfimages lists it.
struct TPdfImage {
    int Page = 0;
    int Width = 0;  // pixels as stored
    int Height = 0;
    bool Interpolate = false;
};

// What a printed PDF holds, measured with poppler-utils (pdfinfo, pdfimages,
// pdftoppm). The ink box is the smallest rectangle of page 1 holding every
// dark pixel, in millimetres from the page's top-left
// corner, measured on a rendering at RenderDpi. Draw a black (or very dark)
// picture to measure its placement.
struct TPdfPlacement {
    static constexpr int RenderDpi = 300;

    int Pages = 0;
    double PageWidthMm = 0;
    double PageHeightMm = 0;
    std::vector<TPdfImage> Images;
    bool HasInk = false;
    double LeftMm = 0;
    double TopMm = 0;
    double RightMm = 0;
    double BottomMm = 0;
};

// Measures pdf; throws std::runtime_error when a poppler tool fails.
TPdfPlacement MeasurePdf(const std::string& pdf);

// Page 1 of pdf rendered at dpi (pdftoppm), one pixel per 1/dpi inch from the
// page's top-left corner; throws std::runtime_error when poppler fails.
QImage RenderPdfPage(const std::string& pdf, int dpi = TPdfPlacement::RenderDpi);
