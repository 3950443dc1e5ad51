#include "U_Form.h"

#include "BackgroundMusic.h"
#include "Controls.h"
#include "Desktop.h"
#include "EffectCanvas.h"
#include "Effects.h"
#include "ExifLine.h"
#include "Glyphs.h"
#include "KeyTable.h"
#include "MediaPlayer.h"
#include "PictureList.h"
#include "ScreenSaver.h"
#include "Settings.h"
#include "SlideShow.h"
#include "Startup.h"
#include "TextLabel.h"
#include "U_print.h"
#include "U_Thread.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kSearchPollMs = 500;
constexpr int kDefaultShowIntervalMs = 3000;
constexpr int kMusicPollMs = 1000;
constexpr int kBarMouseLine = 50;  // the bar is up while the pointer is above this row
// The pointer leaves the picture after resting this long, and comes back on
// its first move.
constexpr int kPointerHideMs = 2000;

// The control bar's buttons, in the order of the form's layout: where each
// lies on the bar, its look and hint, whether it is a toggle, the handler a
// click runs, and the key of the show's key table that does the same (for a
// toggle: flips it, then as a click).
struct TBarButton {
    QToolButton* TF_Form::*Field;
    const char* Name;
    TGlyph Glyph;
    QRect Geometry;
    const char* Hint;
    bool Toggle;
    void (TF_Form::*Handler)();
    TKeyAction Key;
};

const TBarButton kBarButtons[] = {
    {&TF_Form::B_Dir,
     "B_Dir",
     TGlyph::Dir,
     {504, 0, 23, 22},
     "次のフォルダジャンプ",
     false,
     &TF_Form::B_DirClick,
     TKeyAction::NextFolder},
    {&TF_Form::B_play,
     "B_play",
     TGlyph::Play,
     {456, 0, 23, 22},
     "BGM",
     true,
     &TF_Form::B_playClick,
     TKeyAction::ToggleMusic},
    {&TF_Form::B_SHELL,
     "B_SHELL",
     TGlyph::Shell,
     {428, 0, 24, 22},
     "終了後現在のﾌｫﾙﾀﾞを開く",
     false,
     &TF_Form::B_SHELLClick,
     TKeyAction::OpenFolderAndEnd},
    {&TF_Form::B_End, "B_End", TGlyph::End, {400, 0, 24, 22}, "終了", false, &TF_Form::B_EndClick, TKeyAction::End},
    {&TF_Form::B_After,
     "B_After",
     TGlyph::After,
     {376, 0, 24, 22},
     "一つ進める",
     false,
     &TF_Form::B_AfterClick,
     TKeyAction::StepForward},
    {&TF_Form::B_GoStop,
     "B_GoStop",
     TGlyph::GoStop,
     {352, 0, 23, 22},
     "一時停止・再生",
     true,
     &TF_Form::B_GoStopClick,
     TKeyAction::TogglePause},
    {&TF_Form::B_Before,
     "B_Before",
     TGlyph::Before,
     {328, 0, 23, 22},
     "１つ戻る",
     false,
     &TF_Form::B_BeforeClick,
     TKeyAction::StepBack},
    {&TF_Form::B_Dir2,
     "B_Dir2",
     TGlyph::Dir2,
     {480, 0, 23, 22},
     "前のフォルダジャンプ",
     false,
     &TF_Form::B_Dir2Click,
     TKeyAction::PreviousFolder},
    {&TF_Form::B_Print,
     "B_Print",
     TGlyph::Print,
     {528, 0, 23, 22},
     "印刷",
     false,
     &TF_Form::B_PrintClick,
     TKeyAction::None},
};

void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

void SetBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// A text label at a fixed place in its own font and colour; "sizes itself"
// labels call adjustSize() on every change of text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry, int fontHeight,
                  const QColor& colour, bool bold = false)
{
    QLabel* label = ::MakeLabel(parent, name, text, geometry);
    label->setFont(PixelFont(fontHeight, bold));
    SetTextColour(label, colour);
    return label;
}

QToolButton* MakeBarButton(QWidget* parent, const TBarButton& row)
{
    auto* button = new TSpeedButton(parent);
    button->setObjectName(QString::fromLatin1(row.Name));
    button->setGeometry(row.Geometry);
    button->setIcon(MakeButtonIcon(row.Glyph));
    button->setIconSize(GlyphSize(row.Glyph));
    button->setToolTip(QString::fromUtf8(row.Hint));
    button->setCheckable(row.Toggle);
    // Bar buttons never take the keyboard: arrows and space belong to the show.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// A key press of a bar button: a toggle is flipped first, as a click would.
void PressBarButton(TF_Form& form, const TBarButton& row)
{
    if (row.Toggle) {
        QToolButton* button = form.*row.Field;
        button->setChecked(!button->isChecked());
    }
    (form.*row.Handler)();
}

// The EXIF line's label as a show step writes it.
class TExifLabel : public TExifLineOutput {
public:
    explicit TExifLabel(QLabel* label) : FLabel(label) {}

    void SetExifLineNow(const std::string& line) override
    {
        ++FVersion;
        FLabel->setText(ShowableLabelText(line));
        FLabel->adjustSize();
        FLabel->repaint();
    }

    void ClearExifLineLater() override
    {
        // The old line stays on screen until the show has handed control
        // back to the event loop.
        const unsigned version = ++FVersion;
        QTimer::singleShot(0, FLabel, [this, version] {
            // A later picture may have set its own line meanwhile.
            if (version == FVersion) {
                FLabel->setText(QString());
                FLabel->adjustSize();
            }
        });
    }

private:
    QLabel* FLabel;
    unsigned FVersion = 0;  // counts the changes of the line
};

}  // namespace

TF_Form::TF_Form(TDesktop& desktop, TFormOptions options) : FDesktop(desktop), FOptions(std::move(options))
{
    setObjectName(QStringLiteral("F_Form"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Pexaro Ver2"));
    setWindowIcon(MakeWindowIcon());
    setStatusTip(QString::fromUtf8("右クリックで終了"));
    setFont(PixelFont(12));
    SetBackground(this, Qt::black);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    CreateControls();
    FPointerTimer = new QTimer(this);
    FPointerTimer->setSingleShot(true);
    FPointerTimer->setInterval(kPointerHideMs);
    connect(FPointerTimer, &QTimer::timeout, this, [this] { HidePointer(); });
    FPointerTimer->start();
    qApp->installEventFilter(this);
    Guarded([&] { FormCreate(); });
}

TF_Form::~TF_Form()
{
    qApp->removeEventFilter(this);
    FormDestroy();
}

template <class F>
void TF_Form::Guarded(F&& handler)
{
    RunGuarded(FDesktop, std::forward<F>(handler));
}

void TF_Form::CreateControls()
{
    Timer1 = MakeTimer("Timer1", kSearchPollMs, &TF_Form::Timer1Timer);
    Timer2 = MakeTimer("Timer2", kDefaultShowIntervalMs, &TF_Form::Timer2Timer);
    Timer3 = MakeTimer("Timer3", kMusicPollMs, &TF_Form::Timer3Timer);
    CreatePictureArea();
    CreateSearchPanel();
    MediaPlayer1 = FOptions.MakeMediaPlayer ? FOptions.MakeMediaPlayer() : std::make_unique<TSdlMediaPlayer>();
    CreateIntervalControl();
    CreateInfoLabels();
    CreateControlBar();
    StackTextsOverPicture();
    ConnectControls();
}

QTimer* TF_Form::MakeTimer(const char* name, int intervalMs, void (TF_Form::*handler)())
{
    auto* timer = new QTimer(this);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setInterval(intervalMs);
    connect(timer, &QTimer::timeout, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    return timer;
}

void TF_Form::CreatePictureArea()
{
    Image1 = new TImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 577, 452);
    Image1->setStatusTip(QString::fromUtf8("左クリックで次へ、右クリックで終了"));
}

void TF_Form::CreateSearchPanel()
{
    Panel1 = new TPanel(this, TPanel::TBevel::Raised, TPanel::TBevel::Lowered, 3);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(108, 76, 316, 308);

    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(MakeSearchPanelPicture());
    Image2->setGeometry(6, 6, 304, 296);

    Label1 = MakeLabel(Panel1, "Label1", QString::fromUtf8("ファイル検索中"), {76, 40, 127, 19}, 19, Qt::yellow, true);
    Label1->setAttribute(Qt::WA_TranslucentBackground);

    Button1 = new QToolButton(Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QString::fromUtf8("中断"));
    Button1->setGeometry(104, 228, 75, 25);
    Button1->setFocusPolicy(Qt::NoFocus);
}

void TF_Form::CreateIntervalControl()
{
    UpDown1 = new TUpDown(this, 0, 20, 3);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(4, 4, 17, 17);
    UpDown1->setToolTip(QString::fromUtf8("画像の表示時間（秒）、0にすると限界速度だが反応が鈍くなる"));
    UpDown1->hide();

    L_Time = MakeLabel(this, "L_Time", QStringLiteral("3"), {20, 4, 21, 17}, 19, Qt::white);
    SetBackground(L_Time, Qt::black);
    L_Time->hide();
}

void TF_Form::CreateInfoLabels()
{
    l_exif = MakeLabel(this, "l_exif", QString(), {8, 28, 4, 4}, 11, Qt::cyan);
    SetBackground(l_exif, Qt::black);
    l_exif->hide();
    FExifLine = std::make_unique<TExifLabel>(l_exif);

    L_File = MakeLabel(this, "L_File", QStringLiteral("FileName:"), {8, 40, 54, 16}, 12, Qt::yellow);
    L_File->setToolTip(QString::fromUtf8("ファイルのフルパス"));
    SetBackground(L_File, Qt::black);
    L_File->hide();
}

void TF_Form::CreateControlBar()
{
    Panel2 = new TPanel(this, TPanel::TBevel::None, TPanel::TBevel::None, 0);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(48, 0, 553, 25);
    SetBackground(Panel2, Qt::black);
    Panel2->hide();

    for (const TBarButton& row : kBarButtons) {
        QToolButton* button = MakeBarButton(Panel2, row);
        this->*row.Field = button;
        const auto handler = row.Handler;
        connect(button, &QToolButton::clicked, this, [this, handler] { Guarded([&] { (this->*handler)(); }); });
    }

    L_Total = MakeLabel(Panel2, "L_Total", QStringLiteral("/Total"), {280, 4, 36, 13}, 13, Qt::white);
    L_NowPic = MakeLabel(Panel2, "L_NowPic", QStringLiteral("NowPic"), {240, 4, 41, 13}, 13, Qt::white);
    L_Total->setAttribute(Qt::WA_TranslucentBackground);
    L_NowPic->setAttribute(Qt::WA_TranslucentBackground);

    ScrollBar1 = new TScrollBar(Panel2);
    ScrollBar1->setObjectName(QStringLiteral("ScrollBar1"));
    ScrollBar1->setGeometry(4, 4, 233, 16);
    ScrollBar1->setSingleStep(1);
    ScrollBar1->setPageStep(5);
}

void TF_Form::StackTextsOverPicture()
{
    l_exif->raise();
    L_File->raise();
    UpDown1->raise();
    L_Time->raise();
    Panel2->raise();
    Panel1->raise();
}

void TF_Form::ConnectControls()
{
    connect(Image1, &TImage::MouseMoved, this, [this](int x, int y) { Guarded([&] { Image1MouseMove(x, y); }); });
    connect(Image1, &TImage::MouseReleased, this,
            [this](Qt::MouseButton button) { Guarded([&] { FormMouseUp(button); }); });
    connect(Button1, &QToolButton::clicked, this, [this] { Guarded([&] { Button1Click(); }); });
    connect(UpDown1, &TUpDown::PositionChanged, L_Time,
            [this](int position) { L_Time->setText(QString::number(position)); });
    connect(UpDown1, &TUpDown::Click, this, [this] { Guarded([&] { UpDown1Click(); }); });
    connect(ScrollBar1, &QScrollBar::actionTriggered, this, [this](int action) {
        static constexpr int kCodes[] = {-1, scLineDown, scLineUp, scPageDown, scPageUp, scTop, scBottom, scTrack};
        if (action > 0 && action < static_cast<int>(std::size(kCodes)))
            Guarded([&] { ScrollBar1Scroll(kCodes[action]); });
    });
    connect(ScrollBar1, &TScrollBar::EndScroll, this, [this] { Guarded([&] { ScrollBar1Scroll(scEndScroll); }); });
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this] { Guarded([&] { ScrollBar1Change(); }); });
}

void TF_Form::FormCreate()
{
    FRandom = std::make_unique<TEffectRandom>();
    FHideFileName = 0;
    FButtonMode = 0;
    FBarByMouse = false;
    FHideExif = 0;

    FRootFolder = ChooseRootFolder(FOptions.Arguments, FOptions.ProgramFolder);
    FProgramFolder = WithTrailingDelimiter(FOptions.ProgramFolder);
    PictureList = std::make_unique<TPictureList>();

    // The window and its controls are laid out in logical pixels, as on a
    // screen of ratio 1 and the logical size; the pictures have the device's
    // pixels. The ratio is the primary screen's, the one the show covers.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double ratio = primary->devicePixelRatio();
    QSize screen = FOptions.ScreenSize;
    QPoint origin;
    if (screen.isEmpty()) {
        screen = primary->geometry().size();
        // The primary screen need not be the one at the desktop's origin.
        origin = primary->geometry().topLeft();
    }
    setGeometry(QRect(origin, screen));
    Panel1->move(CentredOffset(width(), Panel1->width()), CentredOffset(height(), Panel1->height()));

    FScrolling = false;
    FPercentage = 100;
    FEffect = 0;

    TSlideShowSettings show = ReadSettingsFile();
    // Which names the search lists is a setting, so the search follows it.
    FSearchThread = new TMyThread(false, PictureList.get(), FRootFolder, show.AllFormats);

    const TDevicePictureArea area = DevicePictureArea(screen.width(), screen.height(), ratio, FPercentage);
    // The slide show comes before the picture area's two bitmaps: a first
    // picture the search has already found is decoded while they are made
    // and filled (16 MB at 1920 x 1080, some 10 ms on the way to it).
    const QSize bitmapSize = TImage::BitmapSize(area.Device.Width, area.Device.Height);
    show.Width = bitmapSize.width();
    show.Height = bitmapSize.height();
    show.PreviewWidth = area.Device.PreviewWidth;
    show.PreviewHeight = area.Device.PreviewHeight;
    show.PreviewLeft = area.PreviewLeft;
    show.PreviewTop = area.PreviewTop;
    show.DecodeAhead = FOptions.DecodeAhead;
    show.StartPicture = FOptions.StartPicture;
    FSlideShow = std::make_unique<TSlideShow>(*PictureList, show, [this](bool awake) { KeepScreenAwake(awake); });
    // The poll also runs the moment the search thread ends, so that the first
    // picture does not wait for the next tick. A search that ended already
    // has its first picture decoded from here on, and is polled once the
    // event loop runs.
    connect(
        FSearchThread, &QThread::finished, this, [this] { SearchFinished(); }, Qt::QueuedConnection);
    if (FSearchThread->SearchDone()) {
        FSlideShow->PrepareFirstPicture();
        QMetaObject::invokeMethod(
            this, [this] { SearchFinished(); }, Qt::QueuedConnection);
    }

    Image1->setGeometry(area.Logical.Left, area.Logical.Top, area.Logical.Width, area.Logical.Height);
    Image1->SetBitmapSize(area.Device.Width, area.Device.Height, ratio);
    FOffscreen = QImage(Image1->Bitmap().size(), QImage::Format_RGB32);
    FOffscreen.setDevicePixelRatio(ratio);
    FOffscreen.fill(Qt::black);

    // Both polls run from the start, whatever the music does next.
    Timer1->start();
    Timer3->start();

    FMusic = std::make_unique<TBackgroundMusic>(*MediaPlayer1, FProgramFolder, FSoundLoop);
    if (FMusic->StartMusic())
        B_play->setEnabled(false);
}

TSlideShowSettings TF_Form::ReadSettingsFile()
{
    TSlideShowSettings show;
    const TSettings settings = ReadSettings(FProgramFolder + "pexaro.ini");
    if (!settings.FileFound)
        return show;
    UpDown1->SetPosition(settings.Time);
    L_Time->setText(QString::number(settings.Time));
    Timer2->setInterval(settings.ShowIntervalMs);
    FHideFileName = settings.FHideFileName;
    if (FHideFileName)
        L_File->hide();
    FHideExif = settings.FHideExif;
    if (FHideExif)
        l_exif->hide();
    show.Loop = settings.FLoop;
    FButtonMode = settings.FButtonMode;
    if (FButtonMode != 0)
        HideControlBar();
    FPercentage = settings.Percentage;
    show.SizeMode = settings.FSizeMode;
    FEffect = settings.FEffect;
    show.Preview = settings.FPreview == 1;
    FSoundLoop = settings.FSoundLoop;
    show.Orientation = settings.FOrientation;
    show.AllFormats = settings.FAllFormats;
    return show;
}

void TF_Form::SearchFinished()
{
    // The tick brought forward: only while the poll runs (not after the end
    // or once the show has begun), and only after the finished flag, which a
    // stopped search never raises.
    if (!Timer1->isActive() || !FSearchThread || !FSearchThread->SearchDone())
        return;
    Guarded([&] {
        // Its decode runs beside the rest of the poll's step.
        FSlideShow->PrepareFirstPicture();
        Timer1Timer();
    });
}

void TF_Form::FormDestroy()
{
    // A decode in progress stops at its next band; the thread is joined here.
    FSlideShow.reset();
    // Deleting the thread stops the walk at its next entry and waits until
    // the thread has ended; only then may the list go.
    delete FSearchThread;
    FSearchThread = nullptr;
    FOffscreen = QImage();
    PictureList.reset();
}

bool TF_Form::Paused() const
{
    return FSlideShow && FSlideShow->Paused();
}

bool TF_Form::Terminated() const
{
    return FSlideShow && FSlideShow->Ended();
}

int TF_Form::NextIndex() const
{
    return FSlideShow->Position().FNextIndex;
}

int TF_Form::CurrentIndex() const
{
    return FSlideShow->Position().FCurrentIndex;
}

int TF_Form::SizeMode() const
{
    return FSlideShow->Settings().SizeMode;
}

int TF_Form::Preview() const
{
    return FSlideShow->Settings().Preview ? 1 : 0;
}

bool TF_Form::Loop() const
{
    return FSlideShow->Settings().Loop;
}

bool TF_Form::Orientation() const
{
    return FSlideShow->Settings().Orientation;
}

int TF_Form::PreviewWidth() const
{
    return FSlideShow->Settings().PreviewWidth;
}

int TF_Form::PreviewHeight() const
{
    return FSlideShow->Settings().PreviewHeight;
}

const TFolderJumps& TF_Form::FolderJumps() const
{
    return FSlideShow->FolderJumps();
}

std::string TF_Form::PreparedPicturePath() const
{
    return FSlideShow->PreparedPicturePath();
}

bool TF_Form::PreparingPicture() const
{
    return FSlideShow->PreparingPicture();
}

int TF_Form::PreparedPicturesShown() const
{
    return FSlideShow->PreparedPicturesShown();
}

void TF_Form::ShowControlBar()
{
    Panel2->show();
    UpDown1->show();
    L_Time->show();
    if (!FHideFileName)
        L_File->show();
    if (!FHideExif)
        l_exif->show();
}

void TF_Form::HideControlBar()
{
    Panel2->hide();
    UpDown1->hide();
    L_Time->hide();
    if (!FHideFileName)
        L_File->hide();
    if (!FHideExif)
        l_exif->hide();
}

void TF_Form::EndProgram()
{
    if (FSlideShow)
        FSlideShow->End();
    Timer1->stop();
    Timer2->stop();
    FDesktop.Terminate();
}

void TF_Form::KeepScreenAwake(bool awake)
{
    if (!FOptions.ScreenSaver)
        return;
    if (awake)
        FOptions.ScreenSaver->Inhibit();
    else
        FOptions.ScreenSaver->Release();
}

void TF_Form::Button1Click()
{
    EndProgram();
}

void TF_Form::Image1MouseMove(int, int y)
{
    // During the search the bar would offer steps through a list that is
    // still being written.
    if (FButtonMode != 2 || Searching())
        return;
    if (y < kBarMouseLine && !FBarByMouse) {
        FBarByMouse = true;
        ShowControlBar();
    } else if (y >= kBarMouseLine && FBarByMouse) {
        FBarByMouse = false;
        HideControlBar();
    }
}

bool TF_Form::OverOtherControl(const QPoint& position) const
{
    // Events that a label or the bar passed on to the window are not the
    // window's own: only the window itself and the picture area answer the
    // pointer.
    const QWidget* child = childAt(position);
    return child && child != Image1;
}

void TF_Form::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!OverOtherControl(p))
        Guarded([&] { Image1MouseMove(p.x(), p.y()); });
}

void TF_Form::mouseReleaseEvent(QMouseEvent* event)
{
    if (!OverOtherControl(event->position().toPoint()))
        Guarded([&] { FormMouseUp(event->button()); });
}

void TF_Form::PointerMoved()
{
    if (cursor().shape() == Qt::BlankCursor)
        unsetCursor();
    FPointerTimer->start();
}

void TF_Form::HidePointer()
{
    // Over the bar, a label or the search panel the pointer stays: it is
    // about to be used there.
    if (OverOtherControl(mapFromGlobal(QCursor::pos())))
        return;
    setCursor(Qt::BlankCursor);
}

bool TF_Form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        if (auto* moved = qobject_cast<QWidget*>(watched); moved && moved->window() == this)
            PointerMoved();
        return QWidget::eventFilter(watched, event);
    }
    // The window sees every key before its controls do, and keys act when
    // they are released, once per press.
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
        const bool shift = key->modifiers() & Qt::ShiftModifier;
        Guarded([&] { FormKeyUp(VirtualKeyOf(key->key()), shift); });
    }
    return true;
}

void TF_Form::Timer1Timer()
{
    if (!FSearchThread)
        return;
    if (!FSearchThread->SearchDone()) {
        Label1->setVisible(!Label1->isVisible());
        return;
    }
    Timer1->stop();
    Panel1->hide();
    if (FButtonMode == 0)
        ShowControlBar();
    FSlideShow->Begin();
    delete FSearchThread;
    FSearchThread = nullptr;
    RestartShowTimer();
    ShowPicture(TStepBy::Show);
}

void TF_Form::Timer2Timer()
{
    ShowPicture(TStepBy::Show);
}

void TF_Form::RestartShowTimer()
{
    Timer2->stop();
    // An end that came while a report was open is not undone by the report's close.
    if (!FSlideShow->Paused() && !FSlideShow->Ended())
        Timer2->start();
}

void TF_Form::ShowNoPictures()
{
    FNoPictures = true;
    Timer2->stop();
    FDesktop.ShowMessage("画像がありません", "終了", TDesktop::TIcon::None);
    EndProgram();
}

void TF_Form::ShowPicture(TStepBy by)
{
    if (!StepOrEndShow(by))
        return;
    try {
        DrawStep();
    } catch (...) {
        // What the step did before its error stays, the indexes moved on
        // included; the timer, off since the area was cleared, stays off
        // while the report is open, so that no step runs under it.
        const std::exception_ptr error = std::current_exception();
        if (FSlideShow->ReportStepError())
            RunGuarded(FDesktop, [&] { std::rethrow_exception(error); });
        RestartShowTimer();
    }
}

void TF_Form::DrawStep()
{
    ScrollBar1->setRange(0, PictureList->Count() - 1);
    ClearPictureArea();
    ShowFileLine();
    FSlideShow->ComposePicture(FOffscreen, *FExifLine);
    FSlideShow->ComposePreview(FOffscreen);
    RunTransition();
    RestartShowTimer();
    Image1->repaint();
    FSlideShow->Shown();
    ShowPosition();
}

bool TF_Form::StepOrEndShow(TStepBy by)
{
    if (FSlideShow->Ended())
        return false;
    switch (FSlideShow->Step(by)) {
    case TIndexStepResult::Show: return true;
    case TIndexStepResult::NoPictures: ShowNoPictures(); return false;
    case TIndexStepResult::EndOfShow: EndProgram(); return false;
    }
    return false;
}

void TF_Form::ClearPictureArea()
{
    // The off-screen bitmap is made black by the step's composition, and
    // only when no prepared picture replaces it whole.
    Timer2->stop();
    Panel2->repaint();
}

void TF_Form::ShowFileLine()
{
    L_File->setText(ShowableLabelText(PictureList->Path(CurrentIndex())));
    L_File->adjustSize();
    L_File->repaint();
}

void TF_Form::RunTransition()
{
    const int effect = ChooseEffect(FEffect, *FRandom);
    if (effect < 0) {
        // The picture area becomes the composed picture in one step; the old
        // bitmap is composed over afresh in the next step, so the two swap
        // instead of being copied.
        Image1->Bitmap().swap(FOffscreen);
        FSlideShow->Swapped();
        return;
    }
    TImageCanvas canvas(FOffscreen, Image1->Bitmap(), [this] { Image1->repaint(); });
    RunEffect(effect, FOffscreen.width(), FOffscreen.height(), canvas, *FRandom);
}

void TF_Form::ShowPosition()
{
    const int n = PictureList->Count();
    FScrolling = false;
    ScrollBar1->setRange(0, n - 1);
    ScrollBar1->setValue(CurrentIndex());
    L_Total->setText(QStringLiteral("/%1").arg(n));
    L_NowPic->setText(QString::number(CurrentIndex() + 1));
}

void TF_Form::StepByUser(void (TSlideShow::*target)())
{
    if (Searching())
        return;
    if (target)
        (FSlideShow.get()->*target)();
    RestartShowTimer();
    ShowPicture();
}

void TF_Form::FormMouseUp(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        EndProgram();
    else if (button == Qt::LeftButton)
        StepByUser();
}

void TF_Form::B_EndClick()
{
    EndProgram();
}

void TF_Form::B_AfterClick()
{
    StepByUser();
}

void TF_Form::B_BeforeClick()
{
    StepByUser(&TSlideShow::StepBack);
}

void TF_Form::B_DirClick()
{
    StepByUser(&TSlideShow::NextFolder);
}

void TF_Form::B_Dir2Click()
{
    StepByUser(&TSlideShow::PreviousFolder);
}

void TF_Form::B_GoStopClick()
{
    FSlideShow->TogglePause();
    if (FSlideShow->Paused())
        Timer2->stop();
    else
        Timer2->start();
}

void TF_Form::HoldShow()
{
    FSlideShow->Pause();
    Timer2->stop();
    B_GoStop->setChecked(true);
}

void TF_Form::UpDown1Click()
{
    const int interval = L_Time->text().toInt() * 1000 + 100;
    // A running timer starts its countdown afresh when the interval changes;
    // a stopped one stays stopped.
    if (interval != Timer2->interval())
        Timer2->setInterval(interval);
}

void TF_Form::ScrollBar1Scroll(int scrollCode)
{
    if (Searching())
        return;
    L_NowPic->setText(QString::number(ScrollBar1->value() + 1));
    if (scrollCode != scEndScroll) {
        FScrolling = true;
        RestartShowTimer();
        return;
    }
    // The thumb was let go: the picture at the bar's position is shown.
    FScrolling = false;
    FSlideShow->GoTo(ScrollBar1->value());
    StepByUser();
}

void TF_Form::ScrollBar1Change()
{
    if (!FScrolling)
        return;
    FSlideShow->GoTo(ScrollBar1->value());
    RestartShowTimer();
    FScrolling = false;
}

void TF_Form::B_SHELLClick()
{
    if (const std::optional<TPicturePaths> picture = FSlideShow->CurrentPicture())
        FDesktop.OpenFolder(FolderToOpen(picture->Disk), picture->Disk);
    EndProgram();
}

void TF_Form::FormKeyUp(int key, bool shift)
{
    if (Searching())
        return;
    const TKeyAction action = LookUpKey(key, shift);
    if (action == TKeyAction::None)
        return;
    for (const TBarButton& row : kBarButtons)
        if (row.Key == action)
            return PressBarButton(*this, row);
}

void TF_Form::Timer3Timer()
{
    if (FMusic)
        FMusic->Timer3Timer();
}

void TF_Form::B_playClick()
{
    // The button's held-down state means "paused"; a disabled button only
    // shows it.
    if (B_play->isEnabled() && FMusic)
        FMusic->TogglePause();
}

void TF_Form::B_PrintClick()
{
    const std::optional<TPicturePaths> picture = FSlideShow->CurrentPicture();
    if (!picture || !FileExists(picture->Disk))
        return;
    HoldShow();
    if (!FPrintDialog)
        return;
    // A picture that cannot be loaded, or no printer, ends the handler here:
    // the dialog stays hidden and the show paused.
    FPrintDialog->SetOrientation(FSlideShow->Settings().Orientation);
    FPrintDialog->SetAllFormats(FSlideShow->Settings().AllFormats);
    FPrintDialog->LoadPicture(picture->Shown, picture->Disk);
    FPrintDialog->ShowModal();
}
