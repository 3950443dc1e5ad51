#include "SpinEdit.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A window with a spin edit (range 1..500) and a second control to move the
// focus to; every OnChange and OnExit is logged with the text it saw.
struct TSpinWindow {
    TSpinWindow()
    {
        Window.resize(200, 80);
        Spin = new TSpinEdit(&Window);
        Spin->setGeometry(10, 10, 61, 21);
        Spin->SetRange(1, 500);
        Spin->SetValue(128);
        Other = new QLineEdit(&Window);
        Other->setGeometry(10, 40, 61, 21);
        Spin->OnChange = [this] { Log.push_back("change:" + Spin->Text().toStdString()); };
        Spin->OnExit = [this] { Log.push_back("exit:" + Spin->Text().toStdString()); };
    }

    // Shows the window active with the focus in the spin edit.
    bool FocusSpin()
    {
        Window.show();
        Window.activateWindow();
        if (!QTest::qWaitForWindowActive(&Window))
            return false;
        Spin->setFocus(Qt::OtherFocusReason);
        return Spin->Edit()->hasFocus();
    }

    // Replaces the text as a user would: select all, then type.
    void Type(const QString& text)
    {
        Spin->Edit()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(Spin->Edit(), Qt::Key_Delete);
        else
            QTest::keyClicks(Spin->Edit(), text);
    }

    QWidget Window;
    TSpinEdit* Spin = nullptr;
    QLineEdit* Other = nullptr;
    std::vector<std::string> Log;
};

}  // namespace

TEST(SpinEdit, ValueReadsTheIntegerTheTextSpellsElseMinValue)
{
    struct TCase {
        const char* Text;
        int Value;
    };
    const TCase cases[] = {
        {"128", 128}, {"0", 0}, {"-3", -3},  {"600", 600}, {"+7", 7},          {"", 1},
        {"-", 1},     {"+", 1}, {"12.5", 1}, {"abc", 1},   {"99999999999", 1}, {"1e3", 1},
    };
    TSpinEdit spin;
    spin.SetRange(1, 500);
    for (const TCase& c : cases) {
        spin.SetText(QString::fromUtf8(c.Text));
        EXPECT_EQ(spin.Value(), c.Value) << '"' << c.Text << '"';
    }
}

TEST(SpinEdit, SetValueClampsIntoTheRange)
{
    const std::pair<int, const char*> cases[] = {{250, "250"}, {0, "1"}, {-5, "1"}, {500, "500"}, {600, "500"}};
    TSpinEdit spin;
    spin.SetRange(1, 500);
    for (const auto& [value, text] : cases) {
        spin.SetValue(value);
        EXPECT_EQ(spin.Text().toStdString(), text) << value;
    }
}

TEST(SpinEdit, OnChangeRunsOnEveryChangeOfTheTextAndOnlyThen)
{
    TSpinWindow w;
    ASSERT_TRUE(w.FocusSpin());

    w.Spin->SetValue(128);  // the text it already shows
    w.Spin->SetText(QStringLiteral("128"));
    EXPECT_TRUE(w.Log.empty());

    w.Spin->SetValue(130);
    w.Spin->SetValue(900);
    w.Spin->SetValue(900);  // clamps to the 500 already shown
    EXPECT_EQ(w.Log, (std::vector<std::string>{"change:130", "change:500"}));

    w.Log.clear();
    w.Type(QStringLiteral("42"));
    EXPECT_EQ(w.Log, (std::vector<std::string>{"change:4", "change:42"}));

    w.Log.clear();
    QTest::mouseClick(w.Spin->UpButton(), Qt::LeftButton);
    QTest::mouseClick(w.Spin->DownButton(), Qt::LeftButton);
    QTest::mouseClick(w.Spin->DownButton(), Qt::LeftButton);
    QTest::keyClick(w.Spin->Edit(), Qt::Key_Up);
    EXPECT_EQ(w.Log, (std::vector<std::string>{"change:43", "change:42", "change:41", "change:42"}));
    EXPECT_TRUE(w.Spin->Edit()->hasFocus()) << "the buttons do not take the focus";

    // At the end of the range a step leaves the text as it is.
    w.Spin->SetValue(500);
    w.Log.clear();
    QTest::mouseClick(w.Spin->UpButton(), Qt::LeftButton);
    EXPECT_TRUE(w.Log.empty());
    // A step from a text that is no number starts from MinValue.
    w.Spin->SetText(QStringLiteral("x"));
    w.Log.clear();
    QTest::mouseClick(w.Spin->UpButton(), Qt::LeftButton);
    EXPECT_EQ(w.Log, (std::vector<std::string>{"change:2"}));
}

TEST(SpinEdit, OnChangeArrivesInsideTheCallThatSetTheValue)
{
    TSpinEdit spin;
    spin.SetRange(1, 500);
    int seen = 0;
    spin.OnChange = [&] { seen = spin.Value(); };
    spin.SetValue(77);
    EXPECT_EQ(seen, 77);

    // An error of the handler reaches the caller of SetValue.
    spin.OnChange = [] { throw std::runtime_error("from OnChange"); };
    EXPECT_THROW(spin.SetValue(78), std::runtime_error);
    EXPECT_EQ(spin.Value(), 78);
    spin.OnChange = nullptr;
    spin.SetValue(79);
    EXPECT_EQ(spin.Value(), 79);
}

TEST(SpinEdit, LeavingRunsOnExitFirstThenClampsItsOwnValue)
{
    struct TCase {
        const char* Typed;
        std::vector<std::string> Log;  // after typing
        std::string Text;              // after leaving
    };
    const std::vector<TCase> cases = {
        {"0", {"exit:0", "change:1"}, "1"},
        {"700", {"exit:700", "change:500"}, "500"},
        {"-4", {"exit:-4", "change:1"}, "1"},
        // No number reads as 1, which is in range: nothing to clamp.
        {"abc", {"exit:abc"}, "abc"},
        {"250", {"exit:250"}, "250"},
    };
    for (const TCase& c : cases) {
        TSpinWindow w;
        ASSERT_TRUE(w.FocusSpin());
        w.Type(QString::fromUtf8(c.Typed));
        w.Log.clear();
        w.Other->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(w.Log, c.Log) << c.Typed;
        EXPECT_EQ(w.Spin->Text().toStdString(), c.Text) << c.Typed;
    }
}

TEST(SpinEdit, OnExitMayTakeTheFocusBack)
{
    TSpinWindow w;
    ASSERT_TRUE(w.FocusSpin());
    w.Type(QStringLiteral("0"));
    w.Spin->OnExit = [&] { w.Spin->setFocus(Qt::OtherFocusReason); };
    w.Other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(w.Spin->Edit()->hasFocus());
    EXPECT_EQ(w.Spin->Text().toStdString(), "1");
}

TEST(SpinEdit, AnotherWindowTakingTheActivationIsNotLeaving)
{
    TSpinWindow w;
    ASSERT_TRUE(w.FocusSpin());
    w.Type(QStringLiteral("0"));
    w.Log.clear();
    QWidget other;
    other.resize(50, 50);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(w.Log.empty());
    EXPECT_EQ(w.Spin->Text().toStdString(), "0");
}
