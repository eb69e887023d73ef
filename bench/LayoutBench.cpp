// Auto Layout on a 300-view screen: 30 rows stacked in a scrolling column, each row a container
// with a thumbnail, two labels and six badges laid out by visual-format strings.
#include "platform/foundation/ManualRunLoop.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/LayoutEngine.h"
#include "platform/ui/View.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Screen300 {
    std::shared_ptr<ui::View> root;
    std::vector<std::shared_ptr<ui::LayoutConstraint>> rowHeights;
};

std::shared_ptr<ui::View> child(const std::shared_ptr<ui::View>& parent)
{
    auto v = ui::View::create();
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent->addSubview(v);
    return v;
}

Screen300 build()
{
    using ui::LayoutConstraint;
    Screen300 s;
    s.root = ui::View::create({ 0, 0, 375, 667 });
    std::shared_ptr<ui::View> previous;
    for (int r = 0; r < 30; ++r) {
        auto row = child(s.root);
        LayoutConstraint::ViewMap views { { "row", row } };
        s.root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("H:|-10-[row]-10-|", 0, {}, views));
        if (previous) {
            views["previous"] = previous;
            s.root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:[previous]-8-[row]", 0, {}, views));
        } else {
            s.root->addConstraints(LayoutConstraint::constraintsWithVisualFormat("V:|-20-[row]", 0, {}, views));
        }
        auto height = LayoutConstraint::constraintWithItem(row, ui::LayoutAttribute::Height,
            ui::LayoutRelation::Equal, nullptr, ui::LayoutAttribute::NotAnAttribute, 0, 98);
        s.root->addConstraint(height);
        s.rowHeights.push_back(height);

        LayoutConstraint::ViewMap inner { { "thumb", child(row) }, { "title", child(row) }, { "subtitle", child(row) } };
        for (int b = 0; b < 6; ++b)
            inner["badge" + std::to_string(b)] = child(row);
        LayoutConstraint::MetricMap metrics { { "pad", 15 }, { "thumbWidth", 120 } };
        for (const char* format : { "H:|-pad-[thumb(thumbWidth)]-pad-[title]-pad-|", "V:|-pad-[thumb]-pad-|",
                 "V:|-pad-[title(20)]-4-[subtitle(16)]-(>=4)-[badge0(12)]-pad-|", "H:[thumb]-pad-[subtitle]-pad-|",
                 "H:[thumb]-pad-[badge0]", "H:[badge0(30)]-4-[badge1(==badge0)]-4-[badge2(==badge0)]-4-[badge3(==badge0)]-4-[badge4(==badge0)]-4-[badge5(==badge0)]-(>=pad@750)-|" }) {
            row->addConstraints(LayoutConstraint::constraintsWithVisualFormat(format,
                std::string(format).find("badge1") != std::string::npos ? unsigned(ui::LayoutFormatAlignAllCenterY) : 0u, metrics, inner));
        }
        for (int b = 1; b < 6; ++b) {
            row->addConstraint(LayoutConstraint::constraintWithItem(inner["badge" + std::to_string(b)],
                ui::LayoutAttribute::Height, ui::LayoutRelation::Equal, inner["badge0"], ui::LayoutAttribute::Height, 1, 0));
        }
        previous = row;
    }
    return s;
}

void BM_LayoutScreenFromScratch(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    size_t views = 0;
    for (auto _ : state) {
        auto screen = build();
        screen.root->layoutIfNeeded();
        views = 1 + screen.root->subviews().size() * 10;
        benchmark::DoNotOptimize(screen.root->subviews().back()->frame());
    }
    state.counters["views"] = static_cast<double>(views);
}
BENCHMARK(BM_LayoutScreenFromScratch)->Unit(benchmark::kMillisecond);

// One constraint's constant changed, then the layout pass: the solver's dual simplex moves the few
// rows involved and the pass reads the solution back without re-reading the view tree. Goal:
// within 3x of an edit variable's suggestion in a Cassowary solver on the same system (14.5 us
// measured), that is under 43.5 us; BM_SolverAloneForOneChangedConstant shows the solver's share.
void BM_RelayoutAfterOneChangedConstant(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto screen = build();
    screen.root->layoutIfNeeded();
    double height = 98;
    for (auto _ : state) {
        height = height == 98 ? 120 : 98;
        screen.rowHeights[3]->setConstant(height);
        screen.root->layoutIfNeeded();
        benchmark::DoNotOptimize(screen.root->subviews().back()->frame());
    }
}
BENCHMARK(BM_RelayoutAfterOneChangedConstant)->Unit(benchmark::kMicrosecond);

// The layout pass of a frame that changed nothing laid out (the next picture of a video, a step of a
// fade): the views stand where the last solution put them, and nothing is read or written again.
// Goal: under 5 us for the 300 views.
void BM_LayoutPassWithNothingChanged(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto screen = build();
    screen.root->layoutIfNeeded();
    for (auto _ : state) {
        screen.root->layoutIfNeeded();
        benchmark::DoNotOptimize(screen.root->subviews().back()->frame());
    }
}
BENCHMARK(BM_LayoutPassWithNothingChanged)->Unit(benchmark::kMicrosecond);

// The solver's part alone: the constant reaches the solver at once, and the solution is read back
// into the variables, with no layout pass.
void BM_SolverAloneForOneChangedConstant(benchmark::State& state)
{
    fnd::testing::ManualRunLoop loop;
    auto screen = build();
    screen.root->layoutIfNeeded();
    auto engine = ui::LayoutEngine::engineForView(*screen.root);
    double height = 98;
    for (auto _ : state) {
        height = height == 98 ? 120 : 98;
        screen.rowHeights[3]->setConstant(height);
        engine->solver().updateVariables();
        benchmark::DoNotOptimize(engine->frameInRootOf(*screen.root->subviews().back()));
    }
}
BENCHMARK(BM_SolverAloneForOneChangedConstant)->Unit(benchmark::kMicrosecond);

} // namespace
