#include "shell/facility_list.hpp"

#include <memory>

#include "shell/core/window_focus.hpp"
#if MORWICK_FACILITY_SINGLE_INSTANCE
#include "shell/facilities/single_instance/single_instance_facility.hpp"
#endif
#if MORWICK_FACILITY_DIALOG
#include "shell/facilities/dialog/dialog_facility.hpp"
#endif
#if MORWICK_FACILITY_FS
#include "shell/facilities/fs/fs_facility.hpp"
#endif
#if MORWICK_FACILITY_OPENER
#include "shell/facilities/opener/opener_facility.hpp"
#endif
#if MORWICK_FACILITY_UPDATER
#include "shell/facilities/updater/updater_facility.hpp"
#endif
#if MORWICK_FACILITY_PROCESS
#include "shell/facilities/process/process_facility.hpp"
#endif
#if MORWICK_FACILITY_PATH
#include "shell/facilities/path/path_facility.hpp"
#endif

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
    std::vector<Facility> list;
#if MORWICK_FACILITY_SINGLE_INSTANCE
    list.push_back(make_single_instance_facility(&focus_on_second_instance));
#else
    list.push_back(placeholder("single-instance"));
#endif
#if MORWICK_FACILITY_FS
    // The folders the user picks are the only ones the fs commands may reach.
    auto picked_folders = std::make_shared<fs_facility::PickedFolders>();
#endif
#if MORWICK_FACILITY_DIALOG
    list.push_back(make_dialog_facility(picked_folders));
#else
    list.push_back(placeholder("dialog"));
#endif
#if MORWICK_FACILITY_FS
    list.push_back(make_fs_facility(picked_folders));
#else
    list.push_back(placeholder("fs"));
#endif
#if MORWICK_FACILITY_OPENER
    list.push_back(make_opener_facility());
#else
    list.push_back(placeholder("opener"));
#endif
#if MORWICK_FACILITY_UPDATER
    list.push_back(make_updater_facility());
#else
    list.push_back(placeholder("updater"));
#endif
#if MORWICK_FACILITY_PROCESS
    list.push_back(make_process_facility());
#else
    list.push_back(placeholder("process"));
#endif
    // The path family is one of the shell's core families, not one of the six.
#if MORWICK_FACILITY_PATH
    list.push_back(make_path_facility());
#endif
    return list;
}

}  // namespace morwick::shell
