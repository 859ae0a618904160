// The screen-word scan of a large window: 20,000 elements (100 groups of 200 texts, names among them),
// walked within the scan's bounds, on the system spell checker. The elements answer in-process, so this
// measures the walk and the picking, not the accessibility bus.
#include <benchmark/benchmark.h>

#include <QStringList>
#include <atomic>

#include "correction/Mirror.h"

namespace {

std::atomic<long> reached{0};

class Text final : public AxElement {
public:
    Text(AxRole role, QString text) : role_(role), text_(std::move(text)) {}
    QList<AxRef> kids;

    AxRole role() const override {
        ++reached;
        return role_;
    }
    QString roleName() const override { return {}; }
    std::optional<QString> value() const override { return text_; }
    std::optional<QString> selectedText() const override { return std::nullopt; }
    std::optional<AxTextRange> selectedRange() const override { return std::nullopt; }
    bool valueSettable() const override { return false; }
    bool selectedTextSettable() const override { return false; }
    bool editable() const override { return false; }
    bool setSelectedText(const QString&) override { return false; }
    bool setSelectedRange(const AxTextRange&) override { return false; }
    AxRef window() const override { return nullptr; }
    QString title() const override { return {}; }
    std::optional<QPoint> position() const override { return std::nullopt; }
    bool focus() override { return false; }
    bool same(const AxElement& other) const override { return &other == this; }
    QList<AxRef> children(int limit) const override { return kids.mid(0, limit); }
    std::optional<QRect> frame() const override { return QRect(10, 10, 200, 20); }

private:
    AxRole role_;
    QString text_;
};

AxRef bigWindow() {
    static const char* names[] = {"Zebedee", "Kubrickian", "Acme Corp", "McAllister", "DevOps", "GPT4", "Quillbank"};
    auto window = std::make_shared<Text>(AxRole::Window, QString());
    for (int g = 0; g < 100; ++g) {
        auto group = std::make_shared<Text>(AxRole::Other, QString());
        for (int i = 0; i < 200; ++i) {
            const QString line = QStringLiteral("Row %1 was sent to %2 about the plan for next week")
                                     .arg(g * 200 + i)
                                     .arg(QString::fromLatin1(names[(g + i) % 7]));
            group->kids.append(std::make_shared<Text>(AxRole::StaticText, line));
        }
        window->kids.append(group);
    }
    return window;
}

void BM_ScanOfTwentyThousandElements(benchmark::State& state) {
    const AxRef window = bigWindow();
    long terms = 0;
    reached = 0;
    for (auto _ : state) {
        const MirrorScan scan = Mirror::scan(window, {});
        terms = scan.terms.size();
        benchmark::DoNotOptimize(scan);
    }
    state.counters["elements"] = double(reached.load()) / double(state.iterations());
    state.counters["terms"] = double(terms);
}
BENCHMARK(BM_ScanOfTwentyThousandElements)->Unit(benchmark::kMillisecond);

}  // namespace
