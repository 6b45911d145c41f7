#pragma once
// Page downloads (an output, its ICO file, a data URL text) go where the user says.
#include "shell/native_dialogs.hpp"

class QWebEngineDownloadRequest;
class QWidget;

namespace morwick::shell {

// Asks with the save dialog, over `parent`, where `download` goes, starting in the download
// folder under the name the page offers; the download starts only once a path is chosen, and
// cancelling the dialog cancels it, so nothing is written. Blocks until the dialog closes: the
// request lives only while the profile's signal is being emitted.
void ask_where_to_save(QWidget* parent, NativeDialogs& dialogs, QWebEngineDownloadRequest& download);

}  // namespace morwick::shell
