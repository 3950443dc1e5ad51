// The control bar, the search panel and the window icon as the real window
// shows them, compared pixel for pixel with reference pictures committed
// beside this test. They were taken while the art was still drawn by code, so
// a pass proves that reading it from files changed no pixel. A difference
// leaves the window's actual picture in the temporary folder, to look at, or
// to adopt as the new reference when the art changes on purpose.

#include "Controls.h"
#include "Desktop.h"
#include "RecordingDesktop.h"
#include "TempFolder.h"
#include "U_Form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// The main window over an empty folder: its search runs in the background,
// and no timer is let run, so its controls stay as it made them.
class WindowLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFormOptions options;
        options.Arguments = {FRoot.Text()};
        options.ProgramFolder = FProgramFolder.Text();
        options.ScreenSize = QSize(1000, 750);
        FForm = std::make_unique<TF_Form>(FDesktop, options);
    }

    std::vector<QToolButton*> BarButtons() const
    {
        return {FForm->B_Before, FForm->B_GoStop, FForm->B_After, FForm->B_End,  FForm->B_SHELL,
                FForm->B_play,   FForm->B_Dir2,   FForm->B_Dir,   FForm->B_Print};
    }

    TTempFolder FRoot;
    TTempFolder FProgramFolder;
    TRecordingDesktop FDesktop;
    std::unique_ptr<TF_Form> FForm;
};

QImage Grab(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QString ReferencePath(const char* name)
{
    return QStringLiteral(PEXARO_GLYPHS_REFERENCE_DIR "/") + name;
}

// Compares actual with the reference picture name, leaving out the ignored
// rectangles (texts, whose pixels come from the installed font).
void ExpectLooksLikeReference(const QImage& actual, const char* name, const std::vector<QRect>& ignored)
{
    const QImage reference = QImage(ReferencePath(name)).convertToFormat(QImage::Format_ARGB32);
    const QString keep = QDir::temp().filePath(QStringLiteral("pexaro-actual-") + name);
    const auto report = [&] {
        actual.save(keep, "PNG");
        return "the window's picture is in " + keep.toStdString();
    };
    ASSERT_FALSE(reference.isNull()) << name << " cannot be read; " << report();
    ASSERT_EQ(actual.size(), reference.size()) << name << "; " << report();
    int differing = 0;
    QPoint first;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QPoint point(x, y);
            bool skip = false;
            for (const QRect& area : ignored)
                skip = skip || area.contains(point);
            if (skip || actual.pixel(point) == reference.pixel(point))
                continue;
            if (differing++ == 0)
                first = point;
        }
    }
    EXPECT_EQ(differing, 0) << name << ": first difference at " << first.x() << "," << first.y() << " (#" << std::hex
                            << actual.pixel(first) << " instead of #" << reference.pixel(first) << "); " << report();
}

// The states a bar button shows; each row of the reference picture is the
// whole bar with every button in one of them. Held down applies to the
// toggles only; the pointer is over every button at once.
struct TBarState {
    const char* Name;
    bool Enabled;
    bool HeldDown;
    bool Pressed;
    bool PointerOver;
};

constexpr std::array BarStates{
    TBarState{"normal", true, false, false, false},
    TBarState{"pointer over", true, false, false, true},
    TBarState{"pressed", true, false, true, false},
    TBarState{"held down", true, true, false, false},
    TBarState{"held down, pointer over", true, true, false, true},
    TBarState{"held down, pressed", true, true, true, false},
    TBarState{"disabled", false, false, false, false},
    TBarState{"held down, disabled", false, true, false, false},
};

TEST_F(WindowLook, ControlBarLooksAsBeforeInEveryButtonState)
{
    QWidget* bar = FForm->Panel2;
    const int rowHeight = bar->height();
    QImage actual(bar->width(), rowHeight * static_cast<int>(BarStates.size()), QImage::Format_ARGB32);
    actual.fill(Qt::transparent);
    std::vector<QRect> texts;
    {
        QPainter painter(&actual);
        for (size_t row = 0; row < BarStates.size(); ++row) {
            const TBarState& state = BarStates[row];
            for (QToolButton* button : BarButtons()) {
                button->setEnabled(state.Enabled);
                if (button->isCheckable())
                    button->setChecked(state.HeldDown);
                button->setDown(state.Pressed);
                button->setAttribute(Qt::WA_UnderMouse, state.PointerOver);
            }
            const int top = static_cast<int>(row) * rowHeight;
            painter.drawImage(0, top, Grab(bar));
            for (const QLabel* label : {FForm->L_Total, FForm->L_NowPic})
                texts.push_back(label->geometry().translated(0, top));
        }
    }
    ExpectLooksLikeReference(actual, "control-bar.png", texts);
}

TEST_F(WindowLook, SearchPanelLooksAsBefore)
{
    ExpectLooksLikeReference(Grab(FForm->Panel1), "search-panel.png",
                             {FForm->Label1->geometry(), FForm->Button1->geometry()});
}

TEST_F(WindowLook, WindowIconIsAsBefore)
{
    const QIcon icon = FForm->windowIcon();
    ASSERT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    ExpectLooksLikeReference(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32),
                             "window-icon.png", {});
}

}  // namespace
