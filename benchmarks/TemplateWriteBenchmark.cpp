// SPDX-License-Identifier: GPL-3.0-or-later
// Time to write the drilling templates of the default design, per format,
// from the design to the finished file.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "poles/PoleDesign.h"
#include "templates/TemplateWriter.h"

namespace {

using farrowick::templates::Format;

void BM_WriteTemplates(benchmark::State& state)
{
    const auto format = static_cast<Format>(state.range(0));
    const farrowick::poles::PoleDesign design = farrowick::poles::Design(farrowick::poles::DefaultInputs());
    farrowick::templates::TemplateOptions options;
    options.version = "benchmark";

    std::string directory = (std::filesystem::temp_directory_path() / "farrowick-bench-XXXXXX").string();
    if (mkdtemp(directory.data()) == nullptr) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const char* extension = format == Format::Pdf ? "/set.pdf" : format == Format::Svg ? "/set.svg" : "/set.dxf";
    const std::string path = directory + extension;
    for (auto _ : state)
        farrowick::templates::WriteTemplates(path, format, design, options);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove_all(directory);
}
BENCHMARK(BM_WriteTemplates)->ArgName("format")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
