#include "WindowTest.h"

#include "TApplication.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <random>

TTestFolder::TTestFolder()
{
    std::random_device random;
    FPath = std::filesystem::temp_directory_path() / ("pexaro-test-" + std::to_string(random()));
    std::filesystem::create_directories(FPath);
}

TTestFolder::~TTestFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::string TTestFolder::Write(const std::string& relative, const std::string& bytes) const
{
    const std::filesystem::path path = FPath / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

TFormFixture::TFormFixture(const std::string& root, const std::string& ini, QSize screen, bool settingsFile)
{
    if (settingsFile || !ini.empty())
        ProgramFolder.Write("pexaro.ini", ini);
    TFormOptions options;
    options.Arguments = {root};
    options.ProgramFolder = ProgramFolder.Text();
    options.ScreenSize = screen;
    Form = std::make_unique<TF_Form>(Desktop, options);
}

void TFormFixture::StartShow()
{
    ASSERT_TRUE(WaitFor([&] {
        if (Form->Searching())
            Run(&TF_Form::Timer1Timer);
        return !Form->Searching();
    }));
}

void TFormFixture::Run(void (TF_Form::*handler)())
{
    RunGuarded(Desktop, [&] { (Form.get()->*handler)(); });
}
