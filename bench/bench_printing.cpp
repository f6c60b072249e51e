// Laying out, rendering and encoding a receipt for a network printer: a 30-line receipt with
// a logo and the invoice barcode, and the size of the byte stream against the raster itself.
#include <QBuffer>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "services/printing/escpos.h"
#include "services/printing/raster_renderer.h"
#include "services/printing/receipt_text.h"
#include "support.h"

namespace {

// Draws a black ellipse on white, saves it as PNG into memory and returns it as base64 text, the
// form in which the config is given its logo.
QString logo() {
    QImage img(300, 100, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(Qt::black);
    p.drawEllipse(10, 10, 280, 80);
    // The painter has to let go of the image before it is saved, so that the drawing is complete.
    p.end();
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return QString::fromLatin1(png.toBase64());
}

}  // namespace

// Times layout, rendering and encoding one by one, then the whole chain. Each stage works on what
// the one before left behind: the text is made once up front, the render timing leaves the
// picture, and the encode timing reads that picture.
int main(int argc, char** argv) {
    // Has to be set before the application object exists, because Qt picks its platform plugin
    // there. Offscreen needs no display, and a value already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    AppConfig config;
    config.restaurant_name = QStringLiteral("Al Noor Cafe");
    config.restaurant_address = QStringLiteral("Al Quoz, Dubai");
    config.restaurant_phone = QString();
    config.trn = QString();
    config.restaurant_logo = logo();

    const DateTime now = DateTime::now();
    // The amounts agree with the lines below: 2 * 15 + 11.5 = 41.5, which is 39.52 net plus 1.98
    // VAT.
    Order order(QStringLiteral("Takeaway"), QStringLiteral("Completed"), 39.52, 1.98, 41.5, now,
                now);
    order.payment_method = QStringLiteral("Cash");
    // 30 lines: the header, two sale lines, the totals, the VAT table and the barcode.
    order.items = {OrderItem(1, QStringLiteral("Chicken Shawarma"), 15, 5, 2),
                   OrderItem(2, QStringLiteral("شاورما دجاج"), 11.5, 4, 1)};
    const User user(QStringLiteral("cashier1"), QString(), QStringLiteral("Cashier"));

    const QString text =
        receipt_text::generateReceiptText(order, 42, config, user, QDateTime::currentDateTime());
    const int lines = static_cast<int>(text.count(u'\n'));

    QImage picture;
    QByteArray job;
    const double layoutMs = bench::medianMs(51, [&] {
        receipt_text::generateReceiptText(order, 42, config, user, QDateTime::currentDateTime());
    });
    const double renderMs =
        bench::medianMs(21, [&] { picture = raster_renderer::render(text, config); });
    const double encodeMs =
        bench::medianMs(21, [&] { job = escpos::receiptJob(escpos::rasterBlocks(picture)); });
    // Measured as one run instead of adding three medians, and this is the time reported as the
    // metric.
    const double totalMs = bench::medianMs(21, [&] {
        const QString t = receipt_text::generateReceiptText(order, 42, config, user,
                                                            QDateTime::currentDateTime());
        job = escpos::receiptJob(escpos::rasterBlocks(raster_renderer::render(t, config)));
    });

    // A row of 576 dots at 8 dots a byte takes 72 bytes, so a picture 1000 dots high is 72000
    // bytes.
    const double rasterBytes = 72.0 * picture.height();
    std::printf("receipt: %d lines, picture 576 x %d dots\n", lines, picture.height());
    std::printf("layout %.3f ms, render %.3f ms, encode %.3f ms; all three %.3f ms (medians)\n",
                layoutMs, renderMs, encodeMs, totalMs);
    std::printf("byte stream %lld bytes for a raster of %.0f bytes\n",
                static_cast<long long>(job.size()), rasterBytes);

    bench::metric("receipt_render_ms", totalMs, "ms");
    // Below 1 the stream is smaller than the bare raster.
    bench::metric("receipt_bytes_ratio", job.size() / rasterBytes, "x");
    return 0;
}
