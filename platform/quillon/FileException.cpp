/*
 * Puts operation, path and reason into one message, such as delete '/a/b': Permission denied.
 */
#include "platform/quillon/FileException.h"

namespace quillon::filesupport {

file_exception::file_exception(const std::string& operation, const std::string& path,
                               const std::string& reason)
    : std::runtime_error(operation + " '" + path + "': " + reason), path_(path) {}

}  // namespace quillon::filesupport
