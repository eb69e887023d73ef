// A label of two lines, as a home tile or a video's information shows a title, given a normal title
// a title long enough to fill both lines and a title of a megabyte: set, measured as the layout asks
// (its intrinsic size and the size that fits its width) and drawn. The megabyte should cost about what
// the title that fills the lines costs: the label lays out only as much of the text as its two lines
// can show.
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Label.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string titleOfSize(std::size_t size)
{
    const std::string words = "The Night the Lighthouse Keeper Sang to the Whales ";
    std::string title;
    while (title.size() + words.size() <= size)
        title += words;
    title += words.substr(0, size - title.size());
    return title;
}

void BM_TwoLineLabel(benchmark::State& state)
{
    const std::string title = titleOfSize(static_cast<std::size_t>(state.range(0)));
    const gfx::Rect frame { 0, 0, 300, 44 };
    gfx::ImageContext image(frame.size, false, 2);
    for (auto _ : state) {
        auto label = ui::Label::create(frame);
        label->setFont(gfx::Font::systemFontOfSize(17));
        label->setNumberOfLines(2);
        label->setText(title);
        benchmark::DoNotOptimize(label->intrinsicContentSize());
        benchmark::DoNotOptimize(label->sizeThatFits({ frame.width(), 0 }));
        label->drawTextInRect(image.context(), frame);
    }
    state.SetLabel(state.range(0) > 1000 ? "a megabyte of title" : state.range(0) > 100 ? "a title that fills both lines" : "a normal title");
}
BENCHMARK(BM_TwoLineLabel)->Arg(50)->Arg(200)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace
