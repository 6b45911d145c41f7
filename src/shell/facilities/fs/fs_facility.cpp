#include "fs_facility.hpp"

#include "fs_commands.hpp"

namespace morwick::shell {

Facility make_fs_facility(std::shared_ptr<const fs_facility::PickedFolders> picked) {
    Facility facility;
    facility.name = "fs";
    facility.handler = fs_facility::make_fs_handler(std::move(picked));
    return facility;
}

}  // namespace morwick::shell
