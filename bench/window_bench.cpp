// One step of the upper spinner in the real window (offscreen platform): from the
// Up key event to the comparison view repainted with the new bar.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTest>
#include <QPainter>
#include <QWindow>
#include <cstdint>
#include <immintrin.h>
#include <cstring>
#include <memory>

#include "app/form.h"
#include "app/spin_edit.h"
#include "window/guard.h"
#include "window_bench.h"

namespace ponzo::bench {
namespace {

// Counts the paint events a view receives, to show the repaint really happened.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Blue, green, red bytes to 0xffRRGGBB words, the backing store's own format.
void ToRgb32Plain(const std::uint8_t* in, std::uint32_t* out, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i, in += 3)
        out[i] = 0xff000000u | std::uint32_t{in[2]} << 16 | std::uint32_t{in[1]} << 8 | in[0];
}

// Four pixels a step with SSSE3's byte shuffle; the last four plainly, so no load
// reads past the raster.
__attribute__((target("ssse3"))) void ToRgb32Ssse3(const std::uint8_t* in, std::uint32_t* out,
                                                    std::size_t pixels) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 4, in += 12, out += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(bytes, spread), opaque));
    }
    ToRgb32Plain(in, out, pixels - i);
}

// The views painted as ImageView paints them, but from a copy of the raster in the
// backing store's own 32-bit format: what a step would cost if the views did not
// make Qt convert 24-bit pixels at every paint (for a copy that is one more
// picture's worth of memory, and of page faults at start-up).
class RgbViewPainter : public QObject {
public:
    RgbViewPainter(QWidget* view, const Raster& raster) : view_(view), raster_(raster) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != view_ || event->type() != QEvent::Paint) return false;
        static const bool ssse3 = __builtin_cpu_supports("ssse3");
        auto* out = reinterpret_cast<std::uint32_t*>(image_.bits());
        constexpr std::size_t kPixels = std::size_t{Raster::kWidth} * Raster::kHeight;
        (ssse3 ? ToRgb32Ssse3 : ToRgb32Plain)(raster_.Bits(), out, kPixels);
        image_.setDevicePixelRatio(view_->devicePixelRatioF());
        QPainter painter(view_);
        painter.fillRect(view_->rect(), view_->palette().window());
        painter.drawImage(QPointF(0, 0), image_);
        return true;
    }

private:
    QWidget* view_;
    const Raster& raster_;
    QImage image_{Raster::kWidth, Raster::kHeight, QImage::Format_RGB32};
};

struct Window {
    Form1 form;
    PaintCounter image2Paints;
    bool exposed = false;

    Window() {
        // As main() wires it: every handler ends by scheduling the repaint of the views it
        // painted on.
        SetAfterHandler([this] { form.UpdateViews(); });
        form.RunFormCreate();
        form.show();
        form.activateWindow();
        exposed = QTest::qWaitForWindowExposed(&form);
        form.Control("Image2")->installEventFilter(&image2Paints);
        QCoreApplication::processEvents();
    }
    ~Window() { SetAfterHandler(nullptr); }
};

std::unique_ptr<Window> g_window;

enum class Views {
    AsTheyAre,
    FromRgb32Copy,
};

enum class Delivery {
    // Key event sent to the focused spinner editor, then Image2 repainted at once.
    ToEditorThenRepaint,
    // Key event through the platform window, then the event loop paints whatever
    // the step made dirty (the comparison view and the spinner) and flushes the window.
    ThroughWindowThenEventLoop,
};

void SpinnerStep(benchmark::State& state, Delivery delivery, Views views) {
    if (!g_window || !g_window->exposed) {
        state.SkipWithError("the window is not shown");
        return;
    }
    Form1& form = g_window->form;
    std::unique_ptr<RgbViewPainter> painters[2];
    if (views == Views::FromRgb32Copy) {
        painters[0] = std::make_unique<RgbViewPainter>(form.Control("Image1"), form.TestRaster());
        painters[1] = std::make_unique<RgbViewPainter>(form.Control("Image2"), form.ComparisonRaster());
        form.Control("Image1")->installEventFilter(painters[0].get());
        form.Control("Image2")->installEventFilter(painters[1].get());
        // The last filter installed sees events first: the counter still counts.
        form.Control("Image2")->removeEventFilter(&g_window->image2Paints);
        form.Control("Image2")->installEventFilter(&g_window->image2Paints);
    }
    SpinEdit* spin = form.Spin(Spinner::SpinEdit1);
    QWidget* image2 = form.Control("Image2");
    QWindow* window = form.windowHandle();
    spin->FocusAndSelectAll();
    spin->SetTextSilently("100");
    QCoreApplication::processEvents();
    if (QApplication::focusWidget() != spin->Editor()) {
        state.SkipWithError("the upper spinner has no focus");
        return;
    }

    // Back to the start-up length now and then, so the bar stays near it.
    constexpr int kStepsPerRound = 200;
    int steps = 0;
    const int paintsBefore = g_window->image2Paints.paints;
    bool valueRight = true;
    for (auto _ : state) {
        if (delivery == Delivery::ToEditorThenRepaint) {
            QTest::keyClick(spin->Editor(), Qt::Key_Up);
            image2->repaint();
        } else {
            QTest::keyClick(window, Qt::Key_Up);
            QCoreApplication::processEvents();
        }
        if (++steps == kStepsPerRound) {
            state.PauseTiming();
            valueRight = valueRight && spin->Text() == QString::number(100 + kStepsPerRound);
            spin->SetTextSilently("100");
            steps = 0;
            state.ResumeTiming();
        }
    }
    valueRight = valueRight && spin->Text() == QString::number(100 + steps);
    const auto paints = g_window->image2Paints.paints - paintsBefore;
    if (!valueRight) state.SkipWithError("a key press did not step the spinner by one");
    else if (paints < state.iterations()) state.SkipWithError("Image2 was not repainted after every step");
}
BENCHMARK_CAPTURE(SpinnerStep, repaint, Delivery::ToEditorThenRepaint, Views::AsTheyAre)
    ->Name("window/step_repaint")
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(SpinnerStep, event_loop, Delivery::ThroughWindowThenEventLoop, Views::AsTheyAre)
    ->Name("window/step_event_loop")
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(SpinnerStep, event_loop_rgb32, Delivery::ThroughWindowThenEventLoop, Views::FromRgb32Copy)
    ->Name("window/step_event_loop_rgb32_views")
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime();

}  // namespace

void OpenWindow() { g_window = std::make_unique<Window>(); }
void CloseWindow() { g_window.reset(); }

}  // namespace ponzo::bench
