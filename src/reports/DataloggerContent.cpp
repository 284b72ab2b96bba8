/*
 * Runs the full reader over the bytes and keeps only its verdict, discarding the store.
 */
#include "reports/DataloggerContent.h"

#include "reports/DataloggerFileReader.h"
#include "reports/DataloggerStore.h"

std::string DataloggerContentProblem(std::string_view bytes) {
    DataloggerStore store;
    return ReadDataloggerBytes(bytes, store);
}
