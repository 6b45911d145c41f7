#include "shell/facility_list.hpp"

#include <memory>

#include "shell/core/window_focus.hpp"
#include "shell/facilities/dialog/dialog_facility.hpp"
#include "shell/facilities/fs/fs_facility.hpp"
#include "shell/facilities/opener/opener_facility.hpp"
#include "shell/facilities/path/path_facility.hpp"
#include "shell/facilities/process/process_facility.hpp"
#include "shell/facilities/single_instance/single_instance_facility.hpp"
#include "shell/facilities/updater/updater_facility.hpp"
#include "shell/shell.hpp"

namespace morwick::shell {

std::vector<Facility> registered_facilities() {
    // The folders the user picks are the only ones the fs commands may reach.
    auto picked_folders = std::make_shared<fs_facility::PickedFolders>();

    std::vector<Facility> list;
    // Read before the application object takes its own options out of them.
    const std::vector<std::string> main_arguments = process_arguments();
    list.push_back(make_single_instance_facility(&focus_on_second_instance, main_arguments));
    list.push_back(make_dialog_facility(picked_folders));
    list.push_back(make_fs_facility(picked_folders));
    list.push_back(make_opener_facility());
    list.push_back(make_updater_facility());
    list.push_back(make_process_facility(main_arguments));
    // The path commands are granted by the core family core:path; they have no manifest of their own.
    list.push_back(make_path_facility());
    return list;
}

}  // namespace morwick::shell
