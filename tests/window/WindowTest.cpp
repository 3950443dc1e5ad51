#include "WindowTest.h"

#include "TApplication.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

TFormFixture::TFormFixture(const std::string& root, const std::string& ini, QSize screen)
    : TFormFixture(root, ini, screen, {})
{
}

TFormFixture::TFormFixture(const std::string& root, const std::string& ini, QSize screen,
                           const std::function<void(TTempFolder&, TFormOptions&)>& prepare)
{
    if (!ini.empty())
        std::ofstream(ProgramFolder.File("pexaro.ini")) << ini;
    TFormOptions options;
    options.Arguments = {root};
    options.ProgramFolder = ProgramFolder.Text();
    options.ScreenSize = screen;
    if (prepare)
        prepare(ProgramFolder, options);
    Form = std::make_unique<TF_Form>(Desktop, options);
}

void TFormFixture::StartShow()
{
    ASSERT_TRUE(WaitFor([&] {
        if (Form->Searching())
            Run(&TF_Form::Timer1Timer);
        return !Form->Searching();
    })) << "the search did not end within 30 s";
}

void TFormFixture::Run(void (TF_Form::*handler)())
{
    RunGuarded(Desktop, [&] { (Form.get()->*handler)(); });
}
