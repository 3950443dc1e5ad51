#include "U_print.h"

#include "Desktop.h"
#include "PictureLoader.h"
#include "RvPrinters.h"
#include "SpinEdit.h"
#include "TextLabel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

constexpr int kFontPixels = 12;
// The window's outer size, its frame included where the window system tells
// the frame's size.
constexpr QSize kOuterSize(319, 278);
constexpr int kInitialSide = 128;  // millimetres on the picture's longer side
constexpr int kInitialWidth = 128;
constexpr int kInitialHeight = 100;
constexpr int kMinEditValue = 1;
constexpr int kMaxEditValue = 500;
constexpr int kSmallestPrint = 5;  // millimetres
constexpr const char* kDocumentTitle = "Pexaro.";
constexpr const char* kEnterFiveOrMore = "5以上の数値を入力してください。";
constexpr const char* kWidthTooSmall = "幅の値が小さすぎます。";
constexpr const char* kHeightTooSmall = "高さの値が小さすぎます。";
// The page's hatch is drawn in the colour of window frames.
const QColor kWindowFrameColour(Qt::black);

// The busy cursor for as long as the object lives.
class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// An open print document: abandoned unless it was ended, so that a failure
// while drawing leaves no half job in the queue.
class TOpenDocument {
public:
    explicit TOpenDocument(TRvPrinter& printer) : FPrinter(printer) {}
    ~TOpenDocument()
    {
        if (!FEnded)
            FPrinter.AbortDocument();
    }
    TOpenDocument(const TOpenDocument&) = delete;
    TOpenDocument& operator=(const TOpenDocument&) = delete;
    void End()
    {
        FPrinter.EndDocument();
        FEnded = true;
    }

private:
    TRvPrinter& FPrinter;
    bool FEnded = false;
};

// Counts a handler as running while the object lives.
class TNestedHandler {
public:
    explicit TNestedHandler(int& depth) : FDepth(depth) { ++FDepth; }
    ~TNestedHandler() { --FDepth; }
    TNestedHandler(const TNestedHandler&) = delete;
    TNestedHandler& operator=(const TNestedHandler&) = delete;

private:
    int& FDepth;
};

QLabel* MakeDialogLabel(QWidget* parent, const char* name, const char* text, const QRect& geometry)
{
    QLabel* label = MakeLabel(parent, name, QString::fromUtf8(text), geometry);
    // Labels size themselves to their text: the given width is what the
    // text needs in the dialog's font, and a wider rendering is not cut off.
    label->resize(std::max(geometry.width(), label->sizeHint().width()), geometry.height());
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QRadioButton* MakeRadio(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setGeometry(geometry);
    return radio;
}

TSpinEdit* MakeSpinEdit(QWidget* parent, const char* name, QRect geometry, int value)
{
    auto* edit = new TSpinEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(geometry);
    edit->SetRange(kMinEditValue, kMaxEditValue);
    edit->SetValue(value);
    return edit;
}

void Place(QWidget* widget, const TLayoutBox& box)
{
    widget->setGeometry(box.Left, box.Top, std::max(box.Width, 0), std::max(box.Height, 0));
}

}  // namespace

TShape::TShape(QWidget* parent, const QColor& fill, Qt::BrushStyle style) : QWidget(parent), FFill(fill), FStyle(style)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A hatch leaves the background between its lines showing.
    painter.fillRect(rect(), QBrush(FFill, FStyle));
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

TF_Print::TF_Print(TDesktop& desktop, TRvPrinter& printer, QWidget* parent)
    : QDialog(parent), FDesktop(desktop), FPrinter(printer)
{
    setObjectName(QStringLiteral("F_Print"));
    setWindowTitle(QStringLiteral("F_Print"));
    setModal(true);
    setFont(PixelFont(kFontPixels));
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    resize(kOuterSize);
    CreateControls();
    Guarded([&] { FormCreate(); });
}

TF_Print::~TF_Print()
{
    FormDestroy();
}

template <class F>
void TF_Print::Guarded(F&& handler)
{
    TNestedHandler nested(FHandlerDepth);
    if (FHandlerDepth > 1)
        handler();
    else
        RunGuarded(FDesktop, std::forward<F>(handler));
}

void TF_Print::CreateControls()
{
    Label1 = MakeDialogLabel(this, "Label1", "幅：", {184, 104, 18, 12});
    Label2 = MakeDialogLabel(this, "Label2", "高：", {184, 124, 18, 12});
    Label3 = MakeDialogLabel(this, "Label3", "mm", {268, 104, 18, 12});
    Label4 = MakeDialogLabel(this, "Label4", "mm", {268, 128, 18, 12});
    B_Setup = MakeButton(this, "B_Setup", "ﾌﾟﾘﾝﾀ設定", {12, 192, 61, 25});
    B_Print = MakeButton(this, "B_Print", "印刷", {88, 192, 65, 25});

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setGeometry(4, 0, 170, 180);
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    ScrollBox1->setWidgetResizable(false);
    FPreviewContents = new QWidget;
    FPreviewContents->setObjectName(QStringLiteral("ScrollBox1Contents"));
    S_Paper = new TShape(FPreviewContents, kWindowFrameColour, Qt::FDiagPattern);
    S_Paper->setObjectName(QStringLiteral("S_Paper"));
    S_Paper->setGeometry(0, 0, 160, 160);
    S_Print = new TShape(FPreviewContents, Qt::white, Qt::SolidPattern);
    S_Print->setObjectName(QStringLiteral("S_Print"));
    S_Print->setGeometry(8, 8, 65, 65);
    Shape1 = new TShape(FPreviewContents, Qt::white, Qt::SolidPattern);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(16, 80, 81, 73);
    ScrollBox1->setWidget(FPreviewContents);
    ResizePreviewContents();

    S_Width = MakeSpinEdit(this, "S_Width", {204, 100, 61, 21}, kInitialWidth);
    S_Height = MakeSpinEdit(this, "S_Height", {204, 124, 61, 21}, kInitialHeight);
    RadioButton1 = MakeRadio(this, "RadioButton1", "指定", {188, 8, 113, 17});
    RadioButton1->setChecked(true);
    RadioButton2 = MakeRadio(this, "RadioButton2", "幅に合わせる", {188, 24, 113, 17});
    RadioButton3 = MakeRadio(this, "RadioButton3", "高さに合わせる", {188, 40, 113, 17});
    RadioButton4 = MakeRadio(this, "RadioButton4", "用紙に合わせる", {188, 56, 113, 17});
    Button1 = MakeButton(this, "Button1", "キャンセル", {168, 192, 65, 25});

    RvPrintDialog1 = std::make_unique<TRvPrintDialog>(FPrinter);
    RvPrinterSetupDialog1 = std::make_unique<TRvPrinterSetupDialog>(FPrinter);

    QWidget* tabOrder[] = {B_Setup,      B_Print,      ScrollBox1,   S_Width,      S_Height,
                           RadioButton1, RadioButton2, RadioButton3, RadioButton4, Button1};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // Handlers are bound only now, so that the initial values raise nothing.
    connect(B_Setup, &QPushButton::clicked, this, [this] { Guarded([&] { B_SetupClick(); }); });
    connect(B_Print, &QPushButton::clicked, this, [this] { Guarded([&] { B_PrintClick(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded([&] { Button1Click(); }); });
    S_Width->OnChange = [this] { Guarded([&] { S_WidthChange(); }); };
    S_Width->OnExit = [this] { Guarded([&] { S_WidthExit(); }); };
    S_Height->OnChange = [this] { Guarded([&] { S_HeightChange(); }); };
    S_Height->OnExit = [this] { Guarded([&] { S_HeightExit(); }); };
    // A radio button's handler runs when it becomes checked, never when a
    // click leaves it as it was.
    const std::pair<QRadioButton*, void (TF_Print::*)()> radios[] = {{RadioButton1, &TF_Print::RadioButton1Click},
                                                                     {RadioButton2, &TF_Print::RadioButton2Click},
                                                                     {RadioButton3, &TF_Print::RadioButton3Click},
                                                                     {RadioButton4, &TF_Print::RadioButton4Click}};
    for (const auto& [radio, handler] : radios)
        connect(radio, &QRadioButton::toggled, this, [this, h = handler](bool checked) {
            if (checked)
                Guarded([&] { (this->*h)(); });
        });
}

void TF_Print::FormCreate()
{
    FPrintBitmap = QImage();
    FCoupling = false;
}

void TF_Print::FormDestroy()
{
    FPrintBitmap = QImage();
}

void TF_Print::LoadPicture(const std::string& shownPath, const std::string& diskPath)
{
    // Errors of every step reach the caller, including those raised by the
    // edits' change notifications on the way.
    TNestedHandler nested(FHandlerDepth);
    FPrintBitmap = ::LoadPicture(shownPath, diskPath, FOrientation, FAllFormats);
    try {
        MeasurePage();
        SetInitialSize();
        UpdatePictureRect();
    } catch (...) {
        // The dialog is not shown, so it will not close and let it go.
        FPrintBitmap = QImage();
        throw;
    }
}

void TF_Print::ShowModal()
{
    PlaceOnScreen();
    exec();
}

void TF_Print::PlaceOnScreen()
{
    QSize outer = kOuterSize;
    QMargins frame;
    if (QWindow* window = windowHandle())
        frame = window->frameMargins();
    resize(outer.width() - frame.left() - frame.right(), outer.height() - frame.top() - frame.bottom());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.left() + (area.width() - outer.width()) / 2, area.top() + (area.height() - outer.height()) / 2);
    }
}

void TF_Print::done(int result)
{
    QDialog::done(result);
    FPrintBitmap = QImage();
}

void TF_Print::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    PlaceOnScreen();
    // The window manager tells the frame's size only once the window is
    // mapped; then the client area is made smaller by it.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            PlaceOnScreen();
    });
}

void TF_Print::keyPressEvent(QKeyEvent* event)
{
    // Neither Esc nor Enter closes the dialog or presses a button for it; a
    // focused button answers Enter and the space bar itself.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Print::MeasurePage()
{
    TBusyCursor busy;
    repaint();
    const TRvPoint paper = FPrinter.GetPaperSize();
    const TRvPoint offset = FPrinter.GetPrintableOffset();
    const TRvPoint printable = FPrinter.GetPrintableSize();
    const TRvPoint resolution = FPrinter.GetResolution();
    FMetrics = {paper.X, paper.Y, offset.X, offset.Y, printable.X, printable.Y, resolution.X, resolution.Y};
    const TPagePreview preview = PreviewPage(FMetrics);
    FPreviewScale = preview.Scale;
    Place(S_Paper, preview.Paper);
    Place(S_Print, preview.Print);
    ResizePreviewContents();
}

void TF_Print::SetInitialSize()
{
    if (FPrintBitmap.width() < FPrintBitmap.height()) {
        S_Height->SetValue(kInitialSide);
        WidthFromHeight();
    } else {
        S_Width->SetValue(kInitialSide);
        HeightFromWidth();
    }
}

void TF_Print::HeightFromWidth()
{
    const int width = S_Width->Value();
    if (width == 0)
        return;
    S_Height->SetValue(::HeightFromWidth(FPrintBitmap.width(), FPrintBitmap.height(), width));
}

void TF_Print::WidthFromHeight()
{
    const int height = S_Height->Value();
    if (height == 0)
        return;
    S_Width->SetValue(::WidthFromHeight(FPrintBitmap.width(), FPrintBitmap.height(), height));
}

void TF_Print::S_WidthChange()
{
    if (FCoupling)
        return;
    FCoupling = true;
    HeightFromWidth();
    FCoupling = false;
    UpdatePictureRect();
}

void TF_Print::S_HeightChange()
{
    if (FCoupling)
        return;
    FCoupling = true;
    WidthFromHeight();
    FCoupling = false;
    UpdatePictureRect();
}

void TF_Print::UpdatePictureRect()
{
    TPagePreview preview;
    preview.Scale = FPreviewScale;
    preview.Paper = {0, 0, S_Paper->width(), S_Paper->height()};
    Place(Shape1, PreviewPictureBox(FMetrics, preview, S_Width->Value(), S_Height->Value()));
    ResizePreviewContents();
}

void TF_Print::ResizePreviewContents()
{
    // The box scrolls over whatever of the shapes lies right of or below its
    // corner, as far as the farthest edge.
    int right = 0;
    int bottom = 0;
    for (const QWidget* shape :
         {static_cast<QWidget*>(S_Paper), static_cast<QWidget*>(S_Print), static_cast<QWidget*>(Shape1)}) {
        right = std::max(right, shape->geometry().right() + 1);
        bottom = std::max(bottom, shape->geometry().bottom() + 1);
    }
    FPreviewContents->resize(right, bottom);
}

void TF_Print::RadioButton1Click()
{
    if (!RadioButton1->isChecked())
        return;
    S_Width->setEnabled(true);
    S_Height->setEnabled(true);
}

void TF_Print::FitToWidth()
{
    S_Width->SetValue(FitWidth(FMetrics));
    HeightFromWidth();
    UpdatePictureRect();
}

void TF_Print::FitToHeight()
{
    S_Height->SetValue(FitHeight(FMetrics));
    WidthFromHeight();
    UpdatePictureRect();
}

void TF_Print::RadioButton2Click()
{
    if (!RadioButton2->isChecked())
        return;
    S_Width->setEnabled(false);
    S_Height->setEnabled(false);
    FitToWidth();
}

void TF_Print::RadioButton3Click()
{
    if (!RadioButton3->isChecked())
        return;
    S_Width->setEnabled(false);
    S_Height->setEnabled(false);
    FitToHeight();
}

void TF_Print::RadioButton4Click()
{
    if (!RadioButton4->isChecked())
        return;
    S_Width->setEnabled(false);
    S_Height->setEnabled(false);
    if (PaperFitsHeight(FMetrics, FPrintBitmap.width(), FPrintBitmap.height()))
        FitToHeight();
    else
        FitToWidth();
}

void TF_Print::LeaveSizeEdit(TSpinEdit* edit)
{
    // Reading the value and moving the focus cannot fail here: a text that is
    // no number reads as 1, and the edit is enabled while it has the focus.
    if (edit->Value() < kSmallestPrint) {
        FDesktop.ShowMessage(kEnterFiveOrMore, kApplicationTitle, TDesktop::TIcon::None);
        edit->setFocus(Qt::OtherFocusReason);
    }
}

void TF_Print::S_WidthExit()
{
    LeaveSizeEdit(S_Width);
}

void TF_Print::S_HeightExit()
{
    LeaveSizeEdit(S_Height);
}

void TF_Print::B_SetupClick()
{
    RvPrinterSetupDialog1->Execute(this);
    MeasurePage();
    UpdatePictureRect();
}

void TF_Print::B_PrintClick()
{
    const int width = S_Width->Value();
    const int height = S_Height->Value();
    if (width < kSmallestPrint) {
        FDesktop.ShowMessage(kWidthTooSmall, kApplicationTitle, TDesktop::TIcon::None);
        return;
    }
    if (height < kSmallestPrint) {
        FDesktop.ShowMessage(kHeightTooSmall, kApplicationTitle, TDesktop::TIcon::None);
        return;
    }
    if (!RvPrintDialog1->Execute(this))
        return;
    {
        TBusyCursor busy;
        repaint();
        TOpenDocument document(FPrinter);
        FPrinter.BeginDocument(kDocumentTitle);
        // The measured metrics are used even when the print dialog chose
        // another printer: what the preview showed is what is printed.
        const TPageRect target = PrintRect(FMetrics, width, height);
        FPrinter.PageCanvas().StretchDraw(target.Left, target.Top, target.Right, target.Bottom, FPrintBitmap);
        document.End();
    }
    accept();
}

void TF_Print::Button1Click()
{
    reject();
}
