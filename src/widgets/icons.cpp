/*
 * Paints line icons as vector shapes with QPainter, so no image files are involved. icon() calls
 * pixmap() once for each of a fixed set of sizes and collects the results in a QIcon. pixmap()
 * prepares a transparent surface, maps a 24 by 24 grid onto it, flips that grid if asked, and
 * hands the painter to drawIcon(), where one switch case draws the shape. Nothing is kept between
 * calls, so each call paints afresh and the colour and direction are fixed in the result.
 */
#include "icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Expects a painter already scaled to the 24-unit grid, with y growing downwards, over a surface
// with an alpha channel, because Clock and Printer erase pixels. Some cases leave another pen or
// brush set, so the painter should not be reused for a second icon without resetting it.
void drawIcon(QPainter& p, Icon icon, const QColor& color) {
    // The width is in grid units and scales with the icon: 2 units are 2 logical pixels at size 24
    // and 4 at size 48. A stroke reaches 1 unit to each side of its coordinates, and round caps
    // add 1 unit at open ends, so shapes have to stay at least 1 unit inside the grid.
    QPen pen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The dot has no outline, so r is its full radius. Saving and restoring the painter lets a
    // case go on drawing outlines after a dot.
    auto fillDot = [&](qreal x, qreal y, qreal r) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(x, y), r, r);
        p.restore();
    };
    auto line = [&](qreal x1, qreal y1, qreal x2, qreal y2) {
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    };
    // Uses whatever pen and brush are current, unlike fillDot. With the normal pen a radius of 9
    // reaches 10 units from the centre.
    auto circle = [&](qreal x, qreal y, qreal r) { p.drawEllipse(QPointF(x, y), r, r); };
    // Shared by page() and the cases, and never cleared. A case that calls page() and then draws
    // this path again would stroke the sheet a second time.
    QPainterPath path;
    // A sheet of paper with its top right corner folded.
    auto page = [&] {
        path.moveTo(14, 2.5);
        path.lineTo(6, 2.5);
        path.lineTo(6, 21.5);
        path.lineTo(19, 21.5);
        path.lineTo(19, 7.5);
        // Closing runs from (19, 7.5) back to (14, 2.5), which is the slanted cut at the corner.
        // The second subpath then adds the two edges of the fold.
        path.closeSubpath();
        path.moveTo(14, 2.5);
        path.lineTo(14, 7.5);
        path.lineTo(19, 7.5);
        p.drawPath(path);
    };

    // There is no default case: a new Icon value without a case here compiles but gives an empty
    // picture.
    switch (icon) {
        case Icon::Cart:
            path.moveTo(2, 3);
            path.lineTo(5, 3);
            path.lineTo(7.5, 15);
            path.lineTo(18.5, 15);
            path.lineTo(20.5, 7);
            // At y = 7 the slanted side lies at x = 5.83, so ending at 6.2 lands inside its 2-unit
            // stroke and the open path looks closed.
            path.lineTo(6.2, 7);
            p.drawPath(path);
            fillDot(9, 19.5, 1.7);
            fillDot(17, 19.5, 1.7);
            break;
        case Icon::Inventory:
            p.drawRoundedRect(QRectF(3, 4, 18, 4), 1, 1);
            // The body is left open at the top, since the lower edge of the lid at y = 8 closes
            // it.
            path.moveTo(4.5, 8);
            path.lineTo(4.5, 20);
            path.lineTo(19.5, 20);
            path.lineTo(19.5, 8);
            p.drawPath(path);
            line(10, 12, 14, 12);
            break;
        case Icon::Sun:
            circle(12, 12, 4);
            for (int i = 0; i < 8; ++i) {
                // Rays are 45 degrees apart, the first pointing right from (19, 12) to (21.5, 12).
                // The disc's stroke ends at radius 5 and the ray's round cap starts at 6, which
                // leaves a gap of 1 unit.
                const qreal a = i * M_PI / 4;
                line(12 + 7 * qCos(a), 12 + 7 * qSin(a), 12 + 9.5 * qCos(a), 12 + 9.5 * qSin(a));
            }
            break;
        case Icon::Analytics:
            p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
            line(8, 17, 8, 12);
            line(12, 17, 12, 7);
            line(16, 17, 16, 14);
            break;
        // The braces are required: without them the later case labels would jump past the
        // initialisation of `thick`, which C++ rejects.
        case Icon::Settings: {
            circle(12, 12, 3);
            circle(12, 12, 6.8);
            QPen thick = pen;
            thick.setWidthF(3.2);
            // Flat caps keep the teeth square and end them exactly at radius 10. Their inner ends
            // at radius 7 are hidden in the ring's stroke, which covers 5.8 to 7.8.
            thick.setCapStyle(Qt::FlatCap);
            p.setPen(thick);
            for (int i = 0; i < 8; ++i) {
                // The extra eighth of pi turns the gear by 22.5 degrees, so that gaps, not teeth,
                // lie on the horizontal and vertical axes.
                const qreal a = i * M_PI / 4 + M_PI / 8;
                line(12 + 7 * qCos(a), 12 + 7 * qSin(a), 12 + 10 * qCos(a), 12 + 10 * qSin(a));
            }
            break;
        }
        case Icon::Receipt:
            path.moveTo(6, 2.5);
            path.lineTo(18, 2.5);
            path.lineTo(18, 21.5);
            // Zigzag of the torn lower edge, from right to left: (16, 20), (14, 21.5), (12, 20),
            // (10, 21.5), (8, 20), (6, 21.5).
            for (int i = 0; i < 3; ++i) {
                path.lineTo(17 - 4 * i - 1, 20);
                path.lineTo(17 - 4 * i - 3, 21.5);
            }
            path.lineTo(6, 20);
            path.closeSubpath();
            p.drawPath(path);
            line(9, 7, 15, 7);
            line(9, 11, 15, 11);
            line(9, 15, 13, 15);
            break;
        case Icon::Truck:
            p.drawRect(QRectF(2, 6, 12, 10));
            // The cab has no left side of its own; the right edge of the load box at x = 14 serves
            // for it.
            path.moveTo(14, 9);
            path.lineTo(18, 9);
            path.lineTo(21.5, 12.5);
            path.lineTo(21.5, 16);
            path.lineTo(14, 16);
            p.drawPath(path);
            p.setBrush(Qt::transparent);
            circle(6.5, 17.5, 2);
            circle(17.5, 17.5, 2);
            break;
        case Icon::Groups:
            circle(12, 8, 2.6);
            circle(5.5, 10, 2);
            circle(18.5, 10, 2);
            path.moveTo(7, 19);
            // A control point at the corner (7, 13.5) bends the line from vertical to horizontal,
            // which rounds the shoulder. The people at the sides get only their outer half, so
            // they seem to stand behind the middle one.
            path.quadTo(7, 13.5, 12, 13.5);
            path.quadTo(17, 13.5, 17, 19);
            path.moveTo(2, 19);
            path.quadTo(2, 14.5, 5.5, 14.5);
            path.moveTo(22, 19);
            path.quadTo(22, 14.5, 18.5, 14.5);
            p.drawPath(path);
            break;
        case Icon::Basket:
            path.moveTo(2.5, 10);
            path.lineTo(21.5, 10);
            path.lineTo(19.5, 20);
            path.lineTo(4.5, 20);
            path.closeSubpath();
            p.drawPath(path);
            line(7, 10, 10, 4);
            line(17, 10, 14, 4);
            line(9, 13, 9, 17);
            line(12, 13, 12, 17);
            line(15, 13, 15, 17);
            break;
        case Icon::Wallet:
            p.drawRoundedRect(QRectF(3, 6.5, 18, 13.5), 2, 2);
            path.moveTo(5, 6.5);
            path.lineTo(16, 3);
            path.lineTo(17, 6.5);
            p.drawPath(path);
            // The clasp shares the wallet's right edge at x = 21, and the dot at y = 13.25 is
            // halfway down its height of 4.5.
            p.drawRoundedRect(QRectF(15, 11, 6, 4.5), 1, 1);
            fillDot(17.5, 13.25, 0.9);
            break;
        case Icon::Bin:
            line(4, 6, 20, 6);
            path.moveTo(9, 6);
            path.lineTo(9, 3.5);
            path.lineTo(15, 3.5);
            path.lineTo(15, 6);
            path.moveTo(6, 6);
            path.lineTo(7, 21);
            path.lineTo(17, 21);
            path.lineTo(18, 6);
            p.drawPath(path);
            line(10, 10, 10, 17);
            line(14, 10, 14, 17);
            break;
        case Icon::Coin:
            circle(12, 12, 9);
            circle(12, 12, 5.5);
            break;
        case Icon::Clock:
            // This icon is a solid disc with the hands cut out of it. Without a pen the disc ends
            // exactly at radius 10.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            circle(12, 12, 10);
            // Clear mode erases where the strokes fall, so whatever lies behind the icon shows
            // through the hands. The pen gives only their width and caps; its colour has no
            // effect.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setPen(pen);
            line(12, 12, 12, 6.5);
            line(12, 12, 16, 14.5);
            // Back to normal painting, as anything drawn later through this painter would
            // otherwise erase too.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            break;
        case Icon::Tag:
            path.moveTo(2.5, 12);
            path.lineTo(12, 2.5);
            path.lineTo(21.5, 2.5);
            path.lineTo(21.5, 12);
            path.lineTo(12, 21.5);
            path.closeSubpath();
            p.drawPath(path);
            // The stroke takes 1 unit off the inside, which leaves a hole of radius 0.6. A radius
            // of 1 or less would fill it up.
            circle(16.5, 7.5, 1.6);
            break;
        case Icon::Upload:
            page();
            // All three lines meet at the tip (12.5, 11), and x = 12.5 is the middle of the sheet,
            // which spans 6 to 19.
            line(12.5, 18, 12.5, 11);
            line(9.5, 14, 12.5, 11);
            line(15.5, 14, 12.5, 11);
            break;
        case Icon::People:
            circle(9, 8, 3.2);
            circle(17, 9, 2.5);
            path.moveTo(2.5, 20);
            path.quadTo(2.5, 13.5, 9, 13.5);
            path.quadTo(15.5, 13.5, 15.5, 20);
            // Only the right shoulder of the second person is drawn, so that it does not cross the
            // first one.
            path.moveTo(16, 14);
            path.quadTo(21.5, 13.5, 21.5, 20);
            p.drawPath(path);
            break;
        case Icon::Globe:
            circle(12, 12, 9.5);
            p.drawEllipse(QPointF(12, 12), 4.2, 9.5);
            line(2.5, 12, 21.5, 12);
            // At this height the circle spans about 3.6 to 20.4, so lines from 4 to 20 end within
            // its stroke and do not stick out.
            line(4, 7.5, 20, 7.5);
            line(4, 16.5, 20, 16.5);
            break;
        case Icon::Logout:
            path.moveTo(10, 3);
            path.lineTo(4, 3);
            path.lineTo(4, 21);
            path.lineTo(10, 21);
            p.drawPath(path);
            line(9, 12, 20.5, 12);
            line(16.5, 8, 20.5, 12);
            line(16.5, 16, 20.5, 12);
            break;
        case Icon::Menu:
            line(4, 6, 20, 6);
            line(4, 12, 20, 12);
            line(4, 18, 20, 18);
            break;
        case Icon::MoreVert:
            fillDot(12, 5, 1.9);
            fillDot(12, 12, 1.9);
            fillDot(12, 19, 1.9);
            break;
        case Icon::Restaurant:
            line(7, 3, 7, 21);
            line(4.5, 3, 4.5, 8);
            line(9.5, 3, 9.5, 8);
            path.moveTo(4.5, 8);
            // The curve joins the outer tines to the handle at (7, 11), in two halves that meet
            // there.
            path.quadTo(4.5, 11, 7, 11);
            path.quadTo(9.5, 11, 9.5, 8);
            path.moveTo(16.5, 21);
            path.lineTo(16.5, 3);
            path.quadTo(20, 5, 20, 12);
            path.lineTo(16.5, 12);
            p.drawPath(path);
            break;
        case Icon::Rocket:
            path.moveTo(12, 2);
            path.quadTo(17.5, 6, 16, 16);
            path.lineTo(8, 16);
            path.quadTo(6.5, 6, 12, 2);
            // The curve already returns to (12, 2). Closing the subpath turns the two loose ends
            // into a proper join at the nose.
            path.closeSubpath();
            path.moveTo(8.3, 11.5);
            path.lineTo(5, 17);
            path.lineTo(8, 16);
            path.moveTo(15.7, 11.5);
            path.lineTo(19, 17);
            path.lineTo(16, 16);
            path.moveTo(10, 18.5);
            path.lineTo(12, 22);
            path.lineTo(14, 18.5);
            p.drawPath(path);
            circle(12, 9, 1.8);
            break;
        case Icon::Printer:
            p.drawRect(QRectF(7, 3, 10, 5));
            p.drawRoundedRect(QRectF(3, 8, 18, 9), 2, 2);
            p.save();
            p.setBrush(Qt::transparent);
            // The body is drawn first, then the area of the paper is erased, then the paper is
            // outlined. In any other order the body's lower edge at y = 17 would run across the
            // sheet, or the sheet's own outline would be lost.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.fillRect(QRectF(7, 13, 10, 8), Qt::transparent);
            // Ends Clear mode along with the brush; without it the paper and the dot below would
            // erase instead of paint.
            p.restore();
            p.drawRect(QRectF(7, 13, 10, 8));
            fillDot(17.5, 11, 1);
            break;
        case Icon::Business:
            line(2.5, 21, 21.5, 21);
            p.drawRect(QRectF(4.5, 3, 9, 18));
            // Both buildings share the wall at x = 13.5 and stand on the ground line: 3 + 18 and 9
            // + 12 both give y = 21.
            p.drawRect(QRectF(13.5, 9, 6, 12));
            line(7.5, 7, 10.5, 7);
            line(7.5, 11, 10.5, 11);
            line(7.5, 15, 10.5, 15);
            line(16, 13, 17, 13);
            line(16, 16.5, 17, 16.5);
            break;
        case Icon::AdminPanel:
            path.moveTo(12, 2);
            path.lineTo(20, 5);
            path.lineTo(20, 11);
            path.quadTo(20, 18, 12, 22);
            path.quadTo(4, 18, 4, 11);
            path.lineTo(4, 5);
            path.closeSubpath();
            p.drawPath(path);
            line(8.5, 12, 11, 14.5);
            line(11, 14.5, 15.5, 9.5);
            break;
        case Icon::Person:
            circle(12, 8, 4);
            path.moveTo(4, 21);
            path.quadTo(4, 14, 12, 14);
            path.quadTo(20, 14, 20, 21);
            p.drawPath(path);
            break;
        case Icon::ManageAccounts:
            circle(10, 8, 3.8);
            path.moveTo(2.5, 20);
            path.quadTo(2.5, 13.5, 10, 13.5);
            // The shoulder stops short at x = 13.2 to leave room for the small gear, whose teeth
            // and caps reach 5.2 units from (18, 17), that is to x = 12.8.
            path.quadTo(12, 13.5, 13.2, 14);
            p.drawPath(path);
            circle(18, 17, 2.2);
            for (int i = 0; i < 6; ++i) {
                const qreal a = i * M_PI / 3;
                line(18 + 3 * qCos(a), 17 + 3 * qSin(a), 18 + 4.2 * qCos(a), 17 + 4.2 * qSin(a));
            }
            break;
        case Icon::PointOfSale:
            p.drawRect(QRectF(6, 2.5, 12, 6));
            line(12, 8.5, 12, 11);
            p.drawRoundedRect(QRectF(3, 11, 18, 10), 1.5, 1.5);
            fillDot(8, 14.5, 1);
            fillDot(12, 14.5, 1);
            fillDot(16, 14.5, 1);
            line(7, 18, 17, 18);
            break;
        case Icon::Edit:
            path.moveTo(4, 20);
            path.lineTo(5, 15);
            path.lineTo(16, 4);
            path.lineTo(20, 8);
            path.lineTo(9, 19);
            path.closeSubpath();
            p.drawPath(path);
            // Both ends lie exactly on the long edges of the pencil, so moving those edges means
            // moving this line as well.
            line(13.5, 6.5, 17.5, 10.5);
            break;
        case Icon::ArrowBack:
            // Points left. For right-to-left layouts the caller asks for the mirrored picture,
            // which equals ArrowForward.
            line(20, 12, 4.5, 12);
            line(10.5, 6, 4.5, 12);
            line(10.5, 18, 4.5, 12);
            break;
        case Icon::Backspace:
            path.moveTo(8, 5);
            path.lineTo(21, 5);
            path.lineTo(21, 19);
            path.lineTo(8, 19);
            path.lineTo(2, 12);
            path.closeSubpath();
            p.drawPath(path);
            line(11.5, 9, 17, 15);
            line(17, 9, 11.5, 15);
            break;
        case Icon::Minimize:
            line(5, 17, 19, 17);
            break;
        case Icon::Maximize:
            p.drawRect(QRectF(5, 5, 14, 14));
            break;
        case Icon::Close:
            line(6, 6, 18, 18);
            line(18, 6, 6, 18);
            break;
        case Icon::Add:
            line(12, 5, 12, 19);
            line(5, 12, 19, 12);
            break;
        case Icon::DropDown:
            path.moveTo(7, 10);
            path.lineTo(17, 10);
            path.lineTo(12, 15);
            path.closeSubpath();
            // Filled without a pen, so the triangle keeps sharp corners and its exact size of 10
            // by 5 units.
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPath(path);
            break;
        case Icon::Scanner: {
            // A barcode between four corner marks.
            const QPointF corners[][3] = {{{2, 7}, {2, 2}, {7, 2}},
                                          {{17, 2}, {22, 2}, {22, 7}},
                                          {{22, 17}, {22, 22}, {17, 22}},
                                          {{7, 22}, {2, 22}, {2, 17}}};
            // A polyline is not closed, so each set of three points gives an L with its corner in
            // the middle point.
            for (const auto& c : corners) p.drawPolyline(c, 3);
            for (qreal x : {6.5, 9.5, 12.0, 15.0, 17.5}) line(x, 7, x, 17);
            break;
        }
        case Icon::Phone:
            p.drawRoundedRect(QRectF(7, 2.5, 10, 19), 2, 2);
            line(10.5, 18.5, 13.5, 18.5);
            break;
        case Icon::Refresh:
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
            // o'clock. The arc runs from 60 to 330 degrees, leaving a quarter open at the right,
            // and the arrowhead sits at its upper end.
            p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 270 * 16);
            path.moveTo(15, 3);
            path.lineTo(20, 5.5);
            path.lineTo(16, 9.5);
            p.drawPath(path);
            break;
        case Icon::Calendar:
            p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
            line(3, 10, 21, 10);
            line(8, 3, 8, 7);
            line(16, 3, 16, 7);
            fillDot(8, 14.5, 1.1);
            fillDot(12, 14.5, 1.1);
            fillDot(16, 14.5, 1.1);
            break;
        case Icon::Layers:
            // Stacked sheets: quantity tiers.
            path.moveTo(12, 3);
            path.lineTo(21, 8);
            path.lineTo(12, 13);
            path.lineTo(3, 8);
            path.closeSubpath();
            p.drawPath(path);
            // Only the front edges of the lower sheets are drawn, as the sheet above hides the
            // rest.
            p.drawPolyline(QPolygonF({{3, 12.5}, {12, 17.5}, {21, 12.5}}));
            p.drawPolyline(QPolygonF({{3, 16.5}, {12, 21.5}, {21, 16.5}}));
            break;
        case Icon::Barcode:
            // The bars have equal width and only the gaps vary. The last two centres are 2 units
            // apart, as much as the pen is wide, so they meet and read as one thick bar. Each
            // number needs its decimal point, since a braced list of mixed int and double does not
            // compile here.
            for (qreal x : {4.0, 7.0, 9.5, 13.0, 15.5, 18.0, 20.0}) line(x, 5, x, 19);
            break;
        case Icon::Category:
            // Four tiles.
            p.drawRoundedRect(QRectF(3.5, 3.5, 7, 7), 1.5, 1.5);
            p.drawRoundedRect(QRectF(13.5, 3.5, 7, 7), 1.5, 1.5);
            p.drawRoundedRect(QRectF(3.5, 13.5, 7, 7), 1.5, 1.5);
            // The fourth tile is round but fills the same 7-unit cell, from 13.5 to 20.5.
            circle(17, 17, 3.5);
            break;
        case Icon::Bank:
            // A roof over three columns on a base.
            path.moveTo(3, 9);
            path.lineTo(12, 3.5);
            path.lineTo(21, 9);
            path.closeSubpath();
            p.drawPath(path);
            for (qreal x : {6.0, 12.0, 18.0}) line(x, 11.5, x, 17.5);
            line(3, 20.5, 21, 20.5);
            break;
        case Icon::Warning:
            path.moveTo(12, 3);
            path.lineTo(22, 20.5);
            path.lineTo(2, 20.5);
            path.closeSubpath();
            p.drawPath(path);
            line(12, 9.5, 12, 14.5);
            fillDot(12, 17.5, 1.2);
            break;
        case Icon::CheckCircle:
            circle(12, 12, 9);
            p.drawPolyline(QPolygonF({{7.5, 12.5}, {10.5, 15.5}, {16.5, 9}}));
            break;
        case Icon::EventMarked:
            // Same frame, header line and rings as Calendar; a change to one should be made in
            // both.
            p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
            line(3, 10, 21, 10);
            line(8, 3, 8, 7);
            line(16, 3, 16, 7);
            p.save();
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(13, 13.5, 5, 5), 1, 1);
            p.restore();
            break;
        case Icon::Download:
            line(12, 3, 12, 15);
            line(7.5, 10.5, 12, 15);
            line(16.5, 10.5, 12, 15);
            path.moveTo(4, 15.5);
            path.lineTo(4, 20.5);
            path.lineTo(20, 20.5);
            path.lineTo(20, 15.5);
            p.drawPath(path);
            break;
        case Icon::FolderOpen:
            path.moveTo(2.5, 5.5);
            path.lineTo(9, 5.5);
            path.lineTo(11, 8);
            path.lineTo(21.5, 8);
            path.lineTo(21.5, 19);
            path.lineTo(2.5, 19);
            path.closeSubpath();
            p.drawPath(path);
            line(2.5, 11, 21.5, 11);
            break;
        case Icon::Document:
            page();
            line(9, 12, 16, 12);
            line(9, 16, 16, 16);
            break;
        case Icon::TrendUp:
            p.drawPolyline(QPolygonF({{3, 17}, {9, 11}, {13, 15}, {21, 7}}));
            p.drawPolyline(QPolygonF({{15, 7}, {21, 7}, {21, 13}}));
            break;
        case Icon::TrendDown:
            // TrendUp turned upside down: each y is 24 minus the one there, so 17 becomes 7 and 11
            // becomes 13.
            p.drawPolyline(QPolygonF({{3, 7}, {9, 13}, {13, 9}, {21, 17}}));
            p.drawPolyline(QPolygonF({{15, 17}, {21, 17}, {21, 11}}));
            break;
        case Icon::Bolt:
            // The outline is symmetric about the centre (12, 12): opposite points add up to (24,
            // 24), such as (13.5, 2.5) and (10.5, 21.5). Moving one point means moving its
            // partner.
            path.moveTo(13.5, 2.5);
            path.lineTo(5, 13.5);
            path.lineTo(11.5, 13.5);
            path.lineTo(10.5, 21.5);
            path.lineTo(19, 10.5);
            path.lineTo(12.5, 10.5);
            path.closeSubpath();
            p.drawPath(path);
            break;
        case Icon::Terminal:
            p.drawRoundedRect(QRectF(2.5, 4, 19, 16), 2, 2);
            p.drawPolyline(QPolygonF({{6.5, 9}, {9.5, 12}, {6.5, 15}}));
            line(11.5, 15.5, 16.5, 15.5);
            break;
        case Icon::Input:
            // An arrow entering a box from the start side.
            p.drawPolyline(QPolygonF({{10, 4}, {20, 4}, {20, 20}, {10, 20}}));
            line(3, 12, 14, 12);
            p.drawPolyline(QPolygonF({{10.5, 8}, {14.5, 12}, {10.5, 16}}));
            break;
        case Icon::Output:
            // The box is Input's box flipped, but the arrow still points right, so here it leaves
            // through the open side.
            p.drawPolyline(QPolygonF({{14, 4}, {4, 4}, {4, 20}, {14, 20}}));
            line(9, 12, 21, 12);
            p.drawPolyline(QPolygonF({{17, 8}, {21, 12}, {17, 16}}));
            break;
        case Icon::Database:
            p.drawEllipse(QRectF(4.5, 3, 15, 5));
            line(4.5, 5.5, 4.5, 18.5);
            line(19.5, 5.5, 19.5, 18.5);
            // Starting at 180 degrees and running another 180 counter-clockwise gives the lower
            // half of the ellipse, the visible front rim. The sides run from 5.5 to 18.5, the
            // middle heights of the top and bottom ellipses, where these are widest.
            p.drawArc(QRectF(4.5, 9.5, 15, 5), 180 * 16, 180 * 16);
            p.drawArc(QRectF(4.5, 16, 15, 5), 180 * 16, 180 * 16);
            break;
        case Icon::Table:
            p.drawRoundedRect(QRectF(3, 4, 18, 16), 1.5, 1.5);
            line(3, 9.5, 21, 9.5);
            // Halfway between the header line at 9.5 and the bottom at 20, which makes two equal
            // rows.
            line(3, 14.75, 21, 14.75);
            line(9, 9.5, 9, 20);
            break;
        case Icon::ArrowForward:
            line(4, 12, 19.5, 12);
            line(13.5, 6, 19.5, 12);
            line(13.5, 18, 19.5, 12);
            break;
        case Icon::ArrowDownward:
            line(12, 4, 12, 19.5);
            line(6, 13.5, 12, 19.5);
            line(18, 13.5, 12, 19.5);
            break;
        case Icon::Cancel:
            circle(12, 12, 9);
            line(8.5, 8.5, 15.5, 15.5);
            line(15.5, 8.5, 8.5, 15.5);
            break;
        case Icon::Replay:
            // Runs from the top counter-clockwise to three o'clock and leaves the upper right
            // quarter open. It starts at (12, 5), the middle of the arrowhead's base.
            p.drawArc(QRectF(4, 5, 16, 16), 90 * 16, 270 * 16);
            path.moveTo(12, 2);
            path.lineTo(12, 8);
            path.lineTo(8, 5);
            path.closeSubpath();
            p.drawPath(path);
            break;
        case Icon::ExpandMore:
            p.drawPolyline(QPolygonF({{6, 9.5}, {12, 15.5}, {18, 9.5}}));
            break;
        case Icon::ExpandLess:
            p.drawPolyline(QPolygonF({{6, 14.5}, {12, 8.5}, {18, 14.5}}));
            break;
        case Icon::Info:
            circle(12, 12, 9);
            line(12, 11, 12, 16.5);
            fillDot(12, 7.8, 1.2);
            break;
        case Icon::ErrorCircle:
            circle(12, 12, 9);
            line(12, 7, 12, 13);
            fillDot(12, 16.5, 1.2);
            break;
        case Icon::Play:
            path.moveTo(7, 4.5);
            path.lineTo(19, 12);
            path.lineTo(7, 19.5);
            path.closeSubpath();
            // The pen stays on, so unlike DropDown this triangle has rounded corners and is 1 unit
            // larger all round.
            p.setBrush(color);
            p.drawPath(path);
            break;
        case Icon::Power:
            // A ring open at the top, with the switch's stroke through the gap.
            p.drawArc(QRectF(4, 4.5, 16, 16), 120 * 16, 300 * 16);
            line(12, 2.5, 12, 11);
            break;
    }
}

}  // namespace

namespace Icons {

QPixmap pixmap(Icon icon, const QColor& color, int size, bool mirrored) {
    // The application reports the highest ratio among its screens. Before an application object
    // exists the ratio is taken as 1.
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    // Rounded up so that a fractional ratio does not cut off the last row and column: 25 at a
    // ratio of 1.5 needs 37.5 and gets 38 device pixels.
    QPixmap pm(qCeil(size * dpr), qCeil(size * dpr));
    // Must come before the painter is created. From then on it works in logical pixels, which is
    // why the scale below uses `size` without the ratio.
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents. Filling it also gives it the alpha channel that erasing
    // relies on.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    if (mirrored) {
        // The painter applies the later call to the coordinates first, so x becomes -x and then 24
        // - x: 4.5 lands on 19.5. Swapping the two calls would move the drawing off the pixmap.
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    drawIcon(p, icon, color);
    return pm;
}

QIcon icon(Icon icon, const QColor& color, bool mirrored) {
    QIcon out;
    // QIcon shrinks a larger pixmap when a size is missing but does not enlarge one, so a view
    // asking for more than 64 still gets 64.
    for (int size : {16, 20, 24, 32, 48, 64}) {
        out.addPixmap(pixmap(icon, color, size, mirrored));
    }
    return out;
}

}  // namespace Icons
