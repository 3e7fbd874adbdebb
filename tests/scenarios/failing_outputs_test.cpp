// Outputs that cannot be written: the screenshot and the trace say why, the run exits with 1,
// and a screenshot is either written whole or not at all.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_binary.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using testing_support::RunResult;
using testing_support::slurp;

RunResult run(const std::string& args) {
    return testing_support::runCommand(TOSSARO_BINARY, args);
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

struct FailingOutput {
    const char* label;
    const char* args; // after the binary, headless unless it starts with "--window "; {dir} is a
                      // fresh folder
    const char* message;
    bool beforeTheFirstFrame; // found at the start: nothing ran
};

const FailingOutput kFailingOutputs[] = {
    {"screenshot in a missing folder", "--screenshot {dir}/none/s.png",
     "tossaro: the screenshot {dir}/none/s.png cannot be written: the folder {dir}/none does not "
     "exist",
     true},
    {"screenshot onto a folder", "--screenshot {dir}",
     "tossaro: the screenshot {dir} cannot be written: it is a folder", true},
    {"screenshot onto a full device", "--screenshot /dev/full",
     "[error] The screenshot /dev/full was not saved: cannot write: No space left on device",
     false},
    {"screenshot of a window onto a full device", "--window --screenshot /dev/full",
     "[error] The screenshot /dev/full was not saved: cannot write: No space left on device",
     false},
    {"trace in a missing folder", "--trace {dir}/none/t.jsonl",
     "tossaro: the trace {dir}/none/t.jsonl cannot be written: the folder {dir}/none does not "
     "exist",
     true},
    {"trace below a file", "--input {dir}/in.json --trace {dir}/in.json/t.jsonl",
     "tossaro: the trace {dir}/in.json/t.jsonl cannot be written: {dir}/in.json is not a folder",
     true},
    {"trace onto a folder", "--trace {dir}",
     "tossaro: the trace {dir} cannot be written: it is a folder", true},
    {"trace onto a full device", "--trace /dev/full",
     "[error] The trace /dev/full could not be written (No space left on device); the trace "
     "file is incomplete",
     false},
};

std::string withDir(std::string text, const std::string& dir) {
    for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
        text.replace(at, 5, dir);
    return text;
}

class FailingOutputs : public ::testing::TestWithParam<FailingOutput> {};

TEST_P(FailingOutputs, SayWhyOnceAndExitWith1) {
    const FailingOutput& c = GetParam();
    testing_support::TempDir dir;
    dir.write("in.json", "[]");
    // The run would make its database folder; outputs are checked before that.
    std::string args = c.args;
    bool window = args.starts_with("--window ");
    if (window) args.erase(0, 9);
    args = withDir(std::string(window ? "" : "--headless ") + "--frames 5 --data-dir {dir}/data " +
                       args,
                   dir.str());
    RunResult r = run(args);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    std::string message = withDir(c.message, dir.str());
    EXPECT_EQ(count(r.output, message), 1u) << r.output;
    if (c.beforeTheFirstFrame) {
        EXPECT_FALSE(fs::exists(dir.path() / "data")) << "the run went ahead";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FailingOutputs, ::testing::ValuesIn(kFailingOutputs),
                         [](const ::testing::TestParamInfo<FailingOutput>& info) {
                             std::string n = info.param.label;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// A screenshot replaces an older file as a whole and leaves nothing else in the folder.
TEST(Screenshot, ReplacesAnOlderFileAndLeavesNoOtherFile) {
    testing_support::TempDir dir;
    dir.write("shots/s.png", "an older screenshot");
    RunResult r = run("--headless --frames 2 --screenshot " + dir.str() + "/shots/s.png");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(slurp(dir.str() + "/shots/s.png").substr(1, 3), "PNG");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path() / "shots"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"s.png"});
}

// A disk that fills up during the write: a small memory disk in a mount namespace of the run's
// own, where the machine allows one (Linux user namespaces).
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        RunResult probe =
            testing_support::runCommand("unshare --user --map-root-user --mount sh -c",
                                        "'mount -t tmpfs none " + dir.str() + " && echo mounted'");
        if (probe.output.find("mounted") == std::string::npos)
            GTEST_SKIP() << "no mount namespace for a small disk here: " << probe.output;
    }

    /// Runs `commands` (shell) with a `bytes` large memory disk mounted at dir().
    RunResult onSmallDisk(size_t bytes, const std::string& commands) {
        std::string script = "mount -t tmpfs -o size=" + std::to_string(bytes) + " none " +
                             dir.str() + " && " + commands;
        return testing_support::runCommand("unshare --user --map-root-user --mount sh -c",
                                           "'" + script + "'");
    }

    testing_support::TempDir dir;
};

TEST_F(FullDisk, AScreenshotThatDoesNotFitLeavesTheOlderFileWhole) {
    // 40 KiB: room for the older file, not for a 540 x 960 screenshot of the first level.
    std::string shot = dir.str() + "/s.png";
    RunResult r =
        onSmallDisk(40 * 1024, "printf older > " + shot + " && " + TOSSARO_BINARY +
                                   " --headless --scene level01 --frames 2 --screenshot " + shot +
                                   "; echo exit=$?; ls -A " + dir.str() + "; cat " + shot);
    EXPECT_NE(r.output.find("The screenshot " + shot +
                            " was not saved: cannot write: No space left on device"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("exit=1\ns.png\nolder"), std::string::npos)
        << "the older file is gone, cut short or has company: " << r.output;
}

TEST_F(FullDisk, ATraceOnAFullDiskIsReportedOnceAndEndsWith1) {
    // The file opens (that takes no room), its first line does not fit.
    std::string trace = dir.str() + "/t.jsonl";
    RunResult r = onSmallDisk(8 * 1024, "head -c 8192 /dev/zero > " + dir.str() + "/filler; " +
                                            TOSSARO_BINARY +
                                            " --headless --scene level01 --frames 60 --trace " +
                                            trace + "; echo exit=$?");
    EXPECT_EQ(count(r.output, "[error] The trace " + trace +
                                  " could not be written (No space left on device)"),
              1u)
        << r.output;
    EXPECT_NE(r.output.find("exit=1"), std::string::npos) << r.output;
}

} // namespace
