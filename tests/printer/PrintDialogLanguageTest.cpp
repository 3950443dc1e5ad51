// Qt's own print dialog and its printer properties speak the program's
// language: the program's application object on an X server of the test's
// own, the dialog run by the printer layer over a queue of the test's CUPS
// server. With PEXARO_PRINT_DIALOG_SHOT naming a PNG file, the print dialog
// as drawn is saved there.

#include "CupsServer.h"
#include "Deadline.h"
#include "QtPrinterPlatform.h"
#include "RecordingDesktop.h"
#include "RvPrinters.h"
#include "TApplication.h"
#include "Xvfb.h"
#include "XvfbMain.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLibraryInfo>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const QString kTranslation = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ja.qm";

// The texts of the dialog's buttons that the user sees.
std::vector<QString> ShownButtons(const QWidget& dialog)
{
    std::vector<QString> texts;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->text().isEmpty())
            texts.push_back(button->text());
    return texts;
}

bool Shows(const std::vector<QString>& texts, const char* text)
{
    return std::find(texts.begin(), texts.end(), QString::fromUtf8(text)) != texts.end();
}

std::string Listed(const std::vector<QString>& texts)
{
    QString all;
    for (const QString& text : texts)
        all += "\"" + text + "\" ";
    return all.toStdString();
}

struct TSeen {
    QString Title;
    std::vector<QString> Buttons;
};

TEST(PrintDialogLanguage, ThePrintDialogAndItsPrinterPropertiesAreJapanese)
{
    if (!QFile::exists(kTranslation))
        PEXARO_SKIP_UNLESS_CI(kTranslation.toStdString() + " is not installed (Debian package qt6-translations-l10n)");
    if (const std::string reason = TCupsServer::UnavailableReason(); !reason.empty())
        PEXARO_SKIP_UNLESS_CI("no CUPS server can be started here: " + reason);
    TCupsServer server;
    server.UseForThisProcess();
    server.AddPdfQueue(TPdfQueue{});
    TQtPrinterPlatform platform;
    TRvPrinter printer(platform);
    TRvPrintDialog dialog(printer);

    TSeen print, properties;
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr) << "no print dialog is open";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
        print = {shown->windowTitle(), ShownButtons(*shown)};
        if (const char* shot = std::getenv("PEXARO_PRINT_DIALOG_SHOT")) {
            EXPECT_TRUE(shown->grab().save(QString::fromLocal8Bit(shot))) << shot;
        }
        auto* button = shown->findChild<QAbstractButton*>("properties");
        ASSERT_NE(button, nullptr) << "the print dialog has no properties button";
        QTimer::singleShot(0, [&] {
            auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(open != nullptr && open != shown) << "the printer properties did not open";
            properties = {open->windowTitle(), ShownButtons(*open)};
            open->reject();
        });
        button->click();
        shown->reject();
    });
    EXPECT_FALSE(dialog.Execute(nullptr));

    EXPECT_EQ(print.Title, "印刷");
    for (const char* text : {"印刷(&P)", "キャンセル", "プロパティ(&R)", "オプション(&O) >>"})
        EXPECT_TRUE(Shows(print.Buttons, text)) << text << " among " << Listed(print.Buttons);
    EXPECT_EQ(properties.Title, "プリンタのプロパティ");
    for (const char* text : {"OK", "キャンセル"})
        EXPECT_TRUE(Shows(properties.Buttons, text)) << text << " among " << Listed(properties.Buttons);
}

}  // namespace

int main(int argc, char** argv)
{
    return RunTestsOnTheirOwnXServer(argc, argv, 1024, 768, {{"Xvfb", "xvfb"}}, [](int& n, char** arguments) {
        TRecordingDesktop desktop;
        TApplication application(n, arguments, desktop);
        return RUN_ALL_TESTS();
    });
}
