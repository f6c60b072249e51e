#pragma once

#include <memory>

#include "platform/file_dialogs.h"

// The file dialogs over QFileDialog (native where the platform has them), opened with open()
// so the window keeps running. The application installs them with setFileDialogs at start.
std::shared_ptr<FileDialogs> makeQtFileDialogs();
