// How long a 24-megapixel photo takes to decode for the picture panel (reduced by DCT
// scaling to the least that covers its 400 x 200 box) against a full decode for the
// viewer. The photo is made once, in a temporary folder, with libjpeg's compressor.

#include "pictures/jpegimage.h"
#include "pictures/picturebox.h"

#include "../tests/pictures/testjpeg.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString& photo() {
    static QTemporaryDir dir;
    static const QString file = [] {
        const QString path = dir.filePath("photo.jpg");
        testjpeg::writeRgb(path, testjpeg::photoLike(6000, 4000), {90, false});
        return path;
    }();
    return file;
}

void decodeForPanel(benchmark::State& state) {
    const QString& file = photo();
    for (auto _ : state) {
        JpegPicture picture = decodeJpeg(file, kPictureBox);
        benchmark::DoNotOptimize(picture.image.constBits());
    }
    const JpegPicture picture = decodeJpeg(file, kPictureBox);
    state.SetLabel(QStringLiteral("%1 x %2 decoded")
                       .arg(picture.image.width())
                       .arg(picture.image.height())
                       .toStdString());
}

void decodeFull(benchmark::State& state) {
    const QString& file = photo();
    for (auto _ : state) {
        JpegPicture picture = decodeJpeg(file);
        benchmark::DoNotOptimize(picture.image.constBits());
    }
}

void readSizeOnly(benchmark::State& state) {
    const QString& file = photo();
    for (auto _ : state)
        benchmark::DoNotOptimize(jpegSize(file));
}

} // namespace

BENCHMARK(decodeForPanel)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeFull)->Unit(benchmark::kMillisecond);
BENCHMARK(readSizeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
