#pragma once

#include <QString>

// Code 39 module pattern of `text` between the start and stop characters: "1" for a bar
// module, "0" for a space module, wide elements 3 modules, narrow 1, one narrow gap between
// characters, no check character and no quiet zone. Letters are taken in capitals; characters
// outside 0-9, A-Z, "-" and "*" add nothing. Never empty.
QString code39Pattern(const QString& text);
