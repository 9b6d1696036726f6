// SPDX-License-Identifier: GPL-3.0-or-later
// The printed page on a device that can refuse to start or to finish the job,
// as a print system does when its queue or its disk fails.

#include <QGuiApplication>
#include <QPaintEngine>
#include <QTest>

#include <stdexcept>

#include "ui/WindowPrinter.h"

namespace {

class StubEngine : public QPaintEngine {
public:
    bool starts = true;
    bool finishes = true;
    bool ended = false;
    QList<QRectF> images;  // where each image was drawn

    bool begin(QPaintDevice*) override { return starts; }
    bool end() override
    {
        ended = true;
        return finishes;
    }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        images << r;
    }
    Type type() const override { return User; }
};

// A 600 dpi page of 6000 x 4000 dots, larger than the printed image.
class StubPage : public QPaintDevice {
public:
    mutable StubEngine engine;

    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 6000;
        case PdmHeight: return 4000;
        case PdmWidthMM: return 254;
        case PdmHeightMM: return 169;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 600;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        case PdmNumColors: return 0x7FFFFFFF;
        case PdmDepth: return 32;
        default: return 1;
        }
    }
};

}  // namespace

class WindowPrinterTest : public QObject {
    Q_OBJECT

private slots:
    void pageFailuresAreErrors_data()
    {
        QTest::addColumn<bool>("starts");
        QTest::addColumn<bool>("finishes");
        QTest::addColumn<QString>("error");  // empty: printed
        QTest::addColumn<int>("images");
        QTest::newRow("printed") << true << true << QString() << 1;
        QTest::newRow("cannot start") << false << true
                                      << QStringLiteral("Printing failed: the printer could not start the job") << 0;
        QTest::newRow("cannot finish") << true << false
                                       << QStringLiteral("Printing failed: the printer could not finish the job") << 1;
    }

    void pageFailuresAreErrors()
    {
        QFETCH(bool, starts);
        QFETCH(bool, finishes);
        QFETCH(QString, error);
        QFETCH(int, images);
        StubPage page;
        page.engine.starts = starts;
        page.engine.finishes = finishes;
        QImage client(779, 545, QImage::Format_RGB32);
        client.fill(Qt::gray);
        QString thrown;
        if (!starts)
            QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        try {
            farrowick::PaintClientPage(page, client, 96, 96);
        } catch (const std::runtime_error& e) {
            thrown = QString::fromUtf8(e.what());
        }
        QCOMPARE(thrown, error);
        QCOMPARE(page.engine.images.size(), images);
        // A started job is always ended, so the print system is not left holding it.
        QCOMPARE(page.engine.ended, starts);
        if (images > 0) {
            // 779 x 545 pixels at 96 dpi are 4869 x 3406 dots at 600 dpi, at the page's corner.
            QCOMPARE(page.engine.images.first(), QRectF(0, 0, 4869, 3406));
        }
    }
};

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    WindowPrinterTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowPrinterTest.moc"
