// Running the quillmere program on freshly started local services, as `scripts/run --virtual-time
// --script ...` does, and reading its trace.
#pragma once

#include "tools/local_services/LocalServices.h"
#include "tools/local_services/RunSettings.h"

#include "ProgramTestSupport.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace localrun {

using nlohmann::json;

struct TraceLine {
    int64_t t = 0;
    std::string event;
    json fields;
};

inline std::vector<TraceLine> readTrace(const std::filesystem::path& path)
{
    std::vector<TraceLine> lines;
    std::ifstream in(path);
    for (std::string text; std::getline(in, text);) {
        auto line = json::parse(text, nullptr, false);
        if (line.is_object())
            lines.push_back({ line.value("t", int64_t(-1)), line.value("event", ""), line });
    }
    return lines;
}

// The index of the first line of the event whose text holds `part` (from `from` on); -1 if none.
inline long find(const std::vector<TraceLine>& trace, std::string_view event, std::string_view part, size_t from = 0)
{
    for (size_t i = from; i < trace.size(); ++i) {
        if (trace[i].event == event && trace[i].fields.dump().find(part) != std::string::npos)
            return static_cast<long>(i);
    }
    return -1;
}

// The index of the first call to an outside service's stand-in; -1 if none.
inline long findCall(const std::vector<TraceLine>& trace, std::string_view service, std::string_view call)
{
    for (size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].event == "sdk" && trace[i].fields.value("service", "") == service && trace[i].fields.value("call", "") == call)
            return static_cast<long>(i);
    }
    return -1;
}

// The texts of the visible views of a snapshot's view tree, in the tree's order.
inline std::vector<std::string> visibleTexts(const std::filesystem::path& snapshotTree)
{
    std::ifstream in(snapshotTree);
    const auto tree = json::parse(in, nullptr, false);
    std::vector<std::string> texts;
    std::function<void(const json&)> collect = [&](const json& view) {
        if (!view.is_object() || view.value("hidden", false))
            return;
        if (view.contains("text") && view["text"].is_string())
            texts.push_back(view["text"]);
        if (view.contains("subviews"))
            for (const auto& sub : view["subviews"])
                collect(sub);
    };
    collect(tree);
    return texts;
}

// Runs the quillmere program with `script` on freshly started local services, as scripts/run does,
// and answers its trace; the services stay up for the caller's checks.
struct LocalRun {
    std::unique_ptr<qmlocal::LocalServices> services;
    std::vector<TraceLine> trace;
};

inline void runOnLocalServices(const std::string& name, const std::string& scriptText, LocalRun& run, qmlocal::LocalServicesOptions options = {},
    std::vector<std::string> moreArguments = {})
{
    auto started = qmlocal::LocalServices::start(std::move(options));
    ASSERT_TRUE(started.ok()) << started.error().localizedDescription();
    run.services = std::move(started).value();
    const auto folder = qmtest::dataDirectory() / name;
    ASSERT_TRUE(qmlocal::writeRunSettings(*run.services, folder).ok());
    std::ofstream(folder / "run.script") << scriptText;

    std::vector<std::string> arguments { "--env", (folder / "environment.plist").string(), "--deployment", (folder / "deployment.plist").string(),
        "--data-dir", (folder / "data").string(), "--virtual-time", "--script", (folder / "run.script").string(), "--trace",
        (folder / "trace.jsonl").string(), "--snapshots", (folder / "shots").string() };
    arguments.insert(arguments.end(), moreArguments.begin(), moreArguments.end());
    auto child = programtest::spawnProgram(QM_QUILLMERE_PROGRAM, arguments);
    ASSERT_GT(child.pid, 0);
    const std::string told = programtest::readLines(child.standardError, SIZE_MAX);
    close(child.standardError);
    ASSERT_EQ(programtest::exitStatus(child.pid), 0) << told;
    run.trace = readTrace(folder / "trace.jsonl");
}

} // namespace localrun
