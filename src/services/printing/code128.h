#pragma once

#include <QList>
#include <QString>

// Code 128 (ISO/IEC 15417) in code set B: Start B, one symbol a character, the modulo-103
// check symbol and Stop. Set B covers the printable ASCII characters (space to "~"); any
// other character is refused, so a label never carries a symbol no scanner can read.
namespace code128 {

// True when every character of `text` has a set B symbol.
bool canEncodeB(const QString& text);

// The element widths in modules, bar first and alternating bar and space: six elements of
// 11 modules for each symbol, seven of 13 for Stop (35 + 11 * length modules in all).
// Throws AppError naming the first character that set B cannot encode.
QList<int> elementsB(const QString& text);

// elementsB() as modules: "1" for bar, "0" for space.
QString patternB(const QString& text);

}  // namespace code128
