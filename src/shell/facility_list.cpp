#include "shell/facility_list.hpp"

#include <memory>

#include "shell/facilities/dialog/dialog_facility.hpp"
#include "shell/facilities/fs/fs_facility.hpp"
#include "shell/facilities/opener/opener_facility.hpp"
#include "shell/facilities/path/path_facility.hpp"
#include "shell/facilities/process/process_facility.hpp"
#include "shell/facilities/updater/updater_facility.hpp"

namespace morwick::shell {
namespace {

// A facility whose commands are not built yet: it keeps its place in the order.
Facility placeholder(const char* name) {
    Facility f;
    f.name = name;
    return f;
}

}  // namespace

std::vector<Facility> registered_facilities() {
    // The folders the user picks are the only ones the fs commands may reach.
    auto picked_folders = std::make_shared<fs_facility::PickedFolders>();

    std::vector<Facility> list;
    list.push_back(placeholder("single-instance"));
    list.push_back(make_dialog_facility(picked_folders));
    list.push_back(make_fs_facility(picked_folders));
    list.push_back(make_opener_facility());
    list.push_back(make_updater_facility());
    list.push_back(make_process_facility());
    // The path family is one of the shell's core families, not one of the six.
    list.push_back(make_path_facility());
    return list;
}

}  // namespace morwick::shell
