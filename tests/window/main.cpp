#include "TApplication.h"
#include "WindowTest.h"

#include <gtest/gtest.h>

TRecordingDesktop& TestDesktop()
{
    static TRecordingDesktop desktop;
    return desktop;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv, TestDesktop());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
