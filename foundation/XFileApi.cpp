/*
 * The one process-wide table of file calls, built on first use.
 */
#include "foundation/XFileApi.h"

XFileApi& FileApi() {
    static XFileApi api;
    return api;
}
