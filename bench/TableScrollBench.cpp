#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A plain list of titled rows, as the settings and schedule lists are.
class TitledRows : public ui::TableViewDataSource {
public:
    explicit TitledRows(int rows) : m_rows(rows) {}
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return m_rows; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier("row", indexPath);
        cell->textLabel()->setText("Row " + std::to_string(indexPath.row));
        ++cellsBuilt;
        return cell;
    }
    long cellsBuilt = 0;

private:
    int m_rows;
};

} // namespace

// Scrolls a table of N rows through its whole length, a few points per frame as a drag would.
// Reports the cells configured per second and the cells alive at the end (visible + waiting for
// reuse), which stays at about one screenful whatever N is.
static void BM_TableScrollThroughWholeLength(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    auto source = std::make_shared<TitledRows>(rows);
    size_t liveCells = 0, cellsCreated = 0;
    for (auto _ : state) {
        auto table = ui::TableView::create({ 0, 0, 375, 667 });
        table->registerCellClass<ui::TableViewCell>("row");
        table->setDataSource(source);
        table->layoutIfNeeded();
        double end = table->contentSize().height - table->bounds().height();
        for (double y = 0; y <= end; y += 11)
            table->setContentOffset({ 0, y });
        liveCells = table->visibleCells().size() + table->numberOfReusableCells();
        cellsCreated = table->numberOfCellsCreated();
        benchmark::DoNotOptimize(liveCells);
    }
    state.counters["cells_built_per_second"] = benchmark::Counter(static_cast<double>(source->cellsBuilt), benchmark::Counter::kIsRate);
    state.counters["live_cells"] = static_cast<double>(liveCells);
    state.counters["cells_created"] = static_cast<double>(cellsCreated);
}
BENCHMARK(BM_TableScrollThroughWholeLength)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
