/*
 * Pastes a separate top-level overlay onto the window's picture at its screen offset, saves the
 * result as a PNG and judges its darkness from a grid of sampled pixels.
 */
#include "screenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <QtTest/QTest>

void saveScreenshot(QWidget* window, const QString& fileName, QWidget* overlay, int darkBelow) {
    QTest::qWait(60);  // let replaced widgets go and layouts settle
    QPixmap shot = window->grab();
    ASSERT_FALSE(shot.isNull());
    // A dialog drawn inside the window is in the window's own picture already.
    if (overlay && overlay->isWindow()) {
        QPainter p(&shot);
        p.drawPixmap(overlay->mapToGlobal(QPoint()) - window->mapToGlobal(QPoint()),
                     overlay->grab());
    }
    const QString dir = QStringLiteral(VELKA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    ASSERT_TRUE(shot.save(QDir(dir).filePath(fileName + QStringLiteral(".png"))));
    const QImage image = shot.toImage();
    int dark = 0;
    int samples = 0;
    // One pixel per 37 rows and 41 columns is enough to judge the theme by.
    for (int y = 5; y < image.height(); y += 37) {
        for (int x = 5; x < image.width(); x += 41) {
            ++samples;
            if (image.pixelColor(x, y).lightness() < darkBelow) ++dark;
        }
    }
    // The test is strict: of 100 samples 51 must be dark, and no samples at all fails too.
    EXPECT_GT(dark * 2, samples) << fileName.toStdString();
}
