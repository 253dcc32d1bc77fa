#pragma once

namespace host {

/// Stands in for handing a link to the system: nothing here may reach the network, so the link is
/// kept in "opened-urls.txt" in the documents folder, printed to standard output and recorded in
/// the service journal. False for text that is not a URL (no scheme)
/// or when the record cannot be written.
bool openURL(const char* url);

}  // namespace host
