// Change detection between two forms of a view: member name -> JSON text.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace controller {

// Names whose text differs or that the new map lacks (in name order), then
// names only the new map holds (in name order). Equal texts are no change.
std::vector<std::string> compareData(const std::map<std::string, std::string>& oldData,
                                     const std::map<std::string, std::string>& newData);

}  // namespace controller
