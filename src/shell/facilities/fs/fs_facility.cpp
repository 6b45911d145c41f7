#include "fs_facility.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include "fs_commands.hpp"
#include "serial_worker.hpp"

namespace morwick::shell {

Facility make_fs_facility(std::shared_ptr<const fs_facility::PickedFolders> picked) {
    Facility facility;
    facility.name = "fs";
    // Reads and writes wait for the disk (or for a network share); the window does not.
    facility.handler = fs_facility::off_the_main_thread(
        fs_facility::make_fs_handler(std::move(picked)), fs_facility::is_fs_command,
        std::make_shared<fs_facility::SerialWorker>(), [](std::function<void()> work) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
        });
    return facility;
}

}  // namespace morwick::shell
