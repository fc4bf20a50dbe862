// SPDX-License-Identifier: Apache-2.0
// The public header, first and alone, under the strictest warnings: it must bring all it uses.
#include <morvane/morvane.h>
