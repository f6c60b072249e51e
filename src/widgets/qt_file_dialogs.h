#pragma once

#include <memory>

#include "platform/file_dialogs.h"

// The file dialogs over QFileDialog, opened with open() so the window keeps running. The
// application installs them with setFileDialogs at start. They list folders without opening
// a file: Qt's own dialog, with icons and type names from names alone, so that listing the
// store's folder never drops the store's locks.
std::shared_ptr<FileDialogs> makeQtFileDialogs();
