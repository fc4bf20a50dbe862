// SPDX-License-Identifier: Apache-2.0
// Which glossary files Morvane reads: the user's own, and the one shipped with Morvane.
#pragma once

#include <string>
#include <vector>

namespace morvane {

// The glossary shipped with Morvane, or "" when none is found. When $MORVANE_DATA_DIR is set
// and not empty, only that folder is looked in (a packager's or a test's override, and an
// empty folder there means "no shipped glossary"); otherwise the installed place beside the
// executable (<bin>/../share/morvane) and then the source tree's data folder, for a program
// run from its build folder.
std::string ShippedGlossaryPath();

// The files the glossary is made of, in the order they are read: the shipped glossary (when
// withShipped and there is one), then the user's GlossaryPath() when anything is there (an
// entry that cannot be read must fail the load, not be passed over). Pairs read later win,
// so the user's pairs go before shipped pairs with the same key.
std::vector<std::string> GlossaryReadPaths(bool withShipped);

} // namespace morvane
