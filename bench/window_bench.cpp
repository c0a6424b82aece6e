// The window's cost per keystroke, offscreen: the key event handed to the passage box until
// every control is updated, with and without painting what changed; the same for a keystroke
// that finds an echo of 10 or of 30,000 characters, and one that finds an echo of each shape
// that is hard to lay out, at 1,000 to 30,000 characters; and the passage choice's spin, one pass
// and the passes of a whole 0.08 s spin.

#include "passagebox.h"
#include "practiceform.h"

#include "headless.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>
#include <string_view>

namespace riderar {
namespace {

/// The window shown, active and started, as the user finds it after pressing the start button.
class StartedForm
{
public:
    StartedForm()
    {
        m_form->show();
        m_form->activateWindow();
        (void)QTest::qWaitForWindowActive(m_form.get());
        QTest::keyClick(m_form.get(), Qt::Key_S, Qt::AltModifier);
        QTest::qWait(200); // the start button's click and the passage choice
        m_box = m_form->findChild<PassageBox *>(QStringLiteral("Text1"));
    }

    /// The passage's next character, typed right, so no warning interrupts; then taken back
    /// with Backspace, so the passage never ends.
    void typeNextAndTakeBack()
    {
        const Text passage = m_form->passageText();
        const auto at = static_cast<std::size_t>(m_form->state().caretPos);
        const char16_t next = at < passage.size() && passage[at] != u'\r' ? passage[at] : u' ';
        press(Qt::Key_A, QString(QChar(next)));
        press(Qt::Key_Backspace, QStringLiteral("\b"));
    }

    /// An exclamation mark, which has no key button: echoed, never the passage's end.
    void typeExclamationMark() { press(Qt::Key_Exclam, QStringLiteral("!")); }

    /// Paints what the keystrokes changed, as the event loop would next.
    void paint() { QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest); }

    PracticeForm &form() { return *m_form; }

private:
    void press(int key, const QString &text)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(m_box, &event);
    }

    std::unique_ptr<PracticeForm> m_form = std::make_unique<PracticeForm>();
    PassageBox *m_box = nullptr;
};

void perKeystroke(benchmark::State &run)
{
    run.counters["per_keystroke"] =
        benchmark::Counter(2.0 * static_cast<double>(run.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WindowKeystroke(benchmark::State &run)
{
    StartedForm practice;
    for (auto _ : run)
        practice.typeNextAndTakeBack();
    perKeystroke(run);
    practice.paint();
}

void BM_WindowKeystrokePainted(benchmark::State &run)
{
    StartedForm practice;
    practice.paint();
    for (auto _ : run) {
        practice.typeNextAndTakeBack();
        practice.paint();
    }
    perKeystroke(run);
}

// A keystroke that finds the echo given: an exclamation mark, which has no key button.
void exclamationAfter(benchmark::State &run, StartedForm &practice, const Text &echo, bool painted)
{
    for (auto _ : run) {
        run.PauseTiming();
        practice.form().setEcho(echo);
        practice.paint();
        run.ResumeTiming();
        practice.typeExclamationMark();
        if (painted)
            practice.paint();
    }
}

// A key held on a character without a key button grows the echo without end.
void keystrokeWithEcho(benchmark::State &run, bool painted)
{
    StartedForm practice;
    exclamationAfter(run, practice, Text(static_cast<std::size_t>(run.range(0)), u'!'), painted);
    run.counters["echo"] = static_cast<double>(run.range(0));
}

void BM_KeystrokeWithEcho(benchmark::State &run)
{
    keystrokeWithEcho(run, false);
}

void BM_KeystrokeWithEchoPainted(benchmark::State &run)
{
    keystrokeWithEcho(run, true);
}

// Echoes whose layout a screen line cannot bound by itself: Latin words; one unbroken run of
// right-to-left letters; an unclosed bracket in text of both directions; and words whose run of
// text ends in a character from a fallback font (an emoji), which makes every line of the run
// as tall as that font. Each is its start, then its piece repeated to the length, then its
// ending in place of as many characters at the end.
struct EchoShape
{
    const char *name;
    std::u16string_view start;
    std::u16string_view piece;
    std::u16string_view ending;
};

constexpr EchoShape echoShapes[] = {
    {"latin", u"", u"the quick brown fox jumps over the lazy dog ", u""},
    {"right-to-left", u"", u"\u05d0", u""},
    {"unclosed bracket", u"(", u"abc \u05d0\u05d1\u05d2 ", u""},
    {"fallback font", u"", u"the quick brown fox jumps over the lazy dog ", u"\U0001F600"},
};

Text shapedEcho(const EchoShape &shape, std::size_t length)
{
    Text echo(shape.start);
    while (echo.size() < length)
        echo += shape.piece;
    echo.resize(length);
    echo.replace(length - shape.ending.size(), shape.ending.size(), shape.ending);
    return echo;
}

void BM_KeystrokeWithShapedEchoPainted(benchmark::State &run)
{
    const EchoShape &shape = echoShapes[run.range(0)];
    StartedForm practice;
    exclamationAfter(run, practice, shapedEcho(shape, static_cast<std::size_t>(run.range(1))),
                     true);
    run.SetLabel(shape.name);
    run.counters["echo"] = static_cast<double>(run.range(1));
}

void BM_SpinPass(benchmark::State &run)
{
    StartedForm practice;
    for (auto _ : run) {
        practice.form().processPendingEvents();
        benchmark::DoNotOptimize(practice.form().secondsSinceMidnight());
    }
}

void BM_PassesOfOneSpin(benchmark::State &run)
{
    StartedForm practice;
    PracticeForm &form = practice.form();
    long long passes = 0;
    for (auto _ : run) {
        const float start = form.secondsSinceMidnight();
        float now = start;
        do {
            form.processPendingEvents();
            now = form.secondsSinceMidnight();
            ++passes;
        } while (now - start < 0.08f && now >= start);
    }
    run.counters["passes"] =
        benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_WindowKeystroke)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowKeystrokePainted)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeWithEcho)->Arg(10)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeWithEchoPainted)->Arg(10)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeWithShapedEchoPainted)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(echoShapes)) - 1, 1),
                   {1000, 4000, 10000, 30000}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpinPass)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PassesOfOneSpin)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
} // namespace riderar

int main(int argc, char **argv)
{
    const riderar::testing::HeadlessSession headless;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
