#include "CupsQueues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct TStartCase {
    const char* Name;
    std::vector<TRvPrinterRecord> Queues;
    const char* Default;
    const char* Starts;
};

class StartingQueueTest : public testing::TestWithParam<TStartCase> {};

TEST_P(StartingQueueTest, TheDefaultWhenItAcceptsJobsElseTheFirstThatDoes)
{
    EXPECT_EQ(StartingQueue(GetParam().Queues, GetParam().Default), GetParam().Starts);
}

constexpr std::uint32_t kRejects = PRINTER_ATTRIBUTE_HIDDEN;

INSTANTIATE_TEST_SUITE_P(
    Queues, StartingQueueTest,
    testing::Values(TStartCase{"TheDefault", {{"a", 0}, {"b", 0}}, "b", "b"},
                    TStartCase{"ARejectingDefault", {{"a", kRejects}, {"b", kRejects}, {"c", 0}}, "a", "c"},
                    TStartCase{"NoDefault", {{"a", kRejects}, {"b", 0}}, "", "b"},
                    TStartCase{"AnInstanceAsTheDefault", {{"a", 0}, {"a/draft", 0}}, "a/draft", "a/draft"},
                    TStartCase{"OnlyRejecting", {{"a", kRejects}, {"b", kRejects}}, "a", ""},
                    TStartCase{"None", {}, "", ""}),
    [](const auto& p) { return std::string(p.param.Name); });

}  // namespace
