/*
 * Pairs the name "path" with the join handler, made at once.
 */
#include "path_facility.hpp"

#include "path_commands.hpp"

namespace morwick::shell {

Facility make_path_facility() {
    Facility facility;
    facility.name = "path";
    facility.handler = path_facility::make_path_handler();
    return facility;
}

}  // namespace morwick::shell
